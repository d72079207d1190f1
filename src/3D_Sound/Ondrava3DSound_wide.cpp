// Sound-mode set-up: output-path rule, filter length, table choice and the
// reversed copy into the filter arrays; and the per-frame mode dispatch.
#include "Ondrava3DSound_wide.h"

#include "Ondrava3DSoundTable.h"
#include "Ondrava3DSound_arm9e.h"
#include "crossfeed_fir.h"
#include "sound3d_state.h"

namespace ondrava::sound3d {

// Both tap arrays belong to the module, not to a record: each set-up that copies taps overwrites
// them, and every mode routine reads them. With several records in use, the latest such set-up
// decides the taps for all of them.
int16_t filter_d[kFilterArrayLength];
int16_t filter_c[kFilterArrayLength];
// Holds the filter history at its head between frames. The set-up does not clear it, so pairs from
// before a mode change still feed the first outputs after it.
int16_t MidBuffer[kMidBufferLength];
crossfeed::Scratch crossfeed_scratch;

namespace {

// With 64 taps the need is 2 * 63 + 8192 = 8318 values. Routing a 128-tap kernel through this
// buffer would raise it to 8446.
static_assert(kMidBufferLength >= crossfeed::working_values(64, crossfeed::kMaxFrameValues),
              "the working buffer must hold the longest frame with the longest filter in use");

// The rate code indexes the rows directly, so every family must keep the same row order.
constexpr int kRateCodes = 6;

// By rate code 0..5: 48000, 44100, 32000, 24000, 22050, 16000 Hz.
constexpr TablePair kWidening[kRateCodes] = {
    {wideningCoeff_48kd, wideningCoeff_48kc}, {wideningCoeff_44kd, wideningCoeff_44kc},
    {wideningCoeff_32kd, wideningCoeff_32kc}, {wideningCoeff_24kd, wideningCoeff_24kc},
    {wideningCoeff_22kd, wideningCoeff_22kc}, {wideningCoeff_16kd, wideningCoeff_16kc},
};
constexpr TablePair kDynamic[kRateCodes] = {
    {dynamicCoeff_48kd, dynamicCoeff_48kc}, {dynamicCoeff_44kd, dynamicCoeff_44kc},
    {dynamicCoeff_32kd, dynamicCoeff_32kc}, {dynamicCoeff_24kd, dynamicCoeff_24kc},
    {dynamicCoeff_22kd, dynamicCoeff_22kc}, {dynamicCoeff_16kd, dynamicCoeff_16kc},
};

}  // namespace

constexpr TablePair kSurround[kRateCodes] = {
    {surroundCoeff_48kd, surroundCoeff_48kc}, {surroundCoeff_44kd, surroundCoeff_44kc},
    {surroundCoeff_32kd, surroundCoeff_32kc}, {surroundCoeff_24kd, surroundCoeff_24kc},
    {surroundCoeff_22kd, surroundCoeff_22kc}, {surroundCoeff_16kd, surroundCoeff_16kc},
};
constexpr TablePair kSpeakerWide[kRateCodes] = {
    {speakerWideCoeff_48k11, speakerWideCoeff_48k22},
    {speakerWideCoeff_44k11, speakerWideCoeff_44k22},
    {speakerWideCoeff_32k11, speakerWideCoeff_32k22},
    {speakerWideCoeff_24k11, speakerWideCoeff_24k22},
    {speakerWideCoeff_22k11, speakerWideCoeff_22k22},
    {speakerWideCoeff_16k11, speakerWideCoeff_16k22},
};

// Before any table was ever chosen there is nothing to copy; the arrays keep
// their contents.
void copy_taps_reversed(const sSoundModeParameter &rec, int16_t *taps_d, int16_t *taps_c) {
  if (rec.FilterCoeff_d == nullptr || rec.FilterCoeff_c == nullptr) return;
  const int taps = rec.firFiltLength;
  for (int i = 0; i < taps; ++i) {
    // Tables start at lag 0, but the kernels weight the newest pair with their last tap. With 44
    // taps, table entry 0 lands at index 43; entries 44 and up keep older values, which a 44-tap
    // kernel does not read.
    taps_d[i] = rec.FilterCoeff_d[taps - 1 - i];
    taps_c[i] = rec.FilterCoeff_c[taps - 1 - i];
  }
}

}  // namespace ondrava::sound3d

using namespace ondrava::sound3d;

extern "C" int initEnhancedSoundMode(int16_t samplingRate, int16_t processingSamples, int16_t mode,
                                     int16_t outpath, sSoundModeParameter *sound_ptr) {
  if (sound_ptr == nullptr) return -1;
  sound_ptr->mode = mode;
  sound_ptr->processingSamples = processingSamples;
  sound_ptr->samplingRate = samplingRate;

  // Only widening is redirected; modes 2 and 3 keep their own design and 44 taps on path 0.
  if (outpath == 0 && mode == 1) {
    sound_ptr->mode = 4;  // the loudspeaker output widens with the speaker design
    sound_ptr->firFiltLength = 64;
  } else if (mode == 4) {
    sound_ptr->firFiltLength = 64;
  } else {
    sound_ptr->firFiltLength = 44;
  }

  // A rejected code still leaves the new mode and length in place. Every table has at least 64
  // entries, so copying either length from an earlier selection stays in bounds.
  if (samplingRate >= 0 && samplingRate < kRateCodes) {
    const TablePair *family = kSpeakerWide;
    // Switches on the stored mode, not the argument, so a redirected widening gets the speaker
    // tables. Unknown modes get them too, but the dispatch never filters with them.
    switch (sound_ptr->mode) {
      case 1:
        family = kWidening;
        break;
      case 2:
        family = kDynamic;
        break;
      case 3:
        family = kSurround;
        break;
      default:
        break;
    }
    sound_ptr->FilterCoeff_d = family[samplingRate].d;
    sound_ptr->FilterCoeff_c = family[samplingRate].c;
  }

  // Needed even when the tables did not change, because the length may have.
  copy_taps_reversed(*sound_ptr, filter_d, filter_c);
  return 0;
}

extern "C" int execute_3D(int16_t *input, int16_t *output, sSoundModeParameter *sound_ptr) {
  if (sound_ptr == nullptr) return -1;
  // An unknown mode leaves the output untouched and still returns 0, as does a frame length the
  // kernel rejects.
  switch (sound_ptr->mode) {
    case 1:
      wideningMode(input, output, sound_ptr);
      break;
    case 2:
      dynamicMode(input, output, sound_ptr);
      break;
    case 3:
      surroundMode(input, output, sound_ptr);
      break;
    case 4:
      speakerWideMode(input, output, sound_ptr);
      break;
    default:
      break;
  }
  return 0;
}

extern "C" void wideningMode(int16_t *, int16_t *output, sSoundModeParameter *sound_ptr) {
  if (sound_ptr == nullptr) return;
  firFilteringFixed44tab(output, filter_d, filter_c, MidBuffer, sound_ptr->processingSamples);
}

extern "C" void dynamicMode(int16_t *, int16_t *output, sSoundModeParameter *sound_ptr) {
  if (sound_ptr == nullptr) return;
  firFilteringFixed44tab(output, filter_d, filter_c, MidBuffer, sound_ptr->processingSamples);
}

// The kernel applies the 1.25 gain before the taps: a difference of 1000 becomes 1250, and 30000
// saturates at 32767.
extern "C" void surroundMode(int16_t *, int16_t *output, sSoundModeParameter *sound_ptr) {
  if (sound_ptr == nullptr) return;
  firFiltering_Surround_Fixed(output, filter_d, filter_c, MidBuffer, sound_ptr->processingSamples);
}

// The longer filter keeps 126 history values ahead of the frame, against 86 in the other modes.
extern "C" void speakerWideMode(int16_t *, int16_t *output, sSoundModeParameter *sound_ptr) {
  if (sound_ptr == nullptr) return;
  firFilteringFixed64tab(output, filter_d, filter_c, MidBuffer, sound_ptr->processingSamples);
}
