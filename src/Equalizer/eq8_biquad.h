// The biquad section shared by the equalizer's exported kernel and by every
// later copy of it that keeps its own state (each copy is a thin wrapper), and
// the cascade of sections that the equalizer runs per frame.
#ifndef EQ8_BIQUAD_H
#define EQ8_BIQUAD_H

#include <cstddef>
#include <cstdint>

#include "eq8_arm9e.h"
#include "forms_util.h"

namespace ondrava::eq {

inline constexpr int kBands = 8;

// Runs the section `coef` over `pairs` samples of one channel, buf[0],
// buf[2], ..., buf[2 * (pairs - 1)], in place, with the history `h`.
void biquad_channel(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed &coef,
                    sEqBuffer_fixed &h);

// Runs `sections` sections (1 to kBands) one after the other over both
// channels of `pairs` pairs, in place: section s has the coefficients coef[s],
// the left history hist[s] and the right history hist[stride + s]. Through the
// kernel table; the forms below give the same samples and histories.
void biquad_cascade(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                    sEqBuffer_fixed *hist, int stride, int sections);
void biquad_cascade_portable(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                             sEqBuffer_fixed *hist, int stride, int sections);
void biquad_cascade_avx2(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                         sEqBuffer_fixed *hist, int stride, int sections);
void biquad_cascade_neon(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                         sEqBuffer_fixed *hist, int stride, int sections);

// True when the frame, the sections' histories and their coefficients share
// no byte: the fast forms, which run every section at once, need that (and
// run the portable form otherwise).
inline bool cascade_apart(const int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                          const sEqBuffer_fixed *hist, int stride, int sections) {
  using forms::disjoint;
  const size_t frame = sizeof *buf * 2 * static_cast<size_t>(pairs);
  const size_t histories = sizeof *hist * static_cast<size_t>(sections);
  const size_t coefficients = sizeof *coef * static_cast<size_t>(sections);
  return disjoint(buf, frame, hist, histories) && disjoint(buf, frame, hist + stride, histories) &&
         disjoint(buf, frame, coef, coefficients) &&
         disjoint(hist, histories, hist + stride, histories) &&
         disjoint(coef, coefficients, hist, histories) &&
         disjoint(coef, coefficients, hist + stride, histories);
}

// The whole of iir_fixed2 over a [2][kBands] history array.
int biquad_stereo(int16_t *buf, sEqBuffer_fixed *hist, const sEqFilterCoefficients_fixed *coef,
                  int band, int len);

}  // namespace ondrava::eq

#endif  // EQ8_BIQUAD_H
