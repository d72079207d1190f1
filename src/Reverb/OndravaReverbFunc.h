/* Reverb network records and the routine that sets them up.
 *
 * The reverb is a feedback network of three channels. Each channel is a delay
 * line, a damping low-pass and an all-pass section; a 3x3 mixing matrix closes
 * the loop. The lines are circular buffers inside the module's two static
 * sample pools: a line runs from its first element (DLline, Alline) to its
 * last (top_dj, top_aj), and a position that moves past the last element
 * returns to the first. */
#ifndef ONDRAVAREVERBFUNC_H
#define ONDRAVAREVERBFUNC_H

#include <stdint.h>

#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* One network channel. */
typedef struct {
  int16_t *DLline; /* first element of the delay line */
  int16_t *DLpos;  /* slot read, then overwritten, at the next sample */
  int16_t *Alline; /* first element of the all-pass line */
  int16_t *Allpos; /* current position in the all-pass line */
  int16_t a;       /* damping low-pass gain: (a * v) >> 11 of a line value at 1/16 scale */
  int16_t b;       /* damping low-pass recursive coefficient, Q15 */
} sLatePara;

/* The whole network. Fields marked reserved are neither set nor read. */
typedef struct {
  int16_t d;                                  /* dry weight, Q13 (8192 = 1.0) */
  int16_t r;                                  /* wet weight, Q13 */
  int16_t lpf_b[2];                           /* reserved */
  int16_t lpf_a[2];                           /* reserved */
  sLatePara revb[4];                          /* channels 0..2; element 3 reserved */
  int16_t *top_d0, *top_d1, *top_d2, *top_d3; /* last element of each delay line; 3 reserved */
  int16_t *top_a0, *top_a1, *top_a2, *top_a3; /* last element of each all-pass line; 3 reserved */
  int16_t lpf_out[4]; /* latest damping low-pass output, all-pass input at the next sample */
  int16_t h_1[4];     /* damping low-pass feedback state */
  int16_t d_1[2];     /* cleared by the set-up, otherwise unused */
  int16_t t_1[2];     /* cleared by the set-up, otherwise unused */
} sRevbPara;

/* Lays the three delay lines and three all-pass lines of `mode` (0..6) at
 * sampling-rate code `FS` (0..5) out in the module's own pools, clears them
 * and the filter states, and loads the mode's gains and weights into *Para.
 * A null record or a mode or code outside those ranges changes nothing. */
ONDRAVA_API void Set_Late_Channel(sRevbPara *Para, int16_t mode, int16_t FS);

ONDRAVA_END_DECLS

#endif /* ONDRAVAREVERBFUNC_H */
