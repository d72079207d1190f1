/* Output compressor kernels: the peak-envelope follower with the gain-curve
 * lookup, and the smoothed gain applied to both channels.
 *
 * Both run over an interleaved stereo frame of `len` 16-bit values, one step
 * per whole sample pair: a length of zero or less processes nothing and an
 * odd length leaves its last value unread and untouched. */
#ifndef ONDRAVA_COMPX1_H
#define ONDRAVA_COMPX1_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* Follows the peak envelope over the frame and returns the target gain (Q27)
 * for the frame's largest envelope value, interpolated in the 64-entry Q11
 * curve slice `curve`.
 *   buf    I    frame, len values
 *   envPtr I/O  envelope carried between frames
 *   curve  I    64 entries
 *   attEnv, decEnv  Q15 envelope factors toward a larger / smaller peak */
ONDRAVA_API int searchPeakCompGain(const int16_t *buf, int16_t len, int16_t *envPtr,
                                   const int16_t *curve, int16_t attEnv, int16_t decEnv);

/* Moves the smoothed gain (*gainPtr, Q27) toward G once per sample pair and
 * applies it, scaled by the Q15 outScale, to both samples of the pair.
 *   buf     I/O  frame, len values, processed in place
 *   attGain, decGain  Q15 gain factors while G is above / at or below the gain
 * Returns 0. */
ONDRAVA_API int SimplifiedDRC_LinEnvBasedFrameByFrame2(int16_t *buf, int16_t len, int32_t G,
                                                       int16_t attGain, int16_t decGain,
                                                       int32_t *gainPtr, int16_t outScale);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_COMPX1_H */
