/* Sound-mode set-up and per-frame dispatch of the externalization's 3D-stage
 * copy. The set-up record is the 3D sound stage's sSoundModeParameter; the
 * filter arrays and the working buffer are this copy's own.
 *
 * The set-up turns a sampling-rate code, a requested mode and an output path
 * into an effective mode, a filter length and a pair of coefficient tables,
 * and copies the taps, reversed, into the copy's filter arrays. On the
 * loudspeaker output (path 0) a requested mode 1 becomes mode 4.
 *
 * Effective modes: 1 the chain's widening pair and 2 the newwide_ext pair,
 * both one design at every rate; 3 the surround pair of the rate (44 taps,
 * difference scaled by 1.25); 4 the speaker-widening pair. All but surround
 * run 64 taps. Other modes filter nothing. */
#ifndef ONDRAVA3DSOUND_EXT_WIDE_H
#define ONDRAVA3DSOUND_EXT_WIDE_H

#include <stdint.h>

#include "Ondrava3DSound_wide.h"
#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* Fills *sound_ptr and the copy's filter arrays. A rate code outside 0..5
 * keeps the tables selected before; if none was ever selected the filter
 * arrays keep their contents (zero at load, so the filtered modes are
 * silent). Returns 0, or -1 for a null record.
 * The taps are copied through the record's table pointers, which the set-up
 * cannot check: a record the host owns must start zeroed (static storage, or
 * = {0}), or have had a set-up with a rate code 0..5, before a set-up with
 * any other code. */
ONDRAVA_API int initEnhancedSoundMode_Ext(int16_t samplingRate, int16_t processingSamples,
                                          int16_t mode, int16_t outpath,
                                          sSoundModeParameter *sound_ptr);

/* Runs the effective mode's filter in place over `output`, which holds
 * sound_ptr->processingSamples values; `input` is not read. Modes 1, 2 and 4
 * run the 64-tap kernel, mode 3 the surround kernel. Returns 0, or -1 for a
 * null record. */
ONDRAVA_API int execute_3D_Ext(int16_t *input, int16_t *output, sSoundModeParameter *sound_ptr);

/* The mode routines: each runs its kernel with the copy's filter arrays and
 * working buffer over sound_ptr->processingSamples values at `output`.
 * wideningMode_Ext and dynamicMode_Ext run the 44-tap kernel; the dispatch
 * never calls them. */
ONDRAVA_API void wideningMode_Ext(int16_t *input, int16_t *output, sSoundModeParameter *sound_ptr);
ONDRAVA_API void dynamicMode_Ext(int16_t *input, int16_t *output, sSoundModeParameter *sound_ptr);
ONDRAVA_API void surroundMode_Ext(int16_t *input, int16_t *output, sSoundModeParameter *sound_ptr);
ONDRAVA_API void speakerWideMode_Ext(int16_t *input, int16_t *output,
                                     sSoundModeParameter *sound_ptr);

ONDRAVA_END_DECLS

#endif /* ONDRAVA3DSOUND_EXT_WIDE_H */
