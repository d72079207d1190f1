// Equalizer control: the block's setters, the preset and user-curve gains,
// and the frame function (bypass, or headroom halving, eight biquad bands and
// the output compressor).
#include "ondravaeq8.h"

#include "eq8_arm9e.h"
#include "eq8_biquad.h"
#include "eq8_presets.h"
#include "eq_tables.h"
#include "ondrava_fixed.h"
#include "ondrava_mod.h"
#include "ondravacomp.h"
#include "ondravaeq8_state.h"

// Settings the frame function works from. The setters write them next to the caller's block, and
// there is one set for the whole process, so two hosts would share it along with the histories and
// the compressor.
EQMemStruct inEQMem;
EQintStruct stEQinternal;
CompMemStruct CompMem_EQ8;
// 1 means the gains, rate or mode may no longer match the coefficients, and the next frame selects
// them again; 0 means they were selected. OndravaMp3EQInit sets -1, which selects nothing until a
// setter writes 1.
int16_t ModifyFlag = 0;

namespace {

constexpr int kBands = ondrava::eq::kBands;
// Tighter than the 12 dB that ModCoeff accepts, so a clamped user curve passes its gain check.
constexpr int kUserGainLimit = 6;
constexpr int kOutGain = 6;
// Preset 2 boosts only the low mids; off output path 1 its bass boost is gone
// and the make-up gain is lowered to match.
constexpr int kOutGainPreset2OffPath1 = 4;

// EQModeOutput and EQMaxMode are left as they are, so a block must have them set by its owner. The
// -1 gains would pass as -1 dB in ModCoeff; it is the mode of -1 that it refuses.
void clear_settings(EQMemStruct &m) {
  m.EQInBuf = nullptr;
  m.EQOutBuf = nullptr;
  m.EQPCMNum = -1;
  m.EQSampleRate = -1;
  m.EQMode = -1;
  for (int16_t &g : m.EQInfo) g = -1;
}

// Reads the module's copy, so the output path has to be set before the mode.
int preset_plane() { return inEQMem.EQModeOutput == 1 ? 0 : 1; }

void load_preset(EQMemStruct &m, int plane) {
  // Guards the row index: mode 15 and an unset mode leave the gains untouched.
  if (m.EQMode < 0 || m.EQMode >= kEqPresetModes) return;
  for (int b = 0; b < kBands; ++b) m.EQInfo[b] = EQ8GLarray[plane][m.EQMode][b];
}

int16_t clamp_user_gain(int16_t v) {
  return v > kUserGainLimit ? int16_t{kUserGainLimit}
                            : (v < -kUserGainLimit ? int16_t{-kUserGainLimit} : v);
}

}  // namespace

extern "C" int OndravaMp3EQInit(EQMemStruct *EQMem) {
  if (EQMem == nullptr) return ONDRAVA_EQ_ERR_NULL_BLOCK;
  clear_settings(*EQMem);
  clear_settings(inEQMem);
  ModifyFlag = -1;
  // Old samples would otherwise ring on into the first frame of a new stream.
  for (auto &channel : stEQinternal.psEQ8DataHistory_fixed) {
    for (sEqBuffer_fixed &h : channel) h = sEqBuffer_fixed{};
  }
  OndravaCompInit(&CompMem_EQ8);
  OndravaCompOutGainConfig(&CompMem_EQ8, kOutGain);
  return ONDRAVA_EQ_OK;
}

extern "C" int OndravaMp3EQConfigInBuf(EQMemStruct *EQMem, int16_t *pinbuf) {
  if (EQMem == nullptr) return ONDRAVA_EQ_ERR_NULL_BLOCK;
  EQMem->EQInBuf = pinbuf;
  inEQMem.EQInBuf = pinbuf;
  return ONDRAVA_EQ_OK;
}

extern "C" int OndravaMp3EQConfigOutBuf(EQMemStruct *EQMem, int16_t *poutbuf) {
  if (EQMem == nullptr) return ONDRAVA_EQ_ERR_NULL_BLOCK;
  EQMem->EQOutBuf = poutbuf;
  inEQMem.EQOutBuf = poutbuf;
  // The compressor works on the output buffer, where the filters leave their result.
  OndravaCompInoutConfig(&CompMem_EQ8, poutbuf);
  return ONDRAVA_EQ_OK;
}

extern "C" int OndravaMp3EQConfigPCMNum(EQMemStruct *EQMem, int PCMNum) {
  if (EQMem == nullptr) return ONDRAVA_EQ_ERR_NULL_BLOCK;
  EQMem->EQPCMNum = PCMNum;
  inEQMem.EQPCMNum = PCMNum;
  OndravaCompFrameLengConfig(&CompMem_EQ8, PCMNum);
  return ONDRAVA_EQ_OK;
}

extern "C" int OndravaMp3EQConfigSampleRate(EQMemStruct *EQMem, int sampleRate) {
  if (EQMem == nullptr) return ONDRAVA_EQ_ERR_NULL_BLOCK;
  if (sampleRate != EQMem->EQSampleRate) {
    EQMem->EQSampleRate = sampleRate;
    inEQMem.EQSampleRate = sampleRate;
    // The rate picks the coefficient table, so the same gains need other records.
    ModifyFlag = 1;
    OndravaCompSamplingRateConfig(&CompMem_EQ8, sampleRate);
  }
  return ONDRAVA_EQ_OK;
}

extern "C" int OndravaMp3EQConfigModeOutput(EQMemStruct *EQMem, int ModeOutput) {
  if (EQMem == nullptr) return ONDRAVA_EQ_ERR_NULL_BLOCK;
  if (ModeOutput != inEQMem.EQModeOutput) {
    EQMem->EQModeOutput = ModeOutput;
    inEQMem.EQModeOutput = ModeOutput;
    // The path picks the preset plane, but the gains in EQInfo stay as they are until the mode is
    // set again. That call belongs before the next frame, which clears this flag.
    ModifyFlag = 1;
  }
  return ONDRAVA_EQ_OK;
}

extern "C" int OndravaMp3EQConfigMaxMode(EQMemStruct *EQMem, int MaxMode) {
  if (EQMem == nullptr) return ONDRAVA_EQ_ERR_NULL_BLOCK;
  EQMem->EQMaxMode = MaxMode;
  inEQMem.EQMaxMode = MaxMode;
  return ONDRAVA_EQ_OK;
}

extern "C" int OndravaMp3EQConfigMode(EQMemStruct *EQMem, int Mode, const int16_t *EQ_info) {
  if (EQMem == nullptr) return ONDRAVA_EQ_ERR_NULL_BLOCK;
  if (Mode < 0 || Mode > kEqUserMode) return ONDRAVA_EQ_ERR_NULL_BLOCK;
  // The user gains are read only for mode 15, and must be there.
  if (Mode == kEqUserMode && EQ_info == nullptr) return ONDRAVA_EQ_ERR_NULL_BLOCK;

  // The user curve counts as changed every time, since its gains can differ under the same mode.
  if (Mode != inEQMem.EQMode || Mode == kEqUserMode) {
    EQMem->EQMode = Mode;
    inEQMem.EQMode = Mode;
    ModifyFlag = 1;
  }
  if (Mode == kEqUserMode) {
    bool all_zero = true;
    for (int b = 0; b < kBands; ++b) {
      // A request of 9 dB becomes 6, and -8 becomes -6.
      const int16_t g = clamp_user_gain(EQ_info[b]);
      EQMem->EQInfo[b] = g;
      inEQMem.EQInfo[b] = g;
      all_zero = all_zero && EQ_info[b] == 0;
    }
    // Judged on the gains as passed, before the cut below: on path 0 a curve with +3 in band 0 and
    // zeros elsewhere ends up with all gains 0, yet is not bypassed and still goes through filters
    // and compressor.
    IsAllZeroEQ = all_zero ? 1 : 0;
    if (inEQMem.EQModeOutput == 0) {
      // Output path 0: the two lowest bands may only cut.
      for (int b = 0; b < 2; ++b) {
        if (EQMem->EQInfo[b] > 0) EQMem->EQInfo[b] = 0;
        if (inEQMem.EQInfo[b] > 0) inEQMem.EQInfo[b] = 0;
      }
    }
  } else {
    // Presets refresh their gains even when the mode is unchanged, without
    // marking the coefficients stale.
    const int plane = preset_plane();
    // Both blocks use the plane of the module's path, but each takes the row of its own EQMode.
    load_preset(inEQMem, plane);
    load_preset(*EQMem, plane);
  }
  return ONDRAVA_EQ_OK;
}

extern "C" int OndravaMp3EQConfigAll(EQMemStruct *EQMem, int16_t *pinbuf, int16_t *poutbuf, int len,
                                     int sampleRate, int EQ_mode, int ModeOutput, int MaxMode,
                                     const int16_t *EQ_info) {
  if (EQMem == nullptr) return ONDRAVA_EQ_ERR_NULL_BLOCK;
  EQMem->EQInBuf = pinbuf;
  EQMem->EQPCMNum = len;
  EQMem->EQMaxMode = MaxMode;
  EQMem->EQOutBuf = poutbuf;
  OndravaMp3EQConfigPCMNum(EQMem, len);
  OndravaMp3EQConfigInBuf(EQMem, pinbuf);
  OndravaMp3EQConfigOutBuf(EQMem, poutbuf);
  // The output path is set before the mode, so that a preset's gains follow it.
  OndravaMp3EQConfigSampleRate(&inEQMem, sampleRate);
  // With inEQMem as the block, the rate, path and mode calls compare with and write the module's
  // copy alone; the host's block keeps its former values for them and for the gains.
  OndravaMp3EQConfigModeOutput(&inEQMem, ModeOutput);
  // The result is dropped: a bad mode, or mode 15 without gains, leaves the earlier mode and gains
  // in force.
  OndravaMp3EQConfigMode(&inEQMem, EQ_mode, EQ_info);
  OndravaCompConfigALL(&CompMem_EQ8, EQMem->EQOutBuf, EQMem->EQPCMNum, sampleRate, kOutGain);
  return ONDRAVA_EQ_OK;
}

extern "C" int OndravaMp3EQExe(EQMemStruct *EQMem) {
  if (EQMem == nullptr) return ONDRAVA_EQ_ERR_NULL_BLOCK;
  // Tests the given block, while the samples are counted by the module's own length further down.
  if (EQMem->EQPCMNum <= 0) return ONDRAVA_EQ_ERR_FRAME_LENGTH;
  // The compressor would keep only the low 16 bits of a longer frame's length.
  if (inEQMem.EQPCMNum > ONDRAVA_EQ_MAX_FRAME_LENGTH) return ONDRAVA_EQ_ERR_FRAME_TOO_LONG;
  // Catches only the unset rate; other codes out of range are refused by ModCoeff.
  if (inEQMem.EQSampleRate == -1) return ONDRAVA_EQ_ERR_NO_RATE;
  if (ModifyFlag == 1) {
    const int r =
        ModCoeff(&inEQMem, &stEQinternal, eqiircf_48000_fixed, eqiircf_44100_fixed,
                 eqiircf_32000_fixed, eqiircf_24000_fixed, eqiircf_22050_fixed, eqiircf_16000_fixed,
                 eqiircf_48000_fixed_ROCK, eqiircf_44100_fixed_ROCK, eqiircf_32000_fixed_ROCK,
                 eqiircf_24000_fixed_ROCK, eqiircf_22050_fixed_ROCK, eqiircf_16000_fixed_ROCK);
    if (r < 0) return r;  // stays stale: the next frame tries again
    ModifyFlag = 0;
  }
  const int n = inEQMem.EQPCMNum;
  const int16_t *in = inEQMem.EQInBuf;
  int16_t *out = inEQMem.EQOutBuf;
  // Checked after the selection, so a frame refused here may already have brought the coefficients
  // up to date.
  if (in == nullptr || out == nullptr) return ONDRAVA_EQ_ERR_NULL_BUFFER;

  // Bypass leaves histories and compressor alone, so later filtering resumes from the samples
  // before it.
  if (inEQMem.EQMode == 0 || (inEQMem.EQMode == kEqUserMode && IsAllZeroEQ == 1)) {
    for (int i = 0; i < n; ++i) out[i] = in[i];
    return ONDRAVA_EQ_OK;
  }
  // 6 dB of headroom for the boosts; the compressor's make-up gain restores the level.
  for (int i = 0; i < n; ++i) out[i] = ondrava::narrow_16(in[i] >> 1);
  // Runs in place on the halved samples. The stride of 8 leads from the left channel's histories
  // to the right's: right band 3 is element 8 + 3 = 11. With an odd length the last value is
  // halved but not filtered.
  ondrava::eq::biquad_cascade(out, n >> 1, stEQinternal.pEQ8FilterCoeff_fixed,
                              &stEQinternal.psEQ8DataHistory_fixed[0][0], kBands, kBands);
  // Set for each frame, because mode and path can change between frames without the compressor
  // being told.
  const bool lowered = inEQMem.EQModeOutput != 1 && inEQMem.EQMode == 2;
  OndravaCompOutGainConfig(&CompMem_EQ8, lowered ? kOutGainPreset2OffPath1 : kOutGain);
  // Buffer and length are not passed here; the compressor has them from the setters, so writing
  // them into inEQMem directly would not reach it.
  OndravaCompExe(&CompMem_EQ8);
  return ONDRAVA_EQ_OK;
}
