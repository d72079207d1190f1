/* Inner-loop kernels of the movie mode: the up/down-mix filters, the
 * deep-bass filters and harmonic generator, and the widening filters.
 *
 * Frames are interleaved stereo (left, right, ...); a frame length counts the
 * values of both channels. Kernels that keep state do so only in the buffers
 * the caller passes, which carry the filter from one call to the next.
 *
 * Every kernel processes nothing, and writes nothing, when a pointer is null,
 * a frame length is not a positive even number, a count of mono values is
 * not positive, or a filter's state would not fit the movie mode's own
 * buffer for it (the limits given with each). */
#ifndef ONDRAVAVLMV_ARM9E_H
#define ONDRAVAVLMV_ARM9E_H

#include <stdint.h>

#include "eq8_arm9e.h"
#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* ---- Up/down-mix ---- */

/* out[2k] = (L >> 1) + (R >> 1), out[2k+1] = (L >> 1) - (R >> 1) for each
 * pair (L, R) of `in`: the frame as (sum, difference) pairs. */
ONDRAVA_API void Add_SubOut(const int16_t *in, int16_t *out, int32_t len);

/* The front pair: 32-tap FIRs on the sum and on the difference values of the
 * (sum, difference) pairs `in`, recombined into interleaved left and right,
 * left = round(S + D), right = round(S - D) at 1/65536 (Q15 taps).
 *   sumCoeff, diffCoeff  32 taps each, reverse time order (entry 31 weights
 *                        the current pair)
 *   state                62 + len values: 31 history pairs, then the frame;
 *                        len at most 4096 */
ONDRAVA_API void firFilteringFixed32tab(const int16_t *in, int16_t *out, const int16_t *sumCoeff,
                                        const int16_t *diffCoeff, int16_t *state, int32_t len);

/* The centre: a 16-tap FIR on the sum values of the pairs `in` (reverse time
 * order taps), truncated at 1/65536, then scaled by the Q15 `gain` with
 * rounding; one output value per pair.
 *   state  15 + len / 2 values: 15 history values, then the frame's; len at
 *          most 4096 */
ONDRAVA_API void firFilteringFixed16tab(const int16_t *in, int16_t *out, const int16_t *coeff,
                                        int16_t *state, int32_t len, int16_t gain);

/* The surround: as the centre, on the difference values, truncated at
 * 1/32768, and delayed by D = delay >> 1 samples (delay not negative).
 *   state  15 + D + len / 2 values, at most 5568; len at most 4096 */
ONDRAVA_API void firFilteringFixed16tab_rear(const int16_t *in, int16_t *out, const int16_t *coeff,
                                             int16_t *state, int32_t len, int16_t gain,
                                             int16_t delay);

/* out = (front left + centre + surround, front right + centre - surround)
 * per pair, the first sum saturating to 16 bits before the second term. */
ONDRAVA_API void MergeOutput(int16_t *out, const int16_t *front, const int16_t *center,
                             const int16_t *rear, int32_t len);

/* ---- Deep bass ---- */

/* One-pole low-pass of the mono mix (L >> 1) + (R >> 1) of each pair, with
 * the truncation error carried to the next sample; one value per pair.
 *   coeff  {b, b, a}, Q15 (only coeff[0] and coeff[2] are read)
 *   mem    the 32-bit transposed-form state; err the carried error */
ONDRAVA_API void TransposedDirectFormIIOnetabFiltWithRoundingError(const int16_t *in, int16_t *out,
                                                                   const int16_t *coeff,
                                                                   int32_t *mem, int32_t *err,
                                                                   int32_t len);

/* A coupled-form (rotation) resonator over `len` mono values, driven by
 * g * (x[n] - x[n-2]); the output is the second state.
 *   coeff  {g, r cos t, r sin t}, Q15
 *   mem    x[n-1], x[n-2], first state, second state
 *   err    rounding error of the second state, fed back */
ONDRAVA_API void CoupledFormBandPassFiltWithRoundingError(const int16_t *in, int16_t *out,
                                                          const int16_t *coeff, int16_t *mem,
                                                          int32_t *err, int32_t len);

/* The bass signal: minus the sum of the two resonator outputs, times a gain
 * that falls as the sum's envelope *envPtr rises (which adds harmonics), then
 * times the Q15 `gain`. Sums and the envelope wrap to 16 bits where they
 * enter a product; nothing in between saturates. */
ONDRAVA_API void genHarmonicsSimpleMethod(int16_t *out, const int16_t *in1, const int16_t *in2,
                                          int32_t len, int16_t gain, int16_t *envPtr);

/* io = 0.8 * io + bass in both channels of each pair, saturated. */
ONDRAVA_API void AddBassHarmonics(int16_t *io, const int16_t *bass, int32_t len);

/* ---- Widening ---- */

/* The 3D stage's 64-tap sum/difference cross-feed kernel under the movie
 * mode's name: the same samples for the same arguments (frames of 2 to 8192
 * values; MidBuffer of 126 + len values, history first). */
ONDRAVA_API void firFilteringFixed64tab_VLMV(int16_t *frame, const int16_t *filter_d,
                                             const int16_t *filter_c, int16_t *MidBuffer,
                                             int32_t len);

/* The equalizer's biquad section under the movie mode's name: the same
 * samples and state as iir_fixed2 for the same arguments. */
ONDRAVA_API int iir_fixed2_VLMV(int16_t *buf, sEqBuffer_fixed *hist,
                                const sEqFilterCoefficients_fixed *coef, int band, int len);

/* One direct-form biquad over both channels, in place, truncating each
 * output and feeding the non-negative remainder forward.
 *   coeff  c0..c4, Q14: the weights of x[n], x[n-1], x[n-2], y[n-1], y[n-2]
 *   state  x[n-1], x[n-2], y[n-1], y[n-2] of the left channel, then the right
 *   err    left and right remainders */
ONDRAVA_API void Directform2ndOrderIIRStereoFrameProc_VLMV(int16_t *io, int32_t len,
                                                           const int16_t *coeff, int16_t *state,
                                                           int32_t *err);

ONDRAVA_END_DECLS

#endif /* ONDRAVAVLMV_ARM9E_H */
