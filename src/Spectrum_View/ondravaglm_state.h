// The spectrum view's static state: one instance, in the library's own storage.
#ifndef ONDRAVAGLM_STATE_H
#define ONDRAVAGLM_STATE_H

#include <cstdint>

#include "ondravaglm.h"

namespace ondrava::glm {

// Band edges of the 19 bands, in bins of the 256-point FFT.
extern const int16_t _19BandOrderTable[ONDRAVA_GLM_BANDS + 1];
// The mono block handed to the analysis.
extern int16_t LeftPCM[256];
// The band levels (0 to 79) of the last call in which any level changed.
extern int16_t GLMRealOld[ONDRAVA_GLM_BANDS];
// The displayed heights before the division by 5 (0 to 80).
extern int16_t GLMViewOld[ONDRAVA_GLM_BANDS];

}  // namespace ondrava::glm

#endif  // ONDRAVAGLM_STATE_H
