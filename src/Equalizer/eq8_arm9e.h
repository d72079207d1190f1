/* Biquad cascade kernel of the equalizer: the records of one section's
 * coefficients and per-channel history, the equalizer's eight-band state, and
 * the routine that runs one section over an interleaved stereo frame.
 *
 * A section computes, per channel,
 *   y[n] = (b0*x[n] + b1*x[n-1] + b2*x[n-2] + a1*y[n-1] + a2*y[n-2]) / 16384
 * with Q14 coefficients, and carries the part of each output lost to rounding
 * into the next output of the same channel (first-order error feedback). */
#ifndef ONDRAVA_EQ8_ARM9E_H
#define ONDRAVA_EQ8_ARM9E_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* One section's coefficients as raw 16-bit words, each read as signed Q14
 * (16384 = 1.0). a1 and a2 carry the sign with which the feedback is added:
 * for (B0 + B1 z^-1 + B2 z^-2) / (1 + A1 z^-1 + A2 z^-2), a1 = -16384*A1. */
typedef struct {
  uint16_t b0;
  uint16_t b1;
  uint16_t b2;
  uint16_t a1;
  uint16_t a2;
} sEqFilterCoefficients_fixed;

/* One section's history for one channel. */
typedef struct {
  int16_t x[2];     /* x[n-1], x[n-2]: previous inputs */
  int16_t y_hi[2];  /* y[n-1], y[n-2]: previous (rounded) outputs */
  int32_t roundErr; /* rounding error of the previous output, Q31 */
} sEqBuffer_fixed;

/* The equalizer's eight-band state. */
typedef struct {
  sEqBuffer_fixed psEQ8DataHistory_fixed[2][8];         /* [channel: 0 left, 1 right][band] */
  sEqFilterCoefficients_fixed pEQ8FilterCoeff_fixed[8]; /* coefficients per band */
} EQintStruct;

/* Runs one section in place over both channels of an interleaved frame.
 *   buf   I/O  frame of len values (len >> 1 sample pairs; an odd last value is untouched)
 *   hist  I/O  first element of a [2][8] history array; [0][band] is the left
 *              channel's history, [1][band] the right one's
 *   coef  I    the section's coefficients, the same for both channels
 *   band  I    history index, 0 to 7
 * Returns 0. A null pointer, a band outside 0 to 7 or a len below 2 touches nothing. */
ONDRAVA_API int iir_fixed2(int16_t *buf, sEqBuffer_fixed *hist,
                           const sEqFilterCoefficients_fixed *coef, int band, int len);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_EQ8_ARM9E_H */
