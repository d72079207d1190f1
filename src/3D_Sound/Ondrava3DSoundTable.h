// Coefficient tables of the 3D sound modes: Q14, time order (entry 0 is the
// tap at lag 0). In each pair the d / 11 table filters the sum of the
// channels and the c / 22 table their difference, so a channel hears itself
// through (d + c) / 2 and the opposite channel through (d - c) / 2.
//
//   widening, dynamic, surround: 64 entries, 0..43 used, 44..63 zero;
//     one design per rate (designed by tools/gen/gen_3d_tables.cpp)
//   speaker widening: 128 entries, 0..63 used; one design at every rate
#ifndef ONDRAVA3DSOUNDTABLE_H
#define ONDRAVA3DSOUNDTABLE_H

#include <cstdint>

inline constexpr int kSound3DTableLength = 64;
inline constexpr int kSound3DUsedTaps = 44;
inline constexpr int kSpeakerWideTableLength = 128;
inline constexpr int kSpeakerWideUsedTaps = 64;

#define ONDRAVA_3D_TABLE_PAIR(family, tag, d, c, n) \
  extern const int16_t family##Coeff_##tag##d[n];   \
  extern const int16_t family##Coeff_##tag##c[n];

#define ONDRAVA_3D_TABLES_AT(tag)                                 \
  ONDRAVA_3D_TABLE_PAIR(widening, tag, d, c, kSound3DTableLength) \
  ONDRAVA_3D_TABLE_PAIR(dynamic, tag, d, c, kSound3DTableLength)  \
  ONDRAVA_3D_TABLE_PAIR(surround, tag, d, c, kSound3DTableLength) \
  ONDRAVA_3D_TABLE_PAIR(speakerWide, tag, 11, 22, kSpeakerWideTableLength)

ONDRAVA_3D_TABLES_AT(48k)
ONDRAVA_3D_TABLES_AT(44k)
ONDRAVA_3D_TABLES_AT(32k)
ONDRAVA_3D_TABLES_AT(24k)
ONDRAVA_3D_TABLES_AT(22k)
ONDRAVA_3D_TABLES_AT(16k)

#undef ONDRAVA_3D_TABLES_AT
#undef ONDRAVA_3D_TABLE_PAIR

#endif  // ONDRAVA3DSOUNDTABLE_H
