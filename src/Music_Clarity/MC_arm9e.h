/* Music clarity kernels: the second-order section over a mono buffer, the
 * rectified mix of the analysis bands, and the two stereo mixes that add the
 * side signal (and in the full variant the generated high band).
 *
 * Scaling and overflow: the section keeps its two state words in Q30 (twice
 * the Q29 products of the Q14 coefficients with the Q15 samples); every
 * addition into them and the doubling to the output saturate, the two
 * products summed into one state word wrap at 32 bits. The mixes saturate
 * each sum to 16 bits. The side signal is S = sat_16(L - R) >> 2.
 *
 * Every routine returns 0, or 1 when it was given a null pointer or nothing
 * to process, in which case it changes nothing. */
#ifndef ONDRAVA_MC_ARM9E_H
#define ONDRAVA_MC_ARM9E_H

#include <stdint.h>

#include "MusicClarity.h"
#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* One section in transposed direct form over count mono samples, two per
 * step: count >> 1 steps, so an odd last sample is left alone; a count below
 * 2 processes nothing.
 *   in     I    count samples; may be out
 *   out    O    count samples
 *   coef   I    b0, b1, b2, a1, a2 in Q14
 *   state  I/O  the two state words, carried to the next call */
ONDRAVA_API int IIRFilter(const int16_t *in, int16_t *out, const int16_t *coef, int32_t *state,
                          int16_t count);

/* For i below pairs, in place:
 *   medium1[i] = |(medium1[i] >> 2) + (medium2[i] >> 1)|
 *   medium3[i] = |(medium3[i] >> 2) + (medium4[i] >> 1)| */
ONDRAVA_API int genHighBandSignal_subroutine_1(int16_t *medium1, const int16_t *medium2,
                                               int16_t *medium3, const int16_t *medium4,
                                               int16_t pairs);

/* For each of pairs interleaved pairs (L, R) of input, with the generated
 * high bands highL and highR (one value per pair):
 *   output L = sat_16(L + sat_16(highL[i] + S)), output R = sat_16(R + sat_16(highR[i] - S)).
 * input may be output. */
ONDRAVA_API int genHighBandSignal_subroutine_2(const int16_t *input, int16_t *output,
                                               const int16_t *highL, const int16_t *highR,
                                               int16_t pairs);

/* The light variant's mix over the inSamples values of pClarity (a multiple
 * of 4 up to 8192; otherwise it returns 1): output L = sat_16(L + S),
 * output R = sat_16(R - S). input may be output. */
ONDRAVA_API int musicClairityEft_fixed_subroutine(const int16_t *input, int16_t *output,
                                                  const stClarity_fixed *pClarity);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_MC_ARM9E_H */
