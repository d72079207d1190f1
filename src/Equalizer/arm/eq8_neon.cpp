#include "eq8_biquad.h"
namespace ondrava::eq {
void biquad_cascade_neon(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                         sEqBuffer_fixed *hist, int stride, int sections) {
  biquad_cascade_portable(buf, pairs, coef, hist, stride, sections);
}
}  // namespace ondrava::eq
