// One step of each of the compressor's two passes, shared by every form of
// the kernels: the fast forms vectorise what lies around these steps and run
// the steps themselves where the recursion leaves nothing to vectorise.
#ifndef COMPX1_STEP_H
#define COMPX1_STEP_H

#include <cstdint>

#include "ondrava_fixed.h"

namespace ondrava::comp {

// The larger magnitude of a sample pair, in 32 bits (|-32768| = 32768).
constexpr int32_t pair_magnitude(int16_t l, int16_t r) {
  const int32_t ml = l < 0 ? -static_cast<int32_t>(l) : l;
  const int32_t mr = r < 0 ? -static_cast<int32_t>(r) : r;
  return ml > mr ? ml : mr;
}

// The envelope after a pair of magnitude m: it moves by the Q15 fraction of the
// difference, rounded. The low half of the difference enters as a signed
// value: a rise of exactly 32768 reads as -32768 and moves the envelope down.
constexpr int32_t envelope_step(int32_t e, int32_t m, int16_t att, int16_t dec) {
  const int32_t d = wrap_sub32(m, e);
  const int16_t f = d > 0 ? att : dec;
  const int32_t p = mul_16x16(f, lo16(d));
  return wrap_add32(e, round_hi16(sat_add32(p, p)));
}

// The smoothed gain (Q27) after one pair toward the target: the high half of
// the difference scaled by f / 32768 exactly, the low half, as a signed value,
// with twice that weight.
constexpr int32_t gain_step(int32_t l, int32_t target, int16_t att, int16_t dec) {
  const int32_t d = wrap_sub32(target, l);
  const int16_t f = d > 0 ? att : dec;
  const int32_t h = mul_16x16(hi16(d), f);
  const int32_t u = sat_add32(h, h);
  const int32_t v = mul_16x16(lo16(d), f) >> 15;
  return wrap_add32(wrap_add32(l, u), wrap_add32(v, v));
}

// The Q11 gain applied to a pair: the smoothed gain's high half times the
// output scale, rounded to 16 bits.
constexpr int16_t applied_gain(int32_t l, int16_t out_scale) {
  const int32_t w = mul_16x16(hi16(l), out_scale);
  return round_hi16(sat_add32(w, w));
}

// A sample times the Q11 gain, doubled five times with saturation at each step
// and rounded to 16 bits. A doubling that saturates leaves every later one
// saturated, so the five are one clamp of 32 p, and rounding its high half is
// (p + 1024) >> 11 clamped to 16 bits: the form written here, which has no
// chain of saturations and vectorises.
constexpr int16_t gained_sample(int16_t s, int16_t gq) {
  return sat_16((mul_16x16(s, gq) + 1024) >> 11);
}

}  // namespace ondrava::comp

#endif  // COMPX1_STEP_H
