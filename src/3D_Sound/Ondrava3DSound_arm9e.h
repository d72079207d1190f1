/* Cross-feed FIR kernels of the 3D sound stage.
 *
 * Each kernel filters one interleaved stereo frame in place through a pair of
 * FIR filters: one on the sum of the channels (mid), one on their difference
 * (side), recombined into left = mid + side and right = mid - side. The
 * members differ only in their tap count T and, for the surround kernel, a
 * gain of 1.25 on the difference before filtering.
 *
 * Arguments, the same for every member:
 *   frame     I/O  interleaved stereo, len values, processed in place
 *   filter_d  I    T sum-channel taps, Q14, reverse time order (entry T-1
 *                  weights the newest pair)
 *   filter_c  I    T difference-channel taps, Q14, likewise
 *   MidBuffer I/O  working buffer of 2*(T-1) + len values: the sum and
 *                  difference values of the last T-1 pairs (oldest first),
 *                  then room for the frame's own; the history carries the
 *                  filter from one call to the next
 *   len       I    values in the frame, both channels counted
 *
 * Scaling and overflow: the sum and difference are stored as their low 16
 * bits (the 3D module halves its input first, so they cannot wrap there); the
 * surround gain saturates to 16 bits. The tap accumulators wrap at 32 bits;
 * each is doubled twice with saturation and rounded to Q15, which limits it to
 * half of full scale, and left and right saturate to 16 bits.
 *
 * A length that is not positive, odd, or above 8192 values, or a null
 * pointer, processes nothing and leaves the frame and the working buffer
 * untouched. */
#ifndef ONDRAVA3DSOUND_ARM9E_H
#define ONDRAVA3DSOUND_ARM9E_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* 64 taps; working buffer 126 + len values. */
ONDRAVA_API void firFilteringFixed64tab(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                        int16_t *MidBuffer, int32_t len);
/* 128 taps; working buffer 254 + len values. */
ONDRAVA_API void firFilteringFixed128tab(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                         int16_t *MidBuffer, int32_t len);
/* 44 taps; working buffer 86 + len values. */
ONDRAVA_API void firFilteringFixed44tab(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                        int16_t *MidBuffer, int32_t len);
/* 44 taps with the difference scaled by 1.25; working buffer 86 + len values. */
ONDRAVA_API void firFiltering_Surround_Fixed(int16_t *frame, int16_t *filter_d, int16_t *filter_c,
                                             int16_t *MidBuffer, int32_t len);

ONDRAVA_END_DECLS

#endif /* ONDRAVA3DSOUND_ARM9E_H */
