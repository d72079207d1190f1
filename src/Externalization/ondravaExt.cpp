// Externalization chain: configuration passed down to the stages, and the
// frame function: the gate, the reverb copy from the input into the output
// buffer, the 3D-stage copy in place, and the chain's compressor at out-gain 8.
#include "ondravaExt.h"

#include "OndravaReverb_Ext.h"
#include "crossfeed_fir.h"
#include "ondrava3dsound_Ext.h"
#include "ondravaExt_state.h"
#include "ondravacomp.h"
#include "reverb_ext_state.h"
#include "sound3d_ext_state.h"

namespace ondrava::ext {

// The rate code is 0 at load and survives OndravaExtInit.
OndravaExtMemStruct OndravaExtstr = {nullptr, nullptr, -1, 0, -1, -1, -1, 1};
CompMemStruct Compstr_Ext;

namespace {

// The stages' settings, given at every sampling-rate configuration.
constexpr int16_t kReverbMode = 2;
constexpr int16_t k3DMode = 1;
constexpr int16_t k3DOutType = 1;  // earphone
// Out-gain set by init and by ConfigAll; every processed frame runs with 8.
constexpr int kInitOutGain = 6;
constexpr int kConfigAllOutGain = 10;
constexpr int kOutGain = 8;

// Raises the chain's flag when `value` differs from `field`, then stores it.
void store_marking(int16_t &field, int16_t value) {
  if (field != value) OndravaExtstr.OndravaExtInitFlag = 1;
  field = value;
}

// True when a processed frame cannot run: checked before any stage runs, so
// that a refused frame writes nothing.
bool frame_refused() {
  const OndravaExtMemStruct &m = OndravaExtstr;
  if (m.OndravaExtInBuf == nullptr || m.OndravaExtOutBuf == nullptr) return true;
  if (!crossfeed::frame_length_ok(m.OndravaExtFrameLength)) return true;
  if (sound3d_ext::S3Dstr.S3DMode == -1) return true;  // no rate configured since init
  return reverb_ext::frame_refused() || sound3d_ext::frame_refused();
}

}  // namespace
}  // namespace ondrava::ext

using namespace ondrava::ext;

extern "C" int OndravaExtInit(void) {
  OndravaExtstr.OndravaExtInBuf = nullptr;
  OndravaExtstr.OndravaExtOutBuf = nullptr;
  OndravaExtstr.OndravaExtFrameLength = -1;
  OndravaExtstr.OndravaExtMode = -1;
  OndravaExtstr.OndravaExtOutType = -1;
  OndravaExtstr.OndravaExtLevel = -1;
  OndravaExtstr.OndravaExtInitFlag = 1;
  OndravaREVERBInit_Ext();
  Ondrava3DInit_Ext();
  OndravaCompInit(&Compstr_Ext);
  OndravaCompOutGainConfig(&Compstr_Ext, kInitOutGain);
  return 0;
}

extern "C" int OndravaExtInOutConfig(int16_t *InBuf, int16_t *OutBuf) {
  OndravaExtstr.OndravaExtInBuf = InBuf;
  OndravaExtstr.OndravaExtOutBuf = OutBuf;
  Ondrava3DInOutConfig_Ext(OutBuf, OutBuf);
  OndravaREVERBInOutConfig_Ext(InBuf, OutBuf);
  OndravaCompInoutConfig(&Compstr_Ext, OutBuf);
  return 0;
}

extern "C" int OndravaExtFrameLengthConfig(int16_t FrameLength) {
  store_marking(OndravaExtstr.OndravaExtFrameLength, FrameLength);
  Ondrava3DFrameLengthConfig_Ext(FrameLength);
  OndravaREVERBFrameLengthConfig_Ext(FrameLength);
  OndravaCompFrameLengConfig(&Compstr_Ext, FrameLength);
  return 0;
}

extern "C" int OndravaExtSamplingRateConfig(int16_t SamplingRate) {
  store_marking(OndravaExtstr.OndravaExtSamplingRate, SamplingRate);
  OndravaREVERBSamplingRateConfig_Ext(SamplingRate);
  Ondrava3DSamplingRateConfig_Ext(SamplingRate);
  OndravaREVERBModeConfig_Ext(kReverbMode);
  Ondrava3DModeConfig_Ext(k3DMode);
  Ondrava3DOutputModeConfig_Ext(k3DOutType);
  OndravaCompSamplingRateConfig(&Compstr_Ext, SamplingRate);
  return 0;
}

extern "C" int OndravaExtModeConfig(int16_t Mode) {
  store_marking(OndravaExtstr.OndravaExtMode, Mode);
  return 0;
}

extern "C" int OndravaExtOutputModeConfig(int16_t OutputMode) {
  store_marking(OndravaExtstr.OndravaExtOutType, OutputMode);
  return 0;
}

extern "C" int OndravaExtConfigAll(int16_t *InBuf, int16_t *OutBuf, int16_t SamplingRate,
                                   int16_t FrameLength, int16_t Mode, int16_t OutputMode) {
  OndravaExtInOutConfig(InBuf, OutBuf);
  OndravaExtFrameLengthConfig(FrameLength);
  OndravaExtModeConfig(Mode);
  OndravaExtOutputModeConfig(OutputMode);
  OndravaExtSamplingRateConfig(SamplingRate);
  OndravaCompConfigALL(&Compstr_Ext, OutBuf, FrameLength, SamplingRate, kConfigAllOutGain);
  return 0;
}

extern "C" int OndravaExtExe(void) {
  const OndravaExtMemStruct &m = OndravaExtstr;
  if (m.OndravaExtMode == 0 || m.OndravaExtOutType == 0) {
    if (m.OndravaExtInBuf == nullptr || m.OndravaExtOutBuf == nullptr) {
      return ONDRAVA_EXT_BAD_FRAME;
    }
    for (int32_t i = 0; i < m.OndravaExtFrameLength; ++i) {
      m.OndravaExtOutBuf[i] = m.OndravaExtInBuf[i];
    }
    return 0;
  }
  if (frame_refused()) return ONDRAVA_EXT_BAD_FRAME;

  OndravaREVERB_Exe_Ext();
  Ondrava3DExe_Ext();
  OndravaCompOutGainConfig(&Compstr_Ext, kOutGain);
  OndravaCompExe(&Compstr_Ext);
  return 0;
}
