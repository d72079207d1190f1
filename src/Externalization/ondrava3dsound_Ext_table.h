// Coefficient tables of the externalization's 3D-stage copy: Q14, time order
// (entry 0 is the tap at lag 0), 64 entries, all used. coeff11direct filters
// the sum of the channels, coeff22cross their difference.
//
//   newwide_oldext  mode 1 on the earphone output, the chain's filter; one
//                   design at every rate
//   newwide_ext     mode 2; one design at every rate (designed by
//                   tools/gen/gen_ext_tables.cpp)
//
// Surround (mode 3) and speaker widening (mode 4, and mode 1 on the
// loudspeaker) read the 3D sound stage's own tables.
#ifndef ONDRAVA3DSOUND_EXT_TABLE_H
#define ONDRAVA3DSOUND_EXT_TABLE_H

#include <cstdint>

inline constexpr int kExtTableLength = 64;

extern const int16_t newwide_oldext_coeff11direct_44k_q14_64tab[kExtTableLength];
extern const int16_t newwide_oldext_coeff22cross_44k_q14_64tab[kExtTableLength];
extern const int16_t newwide_ext_coeff11direct_44k_q14_64tab[kExtTableLength];
extern const int16_t newwide_ext_coeff22cross_44k_q14_64tab[kExtTableLength];

#endif  // ONDRAVA3DSOUND_EXT_TABLE_H
