// Tables of the externalization's reverb copy. The delay and all-pass
// lengths and the damping gains are the reverb's own tables (DL, RT60_A,
// RT60_B, ADL); only the dry and wet weights differ.
#ifndef ONDRAVAREVERBTABLE_EXT_H
#define ONDRAVAREVERBTABLE_EXT_H

#include <cstdint>

#include "OndravaReverbtable.h"

namespace ondrava::reverb_ext {

// Dry and wet weights, Q13, [mode]: mode 0 bypass, mode 2 full dry with a
// wet weight of 0.5625, every other mode silent.
extern const int16_t Dw[reverb::kModes];
extern const int16_t Lw[reverb::kModes];

}  // namespace ondrava::reverb_ext

#endif  // ONDRAVAREVERBTABLE_EXT_H
