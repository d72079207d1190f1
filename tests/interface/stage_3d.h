// The tables of a 3D stage's set-up, dispatch, mode routines and kernels, for
// the 3D sound family and the externalization's copy of the stage alike: each
// exports the same routines under names of its own, so one builder over a
// record of the exported function pointers gives both families their tables.
#pragma once

#include <ondrava/Ondrava3DSound_wide.h>

#include <vector>

#include "interface.h"

namespace iface {

using ModeRoutine = void (*)(int16_t *, int16_t *, sSoundModeParameter *);
using FirKernel = void (*)(int16_t *, int16_t *, int16_t *, int16_t *, int32_t);

// What a 3D stage exports, and under which names.
struct Stage3D {
  const char *suffix;  // of every name: "" or "_Ext"
  int (*set_up)(int16_t samplingRate, int16_t processingSamples, int16_t mode, int16_t outputType,
                sSoundModeParameter *sound_ptr);  // initEnhancedSoundMode
  int (*execute)(int16_t *input, int16_t *output, sSoundModeParameter *sound_ptr);  // execute_3D
  ModeRoutine widening, dynamic, surround, speaker_wide;
  FirKernel fir64, fir128, fir44, fir_surround;
};

// Modes whose set-up gives the dispatch a filter to run (the loudspeaker rule
// aside: widening there runs as speaker widening).
inline bool stage_filters(int mode) { return mode >= 1 && mode <= 4; }

// The set-up on a null record, on a zeroed one at rate codes it has no tables
// for and after a set-up whose tables it keeps; the dispatch and each mode
// routine over a record set up for their mode, with a null record and with
// every processingSamples of lengths(); each FIR kernel with taps and a
// working buffer of exactly the sizes its header gives, with each pointer
// null in turn and every length of lengths().
void add_stage_tables(const Stage3D &stage, std::vector<Table> &all);

}  // namespace iface
