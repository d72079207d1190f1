// The externalization reverb copy's private storage, visible to the
// externalization's sources and the tests. Same names as the reverb's, in a
// namespace of their own: nothing here is shared with the reverb.
#ifndef REVERB_EXT_STATE_H
#define REVERB_EXT_STATE_H

#include <cstdint>

#include "OndravaReverbFunc.h"
#include "OndravaReverb_New.h"
#include "reverb_network.h"

namespace ondrava::reverb_ext {

// Longest frame the copy processes, in values of both channels.
inline constexpr int kMaxFrameValues = 8192;

extern OndravaREVERBMemStruct OndravaREVERBMemStr;
extern OndravaREVERBMemStruct *OndravaREVERBMem;  // null until OndravaREVERBInit_Ext
extern sRevbPara ReverbPara;
extern int16_t Delay_Buffer[reverb::kDelayBufferSize];
extern int16_t ADelay_Buffer[reverb::kADelayBufferSize];
extern int16_t reverb_init_flag;      // 1: set the network up before the next frame
extern reverb::Scratch late_scratch;  // the kernel's work memory for this copy

// True when OndravaREVERB_Exe_Ext would refuse its frame as configured now.
bool frame_refused();

}  // namespace ondrava::reverb_ext

#endif  // REVERB_EXT_STATE_H
