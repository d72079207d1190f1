// Biquad section with first-order error feedback.
//
// Scaling and overflow: the five Q14 x Q15 products are summed in 32 bits with
// wrapping (no saturation); the sum is then doubled with saturation, and added
// doubled again, with saturation, to the carried error, which gives the Q31
// output before rounding. round_hi16 rounds it to 16 bits and saturates at
// 32767; the error kept for the next sample is the Q31 value less the rounded
// output, a plain 32-bit subtraction (up to 65535 after a saturated rounding).
#include "eq8_arm9e.h"

#include "eq8_biquad.h"
#include "eq8_forms.h"
#include "ondrava_fixed.h"

using namespace ondrava;

namespace ondrava::eq {

void biquad_channel(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed &coef,
                    sEqBuffer_fixed &h) {
  // The words are stored unsigned and read as signed Q14: the bits of a word
  // from 32768 up are a negative coefficient.
  const int16_t b0 = wrap_16(coef.b0);
  const int16_t b1 = wrap_16(coef.b1);
  const int16_t b2 = wrap_16(coef.b2);
  const int16_t a1 = wrap_16(coef.a1);
  const int16_t a2 = wrap_16(coef.a2);
  int16_t x1 = h.x[0], x2 = h.x[1], y1 = h.y_hi[0], y2 = h.y_hi[1];
  int32_t err_q31 = h.roundErr;
  for (int n = 0; n < pairs; ++n) {
    int16_t *p = buf + 2 * n;
    const int16_t s = *p;
    int32_t acc = mul_16x16(s, b0);
    acc = mac_16x16(acc, x1, b1);
    acc = mac_16x16(acc, x2, b2);
    acc = mac_16x16(acc, y1, a1);
    acc = mac_16x16(acc, y2, a2);
    acc = sat_add32(acc, acc);
    const int32_t t_q31 = sat_dadd32(err_q31, acc);
    const int16_t y = round_hi16(t_q31);
    err_q31 = wrap_sub32(t_q31, wrap_shl32(y, 16));
    *p = y;
    x2 = x1;
    x1 = s;
    y2 = y1;
    y1 = y;
  }
  h.x[0] = x1;
  h.x[1] = x2;
  h.y_hi[0] = y1;
  h.y_hi[1] = y2;
  h.roundErr = err_q31;
}

void biquad_cascade_portable(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                             sEqBuffer_fixed *hist, int stride, int sections) {
  for (int s = 0; s < sections; ++s) {
    biquad_channel(buf, pairs, coef[s], hist[s]);
    biquad_channel(buf + 1, pairs, coef[s], hist[stride + s]);
  }
}

void biquad_cascade(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                    sEqBuffer_fixed *hist, int stride, int sections) {
  eq::kernels->biquad_cascade(buf, pairs, coef, hist, stride, sections);
}

int biquad_stereo(int16_t *buf, sEqBuffer_fixed *hist, const sEqFilterCoefficients_fixed *coef,
                  int band, int len) {
  if (buf == nullptr || hist == nullptr || coef == nullptr || band < 0 || band >= kBands ||
      len < 2) {
    return 0;
  }
  biquad_cascade(buf, len >> 1, coef, hist + band, kBands, 1);
  return 0;
}

}  // namespace ondrava::eq

extern "C" int iir_fixed2(int16_t *buf, sEqBuffer_fixed *hist,
                          const sEqFilterCoefficients_fixed *coef, int band, int len) {
  return eq::biquad_stereo(buf, hist, coef, band, len);
}
