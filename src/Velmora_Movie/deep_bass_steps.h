// One sample of each of the deep-bass path's recursive stages, shared by the
// exported kernels, which run one stage over a whole frame, and by the path
// itself, which runs all four stages sample by sample so that their
// recursions overlap.
#ifndef ONDRAVA_DEEP_BASS_STEPS_H
#define ONDRAVA_DEEP_BASS_STEPS_H

#include <cstdint>

#include "ondrava_fixed.h"

namespace ondrava::movie {

// Q15 product of a 16-bit value and a Q15 gain, rounded: (2 y g + 32768) >> 16.
inline int16_t q15_gain(int16_t y, int16_t gain) {
  return hi16(sat_dadd32(32768, mul_16x16(y, gain)));
}

// The low-pass of the pair's mono sum: transposed direct form, one tap, with
// its truncation error carried.
struct DeepLowPass {
  int16_t b, a;
  int32_t s, e;

  DeepLowPass(const int16_t *coeff, int32_t mem, int32_t err)
      : b(coeff[0]), a(coeff[2]), s(mem), e(err) {}

  int16_t step(int16_t l, int16_t r) {
    const int16_t m = narrow_16((l >> 1) + (r >> 1));
    const int32_t p = mul_16x16(m, b);
    const int32_t p2 = sat_add32(p, p);
    const int32_t t = sat_add32(wrap_add32(p2, s), e);
    const int16_t y = hi16(t);  // truncated
    e = wrap_sub32(t, wrap_shl32(y, 16));
    s = sat_dadd32(p2, mul_16x16(y, a));
    return y;
  }
};

// A coupled-form band-pass with error feedback on its second state.
struct DeepBandPass {
  int16_t g, c, sn;
  int16_t x1, x2, s1, s2;
  int32_t e;

  DeepBandPass(const int16_t *coeff, const int16_t *mem, int32_t err)
      : g(coeff[0]),
        c(coeff[1]),
        sn(coeff[2]),
        x1(mem[0]),
        x2(mem[1]),
        s1(mem[2]),
        s2(mem[3]),
        e(err) {}

  void store(int16_t *mem, int32_t *err) const {
    mem[0] = x1;
    mem[1] = x2;
    mem[2] = s1;
    mem[3] = s2;
    *err = e;
  }

  int16_t step(int16_t x) {
    int32_t acc = mul_16x16(g, x);
    acc = wrap_sub32(acc, mul_16x16(g, x2));
    acc = mac_16x16(acc, s1, c);
    acc = wrap_sub32(acc, mul_16x16(s2, sn));
    int32_t b = mul_16x16(s2, c);
    b = mac_16x16(b, s1, sn);
    b = wrap_sub32(b, e);
    s1 = hi16(sat_dadd32(32768, acc));
    s2 = hi16(sat_dadd32(32768, b));
    e = wrap_sub32(wrap_shl32(s2, 15), b);
    x2 = x1;
    x1 = x;
    return s2;
  }
};

// The harmonic generator with its envelope, times the path's Q15 gain.
struct Harmonics {
  int32_t env;
  int16_t gain;

  int16_t step(int16_t in1, int16_t in2) {
    constexpr int16_t kRise = 29256;      // the envelope keeps 0.893 of a rise...
    constexpr int16_t kFall = 32756;      // ...and 0.9996 of a fall
    constexpr int16_t kLinear = 23143;    // 1.4125 in Q14
    constexpr int16_t kEnvelope = 20626;  // 1.2589 in Q14
    const int32_t v = in1 + in2;
    const int16_t neg = lo16(-v);
    const int32_t mag = v < 0 ? -v : v;
    const int32_t d = mag - env;
    // Both candidates, then the choice: the sign of d follows the signal, and
    // a branch on it would often be mispredicted.
    const int32_t rise = mag - hi16(sat_dadd32(32768, mul_16x16(lo16(d), kRise)));
    const int32_t fall = mag + hi16(sat_dadd32(32768, mul_16x16(lo16(-d), kFall)));
    env = d > 0 ? rise : fall;
    const int16_t q = hi16(sat_dadd32(32768, mul_16x16(lo16(env), neg)));
    const int32_t h = wrap_sub32(mul_16x16(kLinear, neg), mul_16x16(kEnvelope, q)) >> 14;
    return q15_gain(lo16(h), gain);
  }
};

}  // namespace ondrava::movie

#endif  // ONDRAVA_DEEP_BASS_STEPS_H
