// The NEON pieces of the FIR pairs over interleaved (a, b) words: the
// cross-feed filters (sum and difference) and the movie mode's front filters.
// Included by the arm forms only.
//
// A chunk's window of stored pairs is split into its a and its b values; eight
// outputs then advance together, tap by tap, with widening multiply-adds into
// 32-bit lanes, which wrap exactly as the scalar sums do in any order.
#ifndef ONDRAVA_ARM_FIR_NEON_H
#define ONDRAVA_ARM_FIR_NEON_H

#include <arm_neon.h>

#include <cstdint>

namespace ondrava::forms::neon {

// Stored pairs 0 .. window - 1 into a[] and b[]; zeros from window up to end.
inline void split_pairs(const int16_t *stored, int window, int end, int16_t *a, int16_t *b) {
  int k = 0;
  for (; k + 8 <= window; k += 8) {
    const int16x8x2_t p = vld2q_s16(stored + 2 * k);
    vst1q_s16(a + k, p.val[0]);
    vst1q_s16(b + k, p.val[1]);
  }
  for (; k < window; ++k) {
    a[k] = stored[2 * k];
    b[k] = stored[2 * k + 1];
  }
  for (; k < end; ++k) a[k] = b[k] = 0;
}

// The accumulators of outputs q .. q + 7: a_lo and a_hi the sums over j of
// a[q + p + j] * taps_a[j] for p = 0 .. 3 and 4 .. 7, likewise b.
struct EightSums {
  int32x4_t a_lo, a_hi, b_lo, b_hi;
};

template <int kTaps>
inline EightSums eight_sums(const int16_t *a, const int16_t *b, const int16_t *taps_a,
                            const int16_t *taps_b, int q) {
  EightSums s{vdupq_n_s32(0), vdupq_n_s32(0), vdupq_n_s32(0), vdupq_n_s32(0)};
  for (int j = 0; j < kTaps; ++j) {
    const int16x8_t x = vld1q_s16(a + q + j);
    const int16x8_t y = vld1q_s16(b + q + j);
    s.a_lo = vmlal_n_s16(s.a_lo, vget_low_s16(x), taps_a[j]);
    s.a_hi = vmlal_high_n_s16(s.a_hi, x, taps_a[j]);
    s.b_lo = vmlal_n_s16(s.b_lo, vget_low_s16(y), taps_b[j]);
    s.b_hi = vmlal_high_n_s16(s.b_hi, y, taps_b[j]);
  }
  return s;
}

}  // namespace ondrava::forms::neon

#endif  // ONDRAVA_ARM_FIR_NEON_H
