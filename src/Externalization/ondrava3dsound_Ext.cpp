// Control of the externalization's 3D-stage copy: configuration with the
// set-up flag rules, and the frame function: set-up when marked, bypass or
// -3 dB scaling, filtering. No compressor.
#include "ondrava3dsound_Ext.h"

#include "crossfeed_fir.h"
#include "ondrava3dsound_Ext_wide.h"
#include "ondrava_fixed.h"
#include "sound3d_ext_state.h"

namespace ondrava::sound3d_ext {

// The rate code is 0 at load and survives Ondrava3DInit_Ext.
S3DMemStruct S3Dstr = {nullptr, nullptr, -1, 0, -1, -1, -1, 1};
// Static storage, so the record starts zeroed: mode 0 and null table pointers until the first
// set-up fills it.
sSoundModeParameter Sound3Dstr;

namespace {

// 23197 / 32768 = 0.7079, -3.0 dB.
constexpr int16_t kMinus3dB = 23197;

// The effective mode the next frame filters with.
int16_t effective_mode() {
  // While a set-up is pending the record still describes the previous one, so the mode is worked
  // out from the control block by the rule initEnhancedSoundMode_Ext applies: mode 1 with output
  // type 0 gives 4. The two must change together.
  if (S3Dstr.S3DInitFlag == 0) return Sound3Dstr.mode;
  return (S3Dstr.S3DOutType == 0 && S3Dstr.S3DMode == 1) ? int16_t{4} : S3Dstr.S3DMode;
}

}  // namespace

bool frame_refused() {
  if (S3Dstr.S3DInBuf == nullptr || S3Dstr.S3DOutBuf == nullptr) return true;
  // The length matters only where a kernel will run. Mode 0 copies and a mode such as 5 only
  // scales, so an unset length of -1 passes here and their loops run zero times.
  return S3Dstr.S3DMode != 0 && filters(effective_mode()) &&
         !crossfeed::frame_length_ok(S3Dstr.S3DFrameLength);
}

}  // namespace ondrava::sound3d_ext

using namespace ondrava::sound3d_ext;

extern "C" int Ondrava3DInit_Ext(void) {
  S3Dstr.S3DInBuf = nullptr;
  S3Dstr.S3DOutBuf = nullptr;
  S3Dstr.S3DFrameLength = -1;
  S3Dstr.S3DMode = -1;
  S3Dstr.S3DOutType = -1;
  S3Dstr.S3DLevel = -1;
  S3Dstr.S3DInitFlag = 1;
  return 0;
}

// The buffers do not enter the set-up, so they can change before every frame without marking it.
extern "C" int Ondrava3DInOutConfig_Ext(int16_t *InBuf, int16_t *OutBuf) {
  S3Dstr.S3DInBuf = InBuf;
  S3Dstr.S3DOutBuf = OutBuf;
  return 0;
}

extern "C" int Ondrava3DFrameLengthConfig_Ext(int16_t FrameLength) {
  ondrava::sound3d::store_marking(S3Dstr, S3Dstr.S3DFrameLength, FrameLength);
  return 0;
}

extern "C" int Ondrava3DSamplingRateConfig_Ext(int16_t SamplingRate) {
  ondrava::sound3d::store_marking(S3Dstr, S3Dstr.S3DSamplingRate, SamplingRate);
  return 0;
}

extern "C" int Ondrava3DModeConfig_Ext(int16_t Mode) {
  ondrava::sound3d::store_marking(S3Dstr, S3Dstr.S3DMode, Mode);
  return 0;
}

extern "C" int Ondrava3DOutputModeConfig_Ext(int16_t OutputMode) {
  ondrava::sound3d::store_marking(S3Dstr, S3Dstr.S3DOutType, OutputMode);
  return 0;
}

// Stored without marking, since neither the set-up nor Ondrava3DExe_Ext reads the level.
extern "C" int Ondrava3DLevelConfig_Ext(int16_t Level) {
  S3Dstr.S3DLevel = Level;
  return 0;
}

// The order of these calls does not matter: they only store and mark, and the set-up waits for the
// next Ondrava3DExe_Ext, when all the values are in place.
extern "C" int Ondrava3DConfigAll_Ext(int16_t SamplingRate, int16_t FrameLength, int16_t *InBuf,
                                      int16_t *OutBuf, int16_t Mode, int16_t OutputMode,
                                      int16_t Level) {
  S3Dstr.S3DLevel = Level;
  S3Dstr.S3DInBuf = InBuf;
  S3Dstr.S3DOutBuf = OutBuf;
  Ondrava3DFrameLengthConfig_Ext(FrameLength);
  Ondrava3DModeConfig_Ext(Mode);
  Ondrava3DOutputModeConfig_Ext(OutputMode);
  Ondrava3DSamplingRateConfig_Ext(SamplingRate);
  return 0;
}

extern "C" int Ondrava3DExe_Ext(void) {
  if (S3Dstr.S3DInitFlag != 0) {
    // Cleared before the refusal check, so a refused frame still uses up the pending set-up, and
    // frame_refused then takes the mode from the freshly filled record.
    S3Dstr.S3DInitFlag = 0;
    initEnhancedSoundMode_Ext(S3Dstr.S3DSamplingRate, S3Dstr.S3DFrameLength, S3Dstr.S3DMode,
                              S3Dstr.S3DOutType, &Sound3Dstr);
  }
  if (frame_refused()) return ONDRAVA_3D_BAD_FRAME;

  const int16_t *in = S3Dstr.S3DInBuf;
  int16_t *out = S3Dstr.S3DOutBuf;
  const int32_t n = S3Dstr.S3DFrameLength;
  if (S3Dstr.S3DMode == 0) {
    for (int32_t i = 0; i < n; ++i) out[i] = in[i];
    return 0;
  }
  // Each value is read before it is written, so the buffers may be the same.
  for (int32_t i = 0; i < n; ++i) {
    // 16384 * 23197 >> 15 = 11598, and -32768 gives -23197. No product exceeds that magnitude
    // after the shift, so narrowing loses nothing.
    out[i] = ondrava::narrow_16(ondrava::mul_16x16(in[i], kMinus3dB) >> 15);
  }
  // The kernels work in place and ignore the input argument, so the scaled frame must already be
  // in `out`.
  execute_3D_Ext(out, out, &Sound3Dstr);
  return 0;
}
