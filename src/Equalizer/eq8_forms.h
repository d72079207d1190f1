// The forms of the equalizer's biquad cascade, over the arguments
// biquad_cascade takes (1 to kBands sections, at least one pair), and the
// table through which it calls them. They give the same samples and leave the
// same histories; their work memory is on the stack.
#ifndef EQ8_FORMS_H
#define EQ8_FORMS_H

#include <cstddef>
#include <cstdint>

#include "eq8_arm9e.h"
#include "eq8_biquad.h"
#include "forms.h"
#include "forms_util.h"

namespace ondrava::eq {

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

struct Forms {
  const char *form;
  void (*biquad_cascade)(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                         sEqBuffer_fixed *hist, int stride, int sections);
};

extern forms::Kernels<Forms> kernels;

}  // namespace ondrava::eq

#endif  // EQ8_FORMS_H
