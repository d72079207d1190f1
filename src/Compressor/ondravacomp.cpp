// Output compressor control: the block's configuration functions and the
// per-frame entry point that runs the envelope follower and the gain stage.
#include "ondravacomp.h"

#include "compx1.h"
#include "compx1_curve.h"
#include "ondrava_fixed.h"

// The settings are kept as their low 16 bits (65536 + 7 is rate code 7).
using ondrava::wrap_16;

namespace {

struct RateFactors {
  int16_t attEnv, decEnv, attGain, decGain;
};

// Per sampling-rate code 0..6 (48000, 44100, 32000, 24000, 22050, 16000,
// 8000 Hz); any other code takes the 44100 Hz factors.
constexpr RateFactors kRateFactors[] = {
    {1311, 2, 271, 68},  {1422, 2, 295, 74},  {1928, 3, 405, 102},   {2521, 5, 537, 136},
    {2725, 5, 584, 148}, {3641, 7, 799, 204}, {6554, 14, 1560, 405},
};
constexpr int kRateCount = static_cast<int>(sizeof kRateFactors / sizeof kRateFactors[0]);

// Output scale applied to the gain: 0.96994, -0.265 dB.
constexpr int16_t kOutScale = 31783;

// Out-gain g: -9..-1 limit peaks g dB below full scale (slices 0..8);
// 1..9 add g dB of make-up gain (slices 9..17); anything else is slice 9.
constexpr int curveSlice(int16_t g) {
  if (g >= -9 && g <= -1) return g + 9;
  if (g >= 1 && g <= 9) return g + 8;
  return 9;
}

}  // namespace

extern "C" int OndravaCompInit(CompMemStruct *CompMem) {
  if (CompMem == nullptr) return -1;
  CompMem->CompInOutBuf = nullptr;
  CompMem->CompFrameLength = -1;
  CompMem->CompSamplingrate = -1;
  CompMem->CompOutGain = -1;
  CompMem->stCompParameter.l_gain = 0;
  CompMem->stCompParameter.env = 0;
  return 0;
}

extern "C" int OndravaCompInoutConfig(CompMemStruct *CompMem, int16_t *pinoutbuf) {
  if (CompMem == nullptr) return -1;
  CompMem->CompInOutBuf = pinoutbuf;
  return 0;
}

extern "C" int OndravaCompFrameLengConfig(CompMemStruct *CompMem, int Frame_Length) {
  if (CompMem == nullptr) return -1;
  CompMem->CompFrameLength = wrap_16(Frame_Length);
  return 0;
}

extern "C" int OndravaCompSamplingRateConfig(CompMemStruct *CompMem, int Sampling_rate) {
  if (CompMem == nullptr) return -1;
  const int16_t code = wrap_16(Sampling_rate);
  CompMem->CompSamplingrate = code;
  const RateFactors &r = kRateFactors[(code >= 0 && code < kRateCount) ? code : 1];
  sCompParameter &p = CompMem->stCompParameter;
  p.attEnvDetFactor = r.attEnv;
  p.decEnvDetFactor = r.decEnv;
  p.attCompGainFactor = r.attGain;
  p.decCompGainFactor = r.decGain;
  return 0;
}

extern "C" int OndravaCompOutGainConfig(CompMemStruct *CompMem, int OutGain) {
  if (CompMem == nullptr) return -1;
  const int16_t g = wrap_16(OutGain);
  CompMem->CompOutGain = g;
  CompMem->stCompParameter.compBoostCut = g;
  CompMem->stCompParameter.spEnvBasedDRCCurve =
      &gEnvBasedDRCCurve_PeakComp[curveSlice(g) * kDrcCurveSliceLength];
  return 0;
}

extern "C" int OndravaCompConfigALL(CompMemStruct *CompMem, int16_t *pinoutbuf, int Frame_Length,
                                    int Sampling_rate, int OutGain) {
  if (CompMem == nullptr) return -1;
  OndravaCompInoutConfig(CompMem, pinoutbuf);
  OndravaCompFrameLengConfig(CompMem, Frame_Length);
  OndravaCompOutGainConfig(CompMem, OutGain);
  OndravaCompSamplingRateConfig(CompMem, Sampling_rate);
  return 0;
}

extern "C" int OndravaCompExe(CompMemStruct *CompMem) {
  if (CompMem == nullptr || CompMem->CompInOutBuf == nullptr || CompMem->CompFrameLength <= 0 ||
      CompMem->stCompParameter.spEnvBasedDRCCurve == nullptr) {
    return -1;
  }
  sCompParameter &p = CompMem->stCompParameter;
  const int32_t target =
      searchPeakCompGain(CompMem->CompInOutBuf, CompMem->CompFrameLength, &p.env,
                         p.spEnvBasedDRCCurve, p.attEnvDetFactor, p.decEnvDetFactor);
  SimplifiedDRC_LinEnvBasedFrameByFrame2(CompMem->CompInOutBuf, CompMem->CompFrameLength, target,
                                         p.attCompGainFactor, p.decCompGainFactor, &p.l_gain,
                                         kOutScale);
  return 0;
}
