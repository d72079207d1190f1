/* Sound-mode set-up and per-frame dispatch of the 3D sound stage.
 *
 * The set-up turns a sampling-rate code, a requested mode and an output path
 * into an effective mode, a filter length and a pair of coefficient tables,
 * and copies the taps, reversed, into the module's filter arrays. The dispatch
 * runs the effective mode's cross-feed kernel in place over one frame, with
 * the module's working buffer carrying the history.
 *
 * Modes: 1 widening (44 taps), 2 dynamic (44), 3 surround (44, difference
 * scaled by 1.25), 4 speaker widening (64). On the loudspeaker output (path 0)
 * a requested widening runs speaker widening. Other modes filter nothing. */
#ifndef ONDRAVA3DSOUND_WIDE_H
#define ONDRAVA3DSOUND_WIDE_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* The set-up's record. */
typedef struct {
  int16_t samplingRate;         /* code given to the last set-up */
  int16_t processingSamples;    /* frame length given to the last set-up, both channels */
  int16_t mode;                 /* effective mode after the output-path rule */
  int16_t firFiltLength;        /* taps copied into the filter arrays: 44 or 64 */
  const int16_t *FilterCoeff_d; /* selected sum-channel table, time order; null until chosen */
  const int16_t *FilterCoeff_c; /* selected difference-channel table, likewise */
} sSoundModeParameter;

/* Fills *sound_ptr and the module's filter arrays. A rate code outside 0..5
 * keeps the tables selected before; if none was ever selected the filter
 * arrays keep their contents (zero at load, so the filtered modes are
 * silent). Returns 0, or -1 for a null record.
 * The taps are copied through the record's table pointers, which the set-up
 * cannot check: a record the host owns must start zeroed (static storage, or
 * = {0}), or have had a set-up with a rate code 0..5, before a set-up with
 * any other code. */
ONDRAVA_API int initEnhancedSoundMode(int16_t samplingRate, int16_t processingSamples, int16_t mode,
                                      int16_t outpath, sSoundModeParameter *sound_ptr);

/* Runs the effective mode's filter in place over `output`, which holds
 * sound_ptr->processingSamples values; `input` is not read. Returns 0, or -1
 * for a null record. */
ONDRAVA_API int execute_3D(int16_t *input, int16_t *output, sSoundModeParameter *sound_ptr);

/* The mode routines: each runs its kernel with the module's filter arrays and
 * working buffer over sound_ptr->processingSamples values at `output`. */
ONDRAVA_API void wideningMode(int16_t *input, int16_t *output, sSoundModeParameter *sound_ptr);
ONDRAVA_API void dynamicMode(int16_t *input, int16_t *output, sSoundModeParameter *sound_ptr);
ONDRAVA_API void surroundMode(int16_t *input, int16_t *output, sSoundModeParameter *sound_ptr);
ONDRAVA_API void speakerWideMode(int16_t *input, int16_t *output, sSoundModeParameter *sound_ptr);

ONDRAVA_END_DECLS

#endif /* ONDRAVA3DSOUND_WIDE_H */
