// Deep-bass control: the per-rate filter tables, the static filter state and
// the frame routine that runs the low-pass, both resonators and the harmonic
// generator.
#include "woofermix.h"

#include <algorithm>

#include "OndravaVLMV_arm9e.h"
#include "deep_bass_steps.h"
#include "forms_util.h"
#include "movie_forms.h"
#include "movie_state.h"
#include "ondrava_fixed.h"

namespace ondrava::movie {

// Carried from frame to frame.
int16_t bpfbuff1[4], bpfbuff2[4], bpfbuff3[4];
int32_t lpfBuff1, lpfBuff2;
int16_t gEnvLevel;
int32_t gRoundingError[kRoundingErrorCells];

// Rewritten on every frame before they are read.
int16_t gWooferBuff[kDeepBassMaxValues / 2];
int16_t glpfout[kDeepBassMaxValues];
int16_t gbpfout1[kDeepBassMaxValues];
int16_t gbpfout2[kDeepBassMaxValues];

namespace {

// Per rate, Q15. Low-pass {b, b, a}: DC gain 0.707, pole near 186 Hz.
// Resonators {g, r cos t, r sin t}: about 58, 87 and 116 Hz (1 : 1.5 : 2),
// input gains 0.3775, 0.3176 and 0.2673.
const int16_t kxxHzLpf_48k[3] = {279, 279, 31979};
const int16_t kxxHz1stBpf_48k[3] = {12370, 32700, 248};
const int16_t kxxHz2ndBpf_48k[3] = {10408, 32666, 372};
const int16_t kxxHz3rdBpf_48k[3] = {8758, 32631, 495};
const int16_t k60HzLpf_fixed[3] = {303, 303, 31910};
const int16_t k60Hz1stBpf_fixed[3] = {12370, 32694, 270};
const int16_t k60Hz2ndBpf_fixed[3] = {10408, 32657, 404};
const int16_t k60Hz3rdBpf_fixed[3] = {8758, 32619, 539};
const int16_t kxxHzLpf_32k[3] = {416, 416, 31592};
const int16_t kxxHz1stBpf_32k[3] = {12370, 32666, 372};
const int16_t kxxHz2ndBpf_32k[3] = {10409, 32613, 557};
const int16_t kxxHz3rdBpf_32k[3] = {8758, 32560, 741};
const int16_t kxxHzLpf_24k[3] = {551, 551, 31209};
const int16_t kxxHz1stBpf_24k[3] = {12371, 32631, 495};
const int16_t kxxHz2ndBpf_24k[3] = {10409, 32560, 741};
const int16_t kxxHz3rdBpf_24k[3] = {8759, 32488, 986};
const int16_t kxxHzLpf_22k[3] = {599, 599, 31075};
const int16_t kxxHz1stBpf_22k[3] = {12371, 32619, 539};
const int16_t kxxHz2ndBpf_22k[3] = {10409, 32541, 806};
const int16_t kxxHz3rdBpf_22k[3] = {8759, 32462, 1073};
const int16_t kxxHzLpf_16k[3] = {817, 817, 30457};
const int16_t kxxHz1stBpf_16k[3] = {12371, 32560, 741};
const int16_t kxxHz2ndBpf_16k[3] = {10410, 32451, 1109};
const int16_t kxxHz3rdBpf_16k[3] = {8761, 32337, 1474};

struct Filters {
  const int16_t *lpf, *bpf1, *bpf2, *bpf3;
};
// Codes 0 to 5; every other code takes the 44100 Hz set.
const Filters kFilters[6] = {
    {kxxHzLpf_48k, kxxHz1stBpf_48k, kxxHz2ndBpf_48k, kxxHz3rdBpf_48k},
    {k60HzLpf_fixed, k60Hz1stBpf_fixed, k60Hz2ndBpf_fixed, k60Hz3rdBpf_fixed},
    {kxxHzLpf_32k, kxxHz1stBpf_32k, kxxHz2ndBpf_32k, kxxHz3rdBpf_32k},
    {kxxHzLpf_24k, kxxHz1stBpf_24k, kxxHz2ndBpf_24k, kxxHz3rdBpf_24k},
    {kxxHzLpf_22k, kxxHz1stBpf_22k, kxxHz2ndBpf_22k, kxxHz3rdBpf_22k},
    {kxxHzLpf_16k, kxxHz1stBpf_16k, kxxHz2ndBpf_16k, kxxHz3rdBpf_16k},
};

}  // namespace

namespace {

// True when the frame, the record's buffers and states and the path's own
// work buffers share no byte, so that the stages may run interleaved.
bool stages_apart(const int16_t *frame, const sBassEnhancementPara_fixed &p, int32_t pairs) {
  const size_t pair_bytes = sizeof(int16_t) * static_cast<size_t>(pairs);
  const void *at[] = {frame,   p.bassSignal, p.bpf1Mem, p.bpf2Mem,      p.lpfMem1,
                      glpfout, gbpfout1,     gbpfout2,  gRoundingError, &gEnvLevel};
  const size_t bytes[] = {
      2 * pair_bytes, pair_bytes, 4 * sizeof(int16_t), 4 * sizeof(int16_t),   sizeof(int32_t),
      pair_bytes,     pair_bytes, pair_bytes,          sizeof gRoundingError, sizeof gEnvLevel};
  constexpr int kCount = static_cast<int>(sizeof bytes / sizeof bytes[0]);
  // A record that setWooferPara filled points at the path's own buffers and
  // states: distinct objects, each as large as a frame that deep_bass_ready
  // accepts uses of it, so only the frame can meet one of them (45 pairs to
  // compare were a twentieth of a 64-pair frame).
  const bool own = p.bassSignal == gWooferBuff && p.bpf1Mem == bpfbuff1 &&
                   p.bpf2Mem == bpfbuff2 && p.lpfMem1 == &lpfBuff1;
  for (int i = 0; i < (own ? 1 : kCount); ++i) {
    for (int j = i + 1; j < kCount; ++j) {
      if (!forms::disjoint(at[i], bytes[i], at[j], bytes[j])) return false;
    }
  }
  return true;
}

}  // namespace

bool deep_bass_ready(const sBassEnhancementPara_fixed &p, int32_t len) {
  if (p.lpf == nullptr || p.bpf1 == nullptr || p.bpf2 == nullptr || p.bassSignal == nullptr ||
      p.bpf1Mem == nullptr || p.bpf2Mem == nullptr || p.lpfMem1 == nullptr) {
    return false;
  }
  return len == p.precessedSamples && len > 0 && (len & 1) == 0 && len <= kDeepBassMaxValues;
}

}  // namespace ondrava::movie

using namespace ondrava::movie;

extern "C" int initWoofer(sBassEnhancementPara_fixed *) {
  clear(bpfbuff1);
  clear(bpfbuff2);
  clear(bpfbuff3);
  lpfBuff1 = 0;
  lpfBuff2 = 0;
  gEnvLevel = 0;
  clear(gRoundingError);
  clear(gWooferBuff);
  // The frame never holds more than 1152 pairs, so only that much is ever written.
  constexpr int32_t kWritten = kDeepBassMaxValues / 2;
  std::fill_n(glpfout, kWritten, int16_t{0});
  std::fill_n(gbpfout1, kWritten, int16_t{0});
  std::fill_n(gbpfout2, kWritten, int16_t{0});
  return 0;
}

extern "C" int setWooferPara(sBassEnhancementPara_fixed *pParameter, int16_t precessedSamples,
                             int32_t samplingRate) {
  if (pParameter == nullptr) return 0;
  const Filters &f = kFilters[samplingRate >= 0 && samplingRate <= 5 ? samplingRate : 1];
  sBassEnhancementPara_fixed &p = *pParameter;
  p.samplingRate = samplingRate;
  p.precessedSamples = precessedSamples;
  p.lpf = f.lpf;
  p.bpf1 = f.bpf1;
  p.bpf2 = f.bpf2;
  p.bpf3 = f.bpf3;
  p.bassSignal = gWooferBuff;
  p.bpf1Mem = bpfbuff1;
  p.bpf2Mem = bpfbuff2;
  p.bpf3Mem = bpfbuff3;
  p.lpfMem1 = &lpfBuff1;
  p.lpfMem2 = &lpfBuff2;
  return 0;
}

extern "C" void GetDeepBassOnly(const int16_t *inframe, int16_t gain,
                                const sBassEnhancementPara_fixed *pParameter) {
  if (inframe == nullptr || pParameter == nullptr) return;
  const sBassEnhancementPara_fixed &p = *pParameter;
  const int32_t n = p.precessedSamples;
  if (!deep_bass_ready(p, n)) return;
  const int32_t pairs = n >> 1;
  if (!stages_apart(inframe, p, pairs)) {
    // A record whose buffers meet: stage after stage, as the kernels define it.
    TransposedDirectFormIIOnetabFiltWithRoundingError(inframe, glpfout, p.lpf, p.lpfMem1,
                                                      &gRoundingError[0], n);
    CoupledFormBandPassFiltWithRoundingError(glpfout, gbpfout1, p.bpf1, p.bpf1Mem,
                                             &gRoundingError[1], pairs);
    CoupledFormBandPassFiltWithRoundingError(glpfout, gbpfout2, p.bpf2, p.bpf2Mem,
                                             &gRoundingError[2], pairs);
    genHarmonicsSimpleMethod(p.bassSignal, gbpfout1, gbpfout2, pairs, gain, &gEnvLevel);
    return;
  }
  // The same four stages sample by sample: the same samples and states.
  kernels->deep_bass(inframe, gain, p, pairs);
}

void ondrava::movie::deep_bass_portable(const int16_t *inframe, int16_t gain,
                                        const sBassEnhancementPara_fixed &p, int32_t pairs) {
  DeepLowPass low(p.lpf, *p.lpfMem1, gRoundingError[0]);
  DeepBandPass band1(p.bpf1, p.bpf1Mem, gRoundingError[1]);
  DeepBandPass band2(p.bpf2, p.bpf2Mem, gRoundingError[2]);
  Harmonics harmonics{gEnvLevel, gain};
  for (int32_t k = 0; k < pairs; ++k) {
    const int16_t y = low.step(inframe[2 * k], inframe[2 * k + 1]);
    const int16_t v1 = band1.step(y);
    const int16_t v2 = band2.step(y);
    glpfout[k] = y;
    gbpfout1[k] = v1;
    gbpfout2[k] = v2;
    p.bassSignal[k] = harmonics.step(v1, v2);
  }
  *p.lpfMem1 = low.s;
  gRoundingError[0] = low.e;
  band1.store(p.bpf1Mem, &gRoundingError[1]);
  band2.store(p.bpf2Mem, &gRoundingError[2]);
  gEnvLevel = ondrava::lo16(harmonics.env);
}
