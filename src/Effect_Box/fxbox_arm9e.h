/* Effect-box kernels: the modulated delay line of the flanger, the chorus and
 * the vibrato, the tremolo's gain modulation and the wah-wah's band-pass.
 *
 * Every kernel works on interleaved stereo frames counted in sample pairs and
 * may run in place (input and output the same buffer). A null pointer or a
 * length below 1 makes a kernel return without touching anything. */
#ifndef ONDRAVA_FXBOX_ARM9E_H
#define ONDRAVA_FXBOX_ARM9E_H

#include <stdint.h>

#include "eq8_arm9e.h"
#include "ondrava_export.h"

ONDRAVA_BEGIN_DECLS

/* One channel's band-pass history: the equalizer section's layout.
 *   x[0], x[1]        previous inputs x[n-1], x[n-2]
 *   y_hi[0], y_hi[1]  previous band-pass outputs y[n-1], y[n-2]
 *   roundErr          truncation error carried into the next output */
typedef sEqBuffer_fixed sIIR_3tab_Buffer_fixed;

/* Modulated delay, one per effect.
 *   in, out   I, O   len pairs (2 * len values)
 *   mod, slop, n     LFO accumulator, step and counter, updated
 *   pos              write position in the delay line, in pairs, updated
 *   dly       I/O    the effect's delay line: 512 pairs (flanger), 2048
 *                    (chorus) or at least 266 (vibrato)
 * A write position outside the line starts the line over at pair 0. */
ONDRAVA_API void lin_flange_asm(const int16_t *in, int16_t *out, int len, int32_t *mod,
                                int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly);
ONDRAVA_API void lin_chorus_asm(const int16_t *in, int16_t *out, int len, int32_t *mod,
                                int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly);
ONDRAVA_API void lin_vibrato_asm(const int16_t *in, int16_t *out, int len, int32_t *mod,
                                 int32_t *slop, int32_t *n, int16_t *pos, int16_t *dly);

/* Tremolo over len pairs: both channels times the LFO gain (mod >> 1) / 16384. */
ONDRAVA_API void lin_tremolo_asm(const int16_t *in, int16_t *out, int len, int32_t *mod,
                                 int32_t *slop, int16_t *n);

/* Wah-wah band-pass over one channel: in and out point at the channel's first
 * sample and advance by one pair per sample; len samples. coeff holds b0, b1,
 * b2, a1, a2 in Q14, added as in the equalizer's section. The output is twice
 * the band-pass plus 0.7 of the dry sample. Returns 0. */
ONDRAVA_API int iir_whawha(const int16_t *in, sIIR_3tab_Buffer_fixed *hist, const int16_t *coeff,
                           int len, int16_t *out);

ONDRAVA_END_DECLS

#endif /* ONDRAVA_FXBOX_ARM9E_H */
