// 3D sound control: configuration with the set-up flag rules, and the frame
// function: set-up when marked, bypass or halving, filtering, compressor.
#include "ondrava3dsound.h"

#include "Ondrava3DSound_wide.h"
#include "crossfeed_fir.h"
#include "ondrava_fixed.h"
#include "ondravacomp.h"
#include "sound3d_state.h"

namespace ondrava::sound3d {

// The rate code is 0 at load and survives Ondrava3DInit.
S3DMemStruct S3Dstr = {nullptr, nullptr, -1, 0, -1, -1, -1, 1};
sSoundModeParameter Sound3Dstr;
CompMemStruct Compstr_3D;

namespace {

// Both Ondrava3DInit and Ondrava3DConfigAll hand this to the compressor, so the two paths end at
// the same out-gain.
constexpr int kOutGain = 6;

bool filters(int16_t effective_mode) { return effective_mode >= 1 && effective_mode <= 4; }

}  // namespace
}  // namespace ondrava::sound3d

using namespace ondrava::sound3d;

// Raises the flag directly, so the next frame runs the set-up even if the same settings are
// configured again afterwards.
extern "C" int Ondrava3DInit(void) {
  S3Dstr.S3DInBuf = nullptr;
  S3Dstr.S3DOutBuf = nullptr;
  S3Dstr.S3DFrameLength = -1;
  S3Dstr.S3DMode = -1;
  S3Dstr.S3DOutType = -1;
  S3Dstr.S3DLevel = -1;
  S3Dstr.S3DInitFlag = 1;
  OndravaCompInit(&Compstr_3D);
  OndravaCompOutGainConfig(&Compstr_3D, kOutGain);
  return 0;
}

// Buffers play no part in the filter design, so changing them marks no set-up. The compressor gets
// only the output, which it levels in place.
extern "C" int Ondrava3DInOutConfig(int16_t *InBuf, int16_t *OutBuf) {
  S3Dstr.S3DInBuf = InBuf;
  S3Dstr.S3DOutBuf = OutBuf;
  OndravaCompInoutConfig(&Compstr_3D, OutBuf);
  return 0;
}

extern "C" int Ondrava3DFrameLengthConfig(int16_t FrameLength) {
  store_marking(S3Dstr, S3Dstr.S3DFrameLength, FrameLength);
  OndravaCompFrameLengConfig(&Compstr_3D, FrameLength);
  return 0;
}

extern "C" int Ondrava3DSamplingRateConfig(int16_t SamplingRate) {
  store_marking(S3Dstr, S3Dstr.S3DSamplingRate, SamplingRate);
  OndravaCompSamplingRateConfig(&Compstr_3D, SamplingRate);
  return 0;
}

extern "C" int Ondrava3DModeConfig(int16_t Mode) {
  store_marking(S3Dstr, S3Dstr.S3DMode, Mode);
  return 0;
}

extern "C" int Ondrava3DOutputModeConfig(int16_t OutputMode) {
  store_marking(S3Dstr, S3Dstr.S3DOutType, OutputMode);
  return 0;
}

extern "C" int Ondrava3DLevelConfig(int16_t Level) {
  S3Dstr.S3DLevel = Level;
  return 0;
}

// Goes through the marking functions, so repeating an unchanged configuration leaves the flag as
// it was.
extern "C" int Ondrava3DConfigAll(int16_t SamplingRate, int16_t FrameLength, int16_t *InBuf,
                                  int16_t *OutBuf, int16_t Mode, int16_t OutputMode,
                                  int16_t Level) {
  S3Dstr.S3DLevel = Level;
  S3Dstr.S3DInBuf = InBuf;
  S3Dstr.S3DOutBuf = OutBuf;
  Ondrava3DFrameLengthConfig(FrameLength);
  Ondrava3DModeConfig(Mode);
  Ondrava3DOutputModeConfig(OutputMode);
  Ondrava3DSamplingRateConfig(SamplingRate);
  OndravaCompConfigALL(&Compstr_3D, OutBuf, FrameLength, SamplingRate, kOutGain);
  return 0;
}

extern "C" int Ondrava3DExe(void) {
  // Several changes between two frames cost one set-up. It comes before the buffer and length
  // checks, so a refused frame still uses up the mark.
  if (S3Dstr.S3DInitFlag != 0) {
    S3Dstr.S3DInitFlag = 0;
    initEnhancedSoundMode(S3Dstr.S3DSamplingRate, S3Dstr.S3DFrameLength, S3Dstr.S3DMode,
                          S3Dstr.S3DOutType, &Sound3Dstr);
  }

  const int16_t *in = S3Dstr.S3DInBuf;
  int16_t *out = S3Dstr.S3DOutBuf;
  const int32_t n = S3Dstr.S3DFrameLength;
  if (in == nullptr || out == nullptr) return ONDRAVA_3D_BAD_FRAME;

  if (S3Dstr.S3DMode == 0) {
    for (int32_t i = 0; i < n; ++i) out[i] = in[i];
    return 0;
  }
  // Tests the mode in the set-up record, not the configured one, and does so before the halving so
  // that a refused frame leaves the output untouched.
  if (filters(Sound3Dstr.mode) && !ondrava::crossfeed::frame_length_ok(n)) {
    return ONDRAVA_3D_BAD_FRAME;
  }

  // 6 dB of headroom; each value is read before it is written, so the
  // buffers may be the same.
  for (int32_t i = 0; i < n; ++i) out[i] = ondrava::narrow_16(in[i] >> 1);
  // Input and output are the same because the halved samples already lie in out: 32767 became
  // 16383, -32768 became -16384, and -1 stayed -1 as the shift rounds down.
  execute_3D(out, out, &Sound3Dstr);
  // No buffer is passed here; the compressor relies on the one the configuration calls gave it, so
  // S3DOutBuf must not be changed on its own.
  OndravaCompExe(&Compstr_3D);
  return 0;
}
