// The externalization 3D-stage copy's private storage, visible to the
// externalization's sources and the tests. Same names as the 3D sound
// stage's, in a namespace of their own: nothing here is shared with it.
#ifndef SOUND3D_EXT_STATE_H
#define SOUND3D_EXT_STATE_H

#include <cstdint>

#include "Ondrava3DSound_wide.h"
#include "ondrava3dsound.h"
#include "sound3d_state.h"

namespace ondrava::sound3d_ext {

using sound3d::kFilterArrayLength;
using sound3d::kMidBufferLength;

// Set-up storage: the taps in reverse time order and the kernels' working buffer.
extern int16_t filter_d[kFilterArrayLength];
extern int16_t filter_c[kFilterArrayLength];
extern int16_t MidBuffer[kMidBufferLength];
// The cross-feed's fast forms' work memory for the copy's kernels.
extern crossfeed::Scratch crossfeed_scratch;

// The copy's instances.
extern S3DMemStruct S3Dstr;
extern sSoundModeParameter Sound3Dstr;

// The effective mode's filters run for the effective modes 1 to 4.
constexpr bool filters(int16_t effective_mode) {
  return effective_mode >= 1 && effective_mode <= 4;
}

// True when Ondrava3DExe_Ext would refuse its frame as configured now (the
// effective mode is the one the pending set-up, if any, will choose).
bool frame_refused();

}  // namespace ondrava::sound3d_ext

#endif  // SOUND3D_EXT_STATE_H
