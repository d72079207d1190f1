// One sample of the music clarity's filter section and of its mixes, shared
// by the exported kernels, which run one section over a whole buffer, and by
// the variants, which run every section of a frame sample by sample so that
// their recursions overlap.
#ifndef ONDRAVA_CLARITY_STEPS_H
#define ONDRAVA_CLARITY_STEPS_H

#include <cstdint>

#include "ondrava_fixed.h"

namespace ondrava::clarity {

// One section in transposed direct form with its two state words.
struct Section {
  int16_t b0, b1, b2, a1, a2;
  int32_t s0, s1;

  // One sample through the transposed direct form; the output is the
  // doubled, rounded Q30 accumulator's high half.
  int16_t step(int16_t x) {
    int32_t t = sat_dadd32(s0, mul_16x16(x, b0));
    t = sat_add32(t, 16384);
    const int16_t y = hi16(sat_add32(t, t));
    s0 = sat_dadd32(s1, mac_16x16(mul_16x16(y, a1), x, b1));
    const int32_t v = mac_16x16(mul_16x16(y, a2), x, b2);
    s1 = sat_add32(v, v);
    return y;
  }
};

// The side signal's quarter: sat_16(L - R) >> 2.
inline int16_t quarter_side(int16_t left, int16_t right) {
  return narrow_16(sat_16(left - right) >> 2);
}

// The two analysis bands mixed and full-wave rectified.
inline int16_t rectified_mix(int16_t lower, int16_t upper) {
  const int32_t m = (lower >> 2) + (upper >> 1);  // |m| <= 24576
  return narrow_16(m < 0 ? -m : m);
}

}  // namespace ondrava::clarity

#endif  // ONDRAVA_CLARITY_STEPS_H
