/* Tremolo: both channels times a gain that follows a triangle between 1.050
 * and 0.368 with a period of 4470 pairs (9.87 Hz at 44100 Hz), falling first.
 * Frames count sample pairs: a frame of n pairs reads and writes 2n
 * interleaved values. The LFO state is one instance in the library. */
#ifndef ONDRAVA_TREMOLO_H
#define ONDRAVA_TREMOLO_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* Starts the LFO at its top. Returns 0. Until it first runs, the tremolo
 * starts from the same state. */
ONDRAVA_API int init_tremolo(void);
/* Processes frameLength pairs from inpcm into outpcm (which may be inpcm).
 * Returns 0, or -1 without touching anything when a buffer is null or
 * frameLength is 0 or less. */
ONDRAVA_API int exe_lin_tremolo(const int16_t *inpcm, int16_t *outpcm, int16_t frameLength);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_TREMOLO_H */
