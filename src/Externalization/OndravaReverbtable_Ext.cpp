// Dry and wet weights of the externalization's reverb copy.
#include "OndravaReverbtable_Ext.h"

namespace ondrava::reverb_ext {

constexpr int16_t Dw[reverb::kModes] = {8192, 0, 8192, 0, 0, 0, 0};
constexpr int16_t Lw[reverb::kModes] = {0, 0, 4608, 0, 0, 0, 0};

}  // namespace ondrava::reverb_ext
