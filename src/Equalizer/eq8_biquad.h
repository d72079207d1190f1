// The biquad section shared by the equalizer's exported kernel and by every
// later copy of it that keeps its own state (each copy is a thin wrapper), and
// the cascade of sections that the equalizer runs per frame.
#ifndef EQ8_BIQUAD_H
#define EQ8_BIQUAD_H

#include <cstdint>

#include "eq8_arm9e.h"

namespace ondrava::eq {

inline constexpr int kBands = 8;

// Runs the section `coef` over `pairs` samples of one channel, buf[0],
// buf[2], ..., buf[2 * (pairs - 1)], in place, with the history `h`.
void biquad_channel(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed &coef,
                    sEqBuffer_fixed &h);

// Runs `sections` sections (1 to kBands) one after the other over both
// channels of `pairs` pairs, in place: section s has the coefficients coef[s],
// the left history hist[s] and the right history hist[stride + s], through
// the equalizer's table of forms (eq8_forms.h). The cascade's fast forms write
// only the frame and the histories, so the equalizer and the movie mode run
// them at once.
void biquad_cascade(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                    sEqBuffer_fixed *hist, int stride, int sections);

// The whole of iir_fixed2 over a [2][kBands] history array.
int biquad_stereo(int16_t *buf, sEqBuffer_fixed *hist, const sEqFilterCoefficients_fixed *coef,
                  int band, int len);

}  // namespace ondrava::eq

#endif  // EQ8_BIQUAD_H
