// The 3D module's private storage, visible to its own sources and the tests.
#ifndef ONDRAVA_SOUND3D_STATE_H
#define ONDRAVA_SOUND3D_STATE_H

#include <cstdint>

#include "Ondrava3DSound_wide.h"
#include "crossfeed_fir.h"
#include "ondrava3dsound.h"
#include "ondravacomp.h"

namespace ondrava::sound3d {

inline constexpr int kFilterArrayLength = 128;
inline constexpr int kMidBufferLength = 8320;

// Set-up storage: the taps in reverse time order and the kernels' working buffer.
extern int16_t filter_d[kFilterArrayLength];
extern int16_t filter_c[kFilterArrayLength];
extern int16_t MidBuffer[kMidBufferLength];
// The cross-feed's fast forms' work memory for the stage's own kernels.
extern crossfeed::Scratch crossfeed_scratch;

// The module instances.
extern S3DMemStruct S3Dstr;
extern sSoundModeParameter Sound3Dstr;
extern CompMemStruct Compstr_3D;

// A coefficient table pair: the sum-channel and the difference-channel set.
struct TablePair {
  const int16_t *d;
  const int16_t *c;
};
// The surround and speaker-widening pairs by rate code 0..5 (48000, 44100,
// 32000, 24000, 22050, 16000 Hz), which the externalization's copy selects too.
extern const TablePair kSurround[6];
extern const TablePair kSpeakerWide[6];

// For the stage and its copies, each on its own control block and arrays:
// a setting that changes the filter design marks a set-up when it really
// changes, and the set-up copies the selected taps, reversed, into the
// arrays (nothing while no table was ever selected).
inline void store_marking(S3DMemStruct &block, int16_t &field, int16_t value) {
  if (field != value) block.S3DInitFlag = 1;
  field = value;
}
void copy_taps_reversed(const sSoundModeParameter &rec, int16_t *taps_d, int16_t *taps_c);

}  // namespace ondrava::sound3d

#endif  // ONDRAVA_SOUND3D_STATE_H
