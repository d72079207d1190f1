// Music clarity control: the configuration functions and the per-frame
// entry point. The filter set-up (the boost table of the rate) happens in
// the configuration calls; a frame halves the input into buf_tmp, runs the
// variant of the rate into the output buffer and ends in the compressor.
#include "OndravaMusicClarity.h"

#include "MusicClarity.h"
#include "clarity_state.h"
#include "ondrava_fixed.h"
#include "ondravacomp.h"

namespace ondrava::clarity {

stClarity_API Clarity_Mem;
stClarity_fixed Clarity_Internal;
CompMemStruct stCompMem;
int16_t buf_tmp[kMaxFrame];
bool clarity_initialised = false;

namespace {

constexpr int kOutGain = 6;
constexpr int16_t kFullVariantRate = 1;  // 44100 Hz

}  // namespace

}  // namespace ondrava::clarity

using namespace ondrava::clarity;

extern "C" int OndravaMC_Init(void) {
  Clarity_Mem.SampleRate = 0;
  Clarity_Mem.FrmLen = 0;
  Clarity_Mem.pIn = nullptr;
  Clarity_Mem.pOut = nullptr;
  initClarity_fixed(&Clarity_Internal);
  OndravaCompInit(&stCompMem);
  OndravaCompOutGainConfig(&stCompMem, kOutGain);
  clarity_initialised = true;
  return 0;
}

extern "C" int OndravaMC_Cfg_IO(int16_t *pIn, int16_t *pOut) {
  if (pIn == nullptr || pOut == nullptr) return ONDRAVA_MC_REJECTED;
  Clarity_Mem.pIn = pIn;
  Clarity_Mem.pOut = pOut;
  OndravaCompInoutConfig(&stCompMem, pOut);
  return 0;
}

extern "C" int OndravaMC_Cfg_FrmLen(int16_t FrmLen) {
  if (!valid_frame(FrmLen)) return ONDRAVA_MC_REJECTED;
  Clarity_Mem.FrmLen = FrmLen;
  Clarity_Internal.inSamples = FrmLen;
  OndravaCompFrameLengConfig(&stCompMem, FrmLen);
  return 0;
}

extern "C" int OndravaMC_Cfg_SampleRate(int16_t SampleRate) {
  if (SampleRate < 0) return ONDRAVA_MC_REJECTED;
  Clarity_Mem.SampleRate = SampleRate;
  changedSamplingrate(SampleRate, &Clarity_Internal);
  OndravaCompSamplingRateConfig(&stCompMem, SampleRate);
  return 0;
}

extern "C" int OndravaMC_Cfg_All(int16_t *pIn, int16_t *pOut, int16_t FrmLen, int16_t SampleRate) {
  if (pIn == nullptr || pOut == nullptr || !valid_frame(FrmLen) || SampleRate < 0) {
    return ONDRAVA_MC_REJECTED;
  }
  Clarity_Mem.pIn = pIn;
  Clarity_Mem.pOut = pOut;
  Clarity_Mem.FrmLen = FrmLen;
  Clarity_Mem.SampleRate = SampleRate;
  changedSamplingrate(SampleRate, &Clarity_Internal);
  Clarity_Internal.inSamples = FrmLen;
  OndravaCompConfigALL(&stCompMem, pOut, FrmLen, SampleRate, kOutGain);
  return 0;
}

extern "C" int OndravaMC_Exe(void) {
  const stClarity_API &m = Clarity_Mem;
  if (!clarity_initialised || m.pIn == nullptr || m.pOut == nullptr || !valid_frame(m.FrmLen)) {
    return ONDRAVA_MC_REJECTED;
  }
  // The input is copied before anything is written, so pIn may be pOut.
  for (int i = 0; i < m.FrmLen; ++i) buf_tmp[i] = ondrava::narrow_16(m.pIn[i] >> 1);
  if (m.SampleRate == kFullVariantRate) {
    musicClairity_fixed(buf_tmp, m.pOut, &Clarity_Internal);
  } else {
    musicClairityEft_fixed(buf_tmp, m.pOut, &Clarity_Internal);
  }
  OndravaCompExe(&stCompMem);
  return 0;
}
