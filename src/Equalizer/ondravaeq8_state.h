// The equalizer's static state: one instance, in the library's own storage.
#ifndef ONDRAVAEQ8_STATE_H
#define ONDRAVAEQ8_STATE_H

#include <cstdint>

#include "eq8_arm9e.h"
#include "ondravacomp.h"
#include "ondravaeq8.h"

// The module's own copy of the settings; frames are processed from it alone.
extern EQMemStruct inEQMem;
// Coefficient records and filter histories of the eight bands.
extern EQintStruct stEQinternal;
// The module's output compressor.
extern CompMemStruct CompMem_EQ8;
// 1: coefficients to be selected before the next frame; 0: up to date;
// -1 after OndravaMp3EQInit; 0 at load.
extern int16_t ModifyFlag;

#endif  // ONDRAVAEQ8_STATE_H
