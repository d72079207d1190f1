/* Level-meter analysis of the spectrum view: a 256-point fixed-point FFT and
 * the band levels the display is drawn from.
 *
 * The FFT is a forward radix-2 transform, decimation in time over
 * bit-reversed input, with no window and no scaling between its eight
 * stages: the input is scaled down by 256 once, when it is loaded, which
 * leaves room for the growth of all eight stages. Each twiddle product is
 * truncated toward minus infinity to 16-bit precision. A transform of a
 * block of height 256 v at sample 0 and silence elsewhere gives v, with no
 * imaginary part, in every bin.
 *
 * The levels are coarse and logarithmic: the power of a band's bins is
 * summed with saturation, and each doubling of the sum above 2^10 adds
 * about 6 steps, up to 79. A full-scale sine lands in its band at 79; the
 * quietest band that shows anything holds a sum of 2^11 (level 5). */
#ifndef ONDRAVA_GLM_H
#define ONDRAVA_GLM_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* Transforms 256 samples in place: on return x[2k] and x[2k + 1] are the
 * real and imaginary parts of bin k, for k from 0 to 127. Returns 0, or -1
 * for a null x. */
ONDRAVA_API int FFT_DIT_BRI(int16_t *x);

/* Measures numBands band levels (0 to 79) of the 256 mono samples at pcm
 * and writes them to out. Band j sums the powers of bins bandOrder[j] to
 * bandOrder[j + 1] - 1. Returns 0, or -1 without writing anything when a
 * pointer is null or the band table does not start at bin 0, give each
 * band at least one bin and end at bin 128 at most (numBands + 1 entries,
 * so numBands is 1 to 128). */
ONDRAVA_API int exeGLM(const int16_t *pcm, int16_t *out, const int16_t *bandOrder, int numBands);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_GLM_H */
