// The 3D module's private storage, visible to its own sources and the tests.
#ifndef ONDRAVA_SOUND3D_STATE_H
#define ONDRAVA_SOUND3D_STATE_H

#include <cstdint>

#include "Ondrava3DSound_wide.h"
#include "ondrava3dsound.h"
#include "ondravacomp.h"

namespace ondrava::sound3d {

inline constexpr int kFilterArrayLength = 128;
inline constexpr int kMidBufferLength = 8320;

// Set-up storage: the taps in reverse time order and the kernels' working buffer.
extern int16_t filter_d[kFilterArrayLength];
extern int16_t filter_c[kFilterArrayLength];
extern int16_t MidBuffer[kMidBufferLength];

// The module instances.
extern S3DMemStruct S3Dstr;
extern sSoundModeParameter Sound3Dstr;
extern CompMemStruct Compstr_3D;

}  // namespace ondrava::sound3d

#endif  // ONDRAVA_SOUND3D_STATE_H
