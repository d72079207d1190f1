// The movie mode's private storage, visible to its own sources and the tests.
#ifndef ONDRAVA_MOVIE_STATE_H
#define ONDRAVA_MOVIE_STATE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "OndravaVLMV.h"
#include "crossfeed_fir.h"
#include "eq8_arm9e.h"
#include "movie_limits.h"
#include "ondravacomp.h"
#include "updownmix.h"
#include "woofermix.h"

namespace ondrava::movie {

// Sets every value of a static array to 0.
template <typename T, size_t N>
void clear(T (&a)[N]) {
  std::memset(a, 0, sizeof a);
}

// ---- Up/down-mix (updownmix.cpp) ----
extern int16_t fir_Front_buf[kFrontStateValues];
extern int16_t fir_Cent_buf[kCentreStateValues];
extern int16_t fir_Sur_buf[kSurroundStateValues];
extern int16_t add_sub_buf[kUpdownmixMaxValues];
extern int16_t FrontOut[kUpdownmixMaxValues];
extern int16_t CenterOut[kUpdownmixMaxValues / 2];
extern int16_t RearOut[kUpdownmixMaxValues / 2];
extern int16_t Coeff1[kFrontTaps];
extern int16_t Coeff2[kFrontTaps];
extern int16_t CenterCoeff[kCentreTaps];
extern int16_t SurCoeff[kCentreTaps];
extern int16_t gConvBufferstrm[kConvBufferValues];

// True when `p` is filled for frames of `len` values the filters can take.
bool updownmix_ready(const sUpdownmixParameter &p, int32_t len);

// ---- Deep bass (woofermix.cpp) ----
extern int16_t bpfbuff1[4], bpfbuff2[4], bpfbuff3[4];
extern int32_t lpfBuff1, lpfBuff2;
extern int16_t gEnvLevel;
extern int32_t gRoundingError[kRoundingErrorCells];
extern int16_t gWooferBuff[kDeepBassMaxValues / 2];
extern int16_t glpfout[kDeepBassMaxValues];
extern int16_t gbpfout1[kDeepBassMaxValues];
extern int16_t gbpfout2[kDeepBassMaxValues];

// True when `p` is filled for frames of `len` values the path can take.
bool deep_bass_ready(const sBassEnhancementPara_fixed &p, int32_t len);

// ---- The module (OndravaVLMV.cpp) ----
extern OndravaVLMVMemStruct OndravaVLMVstr;
extern CompMemStruct CompMem_VLMV;
extern CompMemStruct CompMem_VLMV2;  // configured like the first, never run
extern int16_t OutBuf_VLMV[kWideningMaxValues];
extern sUpdownmixParameter sUpdownmixParameter_Mem;
extern sBassEnhancementPara_fixed sBassEnhancementPara_fixed_Mem;
extern sSimpleSpkWideningPara sSimpleSpkWideningPara_para;

// The crossover widener's buffers and biquad histories (sections 0 to 2).
extern int16_t gsProcBuffer_VLMV[kProcBufferValues];
extern int16_t gsStateBuffer_VLMV[16];
extern int32_t glErrCompen_VLMV[4];
extern int16_t OutBuf_VLMV_LPF[kWideningMaxValues];
extern EQintStruct stEQinternal_vlmv;
// The cross-feed's fast forms' work memory for the widening.
extern crossfeed::Scratch widening_scratch;

}  // namespace ondrava::movie

#endif  // ONDRAVA_MOVIE_STATE_H
