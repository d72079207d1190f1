// Bass enhancement control: configuration, the output-mode presets, and the
// frame function: bypass, or in-place halving, the device mode's kernel and
// the compressor.
#include "OndravaBE.h"

#include "OndravaBE_arm9e.h"
#include "bass_enhancement_alg.h"
#include "bass_state.h"
#include "ondrava_fixed.h"
#include "ondravacomp.h"

extern "C" {
int16_t DeviceModeORProfileChangedFlag = 0;
}

namespace ondrava::bass {

BEMemStruct stParameter = {};
BEMemStruct *pParameter = nullptr;
CompMemStruct CompMem_BE = {};
int16_t BE_OutMode = -1;

namespace {

constexpr int kInitOutGain = 6;
constexpr int kFrameOutGain = 8;
constexpr int16_t kPresetGain = 25000;

}  // namespace
}  // namespace ondrava::bass

using namespace ondrava::bass;

extern "C" int OndravaBEInit(void) {
  pParameter = &stParameter;
  pParameter->DeviceMode = kMixed;
  DeviceModeORProfileChangedFlag = 0;
  OndravaCompInit(&CompMem_BE);
  OndravaCompOutGainConfig(&CompMem_BE, kInitOutGain);
  return 0;
}

extern "C" int OndravaBEInOutBufConfig(int16_t *InBuf, int16_t *OutBuf) {
  if (pParameter == nullptr) return -1;
  pParameter->InBuf = InBuf;
  pParameter->OutBuf = OutBuf;
  OndravaCompInoutConfig(&CompMem_BE, OutBuf);
  return 0;
}

extern "C" int OndravaBESamplingRateConfig(int16_t samplingRate) {
  if (pParameter == nullptr) return -1;
  pParameter->samplingRate = samplingRate;
  OndravaCompSamplingRateConfig(&CompMem_BE, samplingRate);
  return 0;
}

extern "C" int OndravaBEFrameLengthConfig(int16_t FrameLength) {
  if (pParameter == nullptr) return -1;
  pParameter->FrameLength = FrameLength;
  OndravaCompFrameLengConfig(&CompMem_BE, FrameLength);
  return 0;
}

extern "C" int OndravaBEDeviceModeConfig(int16_t DeviceMode) {
  if (pParameter == nullptr) return -1;
  pParameter->DeviceMode = DeviceMode;
  DeviceModeORProfileChangedFlag = 1;
  return 0;
}

extern "C" int OndravaBEProfileConfig(int16_t Profile) {
  if (pParameter == nullptr) return -1;
  if (Profile != pParameter->Profile) DeviceModeORProfileChangedFlag = 1;
  pParameter->Profile = Profile;
  return 0;
}

extern "C" int OndravaBEInputGainConfig(int16_t InputGain) {
  if (pParameter == nullptr) return -1;
  pParameter->InputGain = InputGain;
  return 0;
}

extern "C" int OndravaBEGainConfig(int16_t Gain) {
  if (pParameter == nullptr) return -1;
  pParameter->Gain = Gain;
  return 0;
}

extern "C" int OndravaBECoeffConfig(void) {
  if (pParameter == nullptr) return -1;
  mapCoeff44k_fixed(pParameter);
  return 0;
}

extern "C" int OndravaBEOutModeConfig(int16_t OutMode) {
  if (pParameter == nullptr) return -1;
  // Read unsigned, so that every negative mode is refused as well.
  if (static_cast<uint16_t>(OutMode) > 2) return -1;
  if (OutMode == BE_OutMode) return 0;
  BE_OutMode = OutMode;
  if (OutMode != 0) {
    // Both presets are the mixed kernel at the same gain; the mode is the profile.
    pParameter->Profile = OutMode;
    pParameter->Gain = kPresetGain;
    pParameter->DeviceMode = kMixed;
  }
  return OndravaBECoeffConfig();
}

extern "C" int OndravaBEConfigALL(int16_t *InBuf, int16_t *OutBuf, int16_t SampleRate,
                                  int16_t FrameLength, int16_t OutMode) {
  if (pParameter == nullptr) return -1;
  OndravaBESamplingRateConfig(SampleRate);
  OndravaBEInOutBufConfig(InBuf, OutBuf);
  OndravaBEFrameLengthConfig(FrameLength);
  OndravaBEOutModeConfig(OutMode);
  OndravaCompConfigALL(&CompMem_BE, pParameter->OutBuf, pParameter->FrameLength, SampleRate,
                       kInitOutGain);
  return 0;
}

extern "C" int OndravaBEExe(void) {
  BEMemStruct *p = pParameter;
  if (p == nullptr || p->FrameLength < 1 || p->InBuf == nullptr || p->OutBuf == nullptr) {
    return -1;
  }
  int16_t *in = p->InBuf;
  const int len = p->FrameLength;

  if (BE_OutMode == 0) {
    for (int i = 0; i < len; ++i) p->OutBuf[i] = in[i];
    return 0;
  }

  // Processing, also while the output mode is still unset. A kernel never
  // runs on filters that were not chosen, and then nothing is touched.
  const int16_t mode = p->DeviceMode;
  const bool known_mode = mode == kEarphone || mode == kMicroSpeaker || mode == kMixed;
  if (known_mode && !kernel_ready(p, mode)) return -1;

  // 6 dB of headroom, in the caller's input buffer.
  for (int i = 0; i < len; ++i) in[i] = ondrava::narrow_16(in[i] >> 1);
  switch (mode) {
    case kEarphone:
      OndravaBEearphoneExe(p);
      break;
    case kMicroSpeaker:
      OndravaBEMicroSpkExe(p);
      break;
    case kMixed:
      OndravaBEMixedExe(p);
      break;
    default:
      break;
  }
  OndravaCompOutGainConfig(&CompMem_BE, kFrameOutGain);
  OndravaCompExe(&CompMem_BE);
  return known_mode ? 0 : -1;
}
