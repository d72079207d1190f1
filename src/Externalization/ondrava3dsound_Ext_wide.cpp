// Sound-mode set-up of the externalization's 3D-stage copy: output-path rule,
// filter length, table choice and the reversed copy into the copy's filter
// arrays; and the per-frame mode dispatch.
#include "ondrava3dsound_Ext_wide.h"

#include "crossfeed_fir.h"
#include "ondrava3dsound_Ext_arm9e.h"
#include "ondrava3dsound_Ext_table.h"
#include "sound3d_ext_state.h"

namespace ondrava::sound3d_ext {

// One set of arrays serves every record: a set-up through any record replaces the taps that all of
// them filter with, and the last set-up wins.
int16_t filter_d[kFilterArrayLength];
int16_t filter_c[kFilterArrayLength];
// Carries the filter history from one frame to the next, so frames of separate streams must not be
// interleaved through it.
int16_t MidBuffer[kMidBufferLength];
crossfeed::Scratch crossfeed_scratch;

namespace {

// For 64 taps and 8192 values this is 126 + 8192 = 8318. A longer filter in the dispatch needs its
// own length here.
static_assert(kMidBufferLength >= crossfeed::working_values(64, crossfeed::kMaxFrameValues),
              "the working buffer must hold the longest frame with the longest filter in use");

constexpr int kRateCodes = 6;
constexpr int kSurroundTaps = 44;
constexpr int kTaps = 64;

using sound3d::kSpeakerWide;
using sound3d::kSurround;
using sound3d::TablePair;

constexpr TablePair kOldExt = {newwide_oldext_coeff11direct_44k_q14_64tab,
                               newwide_oldext_coeff22cross_44k_q14_64tab};
constexpr TablePair kNewExt = {newwide_ext_coeff11direct_44k_q14_64tab,
                               newwide_ext_coeff22cross_44k_q14_64tab};

// `code` indexes the per-rate tables unchecked, so the caller must keep it within 0..5. The
// default case also takes modes that filter nothing, such as 0; their tables are selected but
// execute_3D_Ext runs no kernel on them.
TablePair tables_for(int16_t effective_mode, int16_t code) {
  switch (effective_mode) {
    case 1:
      return kOldExt;
    case 2:
      return kNewExt;
    case 3:
      return kSurround[code];
    default:
      return kSpeakerWide[code];
  }
}

}  // namespace
}  // namespace ondrava::sound3d_ext

using namespace ondrava::sound3d_ext;

extern "C" int initEnhancedSoundMode_Ext(int16_t samplingRate, int16_t processingSamples,
                                         int16_t mode, int16_t outpath,
                                         sSoundModeParameter *sound_ptr) {
  if (sound_ptr == nullptr) return -1;
  // Only mode 1 is redirected; mode 2 on path 0 stays 2. effective_mode() in
  // ondrava3dsound_Ext.cpp predicts this result for the refusal check.
  sound_ptr->mode = (outpath == 0 && mode == 1) ? int16_t{4} : mode;
  sound_ptr->processingSamples = processingSamples;
  sound_ptr->samplingRate = samplingRate;
  // Tests the effective mode just stored, not the requested one, so this must follow the mode
  // assignment.
  sound_ptr->firFiltLength = sound_ptr->mode == 3 ? int16_t{kSurroundTaps} : int16_t{kTaps};

  if (samplingRate >= 0 && samplingRate < kRateCodes) {
    const TablePair t = tables_for(sound_ptr->mode, samplingRate);
    sound_ptr->FilterCoeff_d = t.d;
    sound_ptr->FilterCoeff_c = t.c;
  }

  // The kernels read these arrays and not the record's tables, so a new table or length takes
  // effect only through this copy. It comes last because it depends on both.
  ondrava::sound3d::copy_taps_reversed(*sound_ptr, filter_d, filter_c);
  return 0;
}

extern "C" int execute_3D_Ext(int16_t *input, int16_t *output, sSoundModeParameter *sound_ptr) {
  if (sound_ptr == nullptr) return -1;
  // Modes 1, 2 and 4 differ only in the taps the set-up loaded, so one kernel serves them. Any
  // other mode leaves the frame as it is and still returns 0.
  switch (sound_ptr->mode) {
    case 1:
    case 2:
    case 4:
      speakerWideMode_Ext(input, output, sound_ptr);
      break;
    case 3:
      surroundMode_Ext(input, output, sound_ptr);
      break;
    default:
      break;
  }
  return 0;
}

namespace {

using Kernel = void (*)(int16_t *, int16_t *, int16_t *, int16_t *, int32_t);

// Runs `kernel` with the copy's filter arrays and working buffer over the
// record's frame length at `output`.
void run_mode(Kernel kernel, int16_t *output, const sSoundModeParameter *sound_ptr) {
  // The mode routines can be called directly, without the null check in execute_3D_Ext. The length
  // comes from the record, so a new frame length reaches the kernel only after a set-up.
  if (sound_ptr != nullptr) {
    kernel(output, filter_d, filter_c, MidBuffer, sound_ptr->processingSamples);
  }
}

}  // namespace

extern "C" void wideningMode_Ext(int16_t *, int16_t *output, sSoundModeParameter *sound_ptr) {
  run_mode(firFilteringFixed44tab_Ext, output, sound_ptr);
}

extern "C" void dynamicMode_Ext(int16_t *, int16_t *output, sSoundModeParameter *sound_ptr) {
  run_mode(firFilteringFixed44tab_Ext, output, sound_ptr);
}

// Runs 44 taps, so the arrays must come from a set-up whose effective mode was 3.
extern "C" void surroundMode_Ext(int16_t *, int16_t *output, sSoundModeParameter *sound_ptr) {
  run_mode(firFiltering_Surround_Fixed_Ext, output, sound_ptr);
}

// Despite the name, it also serves modes 1 and 2, whose pairs have 64 taps as well.
extern "C" void speakerWideMode_Ext(int16_t *, int16_t *output, sSoundModeParameter *sound_ptr) {
  run_mode(firFilteringFixed64tab_Ext, output, sound_ptr);
}
