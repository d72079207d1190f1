// The music clarity module's private storage and tables, visible to its own
// sources and the tests.
#ifndef ONDRAVA_CLARITY_STATE_H
#define ONDRAVA_CLARITY_STATE_H

#include <cstdint>

#include "MusicClarity.h"
#include "OndravaMusicClarity.h"
#include "ondravacomp.h"

namespace ondrava::clarity {

inline constexpr int kMaxFrame = ONDRAVA_MC_MAX_FRAME_LENGTH;
inline constexpr int kCoefficients = 5;  // b0, b1, b2, a1, a2

// The frame lengths every routine and the module accept.
constexpr bool valid_frame(int values) {
  return values > 0 && values <= kMaxFrame && values % 4 == 0;
}

// Filter tables, Q14. The band-passes are designed for 44100 Hz.
extern const int16_t bpfbase_fixed[kCoefficients];
extern const int16_t bpfhigh_fixed[kCoefficients];
extern const int16_t bpfll_fixed[kCoefficients];
extern const int16_t bpflh_fixed[kCoefficients];
extern const int16_t bpfall_fixed[kCoefficients];
extern const int16_t bpfhh_fixed[kCoefficients];
extern const int16_t boost_48k_fixed[kCoefficients];
extern const int16_t boost_44k_fixed[kCoefficients];
extern const int16_t boost_32k_fixed[kCoefficients];
extern const int16_t boost_24k_fixed[kCoefficients];
extern const int16_t boost_22k_fixed[kCoefficients];
extern const int16_t boost_16k_fixed[kCoefficients];

// Work buffers: the de-interleaved channels and the band signals (medium1
// and medium2 for the left channel, medium3 and medium4 for the right).
extern int16_t baseL[kMaxFrame];
extern int16_t baseR[kMaxFrame];
extern int16_t medium1[kMaxFrame];
extern int16_t medium2[kMaxFrame];
extern int16_t medium3[kMaxFrame];
extern int16_t medium4[kMaxFrame];

// The module instance.
extern stClarity_API Clarity_Mem;
extern stClarity_fixed Clarity_Internal;
extern CompMemStruct stCompMem;
extern int16_t buf_tmp[kMaxFrame];
extern bool clarity_initialised;  // OndravaMC_Init has run

}  // namespace ondrava::clarity

#endif  // ONDRAVA_CLARITY_STATE_H
