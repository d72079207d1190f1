// The externalization's reverb copy: configuration, the per-frame entry point
// and the network set-up, on a state of its own.
//
// As in the reverb, settings hold -1 until configured and only a valid
// sampling-rate code (0..5) or mode (0..6) is stored; a real change of either
// raises reverb_init_flag and the next frame sets the network up before it
// runs. The set-up and the kernel are the reverb's, given this copy's weights
// and pools; the set-up keeps the damping low-pass states. No compressor.
#include "OndravaReverb_Ext.h"

#include "OndravaReverbFunc_Ext.h"
#include "OndravaReverbtable_Ext.h"
#include "ondrava_fixed.h"
#include "reverb_Ext_arm9e.h"
#include "reverb_ext_state.h"

namespace ondrava::reverb_ext {

OndravaREVERBMemStruct OndravaREVERBMemStr = {nullptr, nullptr, -1, -1, -1};
OndravaREVERBMemStruct *OndravaREVERBMem = nullptr;
sRevbPara ReverbPara;
reverb::Scratch late_scratch;
int16_t Delay_Buffer[reverb::kDelayBufferSize];
int16_t ADelay_Buffer[reverb::kADelayBufferSize];
int16_t reverb_init_flag = 0;

namespace {

constexpr reverb::NetworkTables kTables = {
    reverb::DL, reverb::RT60_A, reverb::RT60_B, reverb::ADL, Dw, Lw};

constexpr bool validRate(int16_t code) { return code >= 0 && code < reverb::kRateCodes; }
constexpr bool validMode(int16_t mode) { return mode >= 0 && mode < reverb::kModes; }

// x / 2 with the quotient rounded toward zero: -3 gives -1.
constexpr int16_t halveTowardZero(int16_t x) { return ondrava::narrow_16(x / 2); }
static_assert(halveTowardZero(-3) == -1 && halveTowardZero(-1) == 0 &&
              halveTowardZero(-32768) == -16384 && halveTowardZero(32767) == 16383);

}  // namespace

bool frame_refused() {
  const OndravaREVERBMemStruct *m = OndravaREVERBMem;
  if (m == nullptr) return true;
  if (m->OndravaREVERBInBuf == nullptr || m->OndravaREVERBOutBuf == nullptr) return true;
  if (!validMode(m->OndravaREVERBMode) || !validRate(m->OndravaREVERBSamplingRate)) return true;
  const int len = m->OndravaREVERBFrameLength;
  return m->OndravaREVERBMode != 0 && (len < 2 || len > kMaxFrameValues);
}

}  // namespace ondrava::reverb_ext

using namespace ondrava::reverb_ext;

extern "C" void Set_Late_Channel_Ext(sRevbPara *Para, int16_t mode, int16_t FS) {
  if (Para == nullptr || !validMode(mode) || !validRate(FS)) return;
  ondrava::reverb::set_up_network(*Para, mode, FS, kTables,
                                  ondrava::reverb::NetworkPools{Delay_Buffer, ADelay_Buffer},
                                  ondrava::reverb::FilterStates::kKeep);
}

extern "C" int OndravaREVERBInit_Ext(void) {
  OndravaREVERBMem = &OndravaREVERBMemStr;
  ondrava::reverb::reset_settings(*OndravaREVERBMem);
  return 0;
}

extern "C" int OndravaREVERBInOutConfig_Ext(int16_t *InBuf, int16_t *OutBuf) {
  if (OndravaREVERBMem == nullptr) return -1;
  OndravaREVERBMem->OndravaREVERBInBuf = InBuf;
  OndravaREVERBMem->OndravaREVERBOutBuf = OutBuf;
  return 0;
}

extern "C" int OndravaREVERBSamplingRateConfig_Ext(int16_t SamplingRate) {
  if (OndravaREVERBMem == nullptr) return -1;
  return ondrava::reverb::configure_rate(*OndravaREVERBMem, SamplingRate, reverb_init_flag,
                                         nullptr);
}

extern "C" int OndravaREVERBFrameLengthConfig_Ext(int16_t FrameLength) {
  if (OndravaREVERBMem == nullptr) return -1;
  OndravaREVERBMem->OndravaREVERBFrameLength = FrameLength;
  return 0;
}

extern "C" int OndravaREVERBModeConfig_Ext(int16_t Mode) {
  if (OndravaREVERBMem == nullptr) return -1;
  return ondrava::reverb::configure_mode(*OndravaREVERBMem, Mode, reverb_init_flag);
}

extern "C" int OndravaREVERBConfigAll_Ext(int16_t *InBuf, int16_t *OutBuf, int16_t SamplingRate,
                                          int16_t FrameLength, int16_t Mode) {
  if (OndravaREVERBMem == nullptr) return -1;
  OndravaREVERBInOutConfig_Ext(InBuf, OutBuf);
  const int rate = OndravaREVERBSamplingRateConfig_Ext(SamplingRate);
  OndravaREVERBFrameLengthConfig_Ext(FrameLength);
  const int mode = OndravaREVERBModeConfig_Ext(Mode);
  return (rate == 0 && mode == 0) ? 0 : -1;
}

extern "C" int OndravaREVERB_Exe_Ext(void) {
  if (frame_refused()) return -1;
  const OndravaREVERBMemStruct *m = OndravaREVERBMem;
  const int16_t *in = m->OndravaREVERBInBuf;
  int16_t *out = m->OndravaREVERBOutBuf;
  const int len = m->OndravaREVERBFrameLength;

  if (reverb_init_flag != 0) {
    Set_Late_Channel_Ext(&ReverbPara, m->OndravaREVERBMode, m->OndravaREVERBSamplingRate);
    reverb_init_flag = 0;
  }

  if (m->OndravaREVERBMode == 0) {
    for (int i = 0; i < len; ++i) out[i] = in[i];
    return 0;
  }

  for (int i = 0; i < len; ++i) out[i] = halveTowardZero(in[i]);
  LateReverb_Ext(out, out, len >> 1, &ReverbPara);
  return 0;
}
