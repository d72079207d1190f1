// Up/down-mix FIR kernels, NEON form.
//
// The front pair splits its window into sum and difference values and
// advances eight outputs together, tap by tap, with widening multiply-adds
// into 32-bit lanes; the 16-tap filters do the same over their one signal.
// The sums wrap as the scalar ones do; the roundings and saturations are the
// scalar steps, with NEON's saturating additions, on four lanes.
#include <arm_neon.h>

#include <cstring>

#include "arm/fir_neon.h"
#include "forms_util.h"
#include "movie_forms.h"
#include "movie_limits.h"

namespace ondrava::movie {
namespace {

constexpr int kChunk = 256;
constexpr int kBlock = 8;
constexpr int kWindow = kChunk + kBlock + kFrontTaps;

// Work memory, the movie mode's own: no other module runs these filters.
alignas(16) int16_t sums[kWindow];
alignas(16) int16_t diffs[kWindow];
alignas(16) int16_t mono_values[kWindow];

// round_hi16 of four 32-bit lanes: hi16(sat_add32(a, 32768)).
inline int16x4_t round_hi(int32x4_t a) {
  return vmovn_s32(vshrq_n_s32(vqaddq_s32(a, vdupq_n_s32(32768)), 16));
}

// Outputs of the front pair for four pairs.
inline int16x4x2_t front_pairs(int32x4_t s, int32x4_t d) {
  int16x4x2_t o;
  o.val[0] = round_hi(vqaddq_s32(s, d));
  o.val[1] = round_hi(vqsubq_s32(s, d));
  return o;
}

// lo16(acc >> shift) times the gain, rounded: hi16(sat_dadd32(32768, y g)).
inline int16x4_t mono_outputs(int32x4_t acc, int shift, int16_t gain) {
  const int16x4_t y = vmovn_s32(vshlq_s32(acc, vdupq_n_s32(-shift)));
  const int32x4_t p = vmull_n_s16(y, gain);
  return vshrn_n_s32(vqaddq_s32(vdupq_n_s32(32768), vqaddq_s32(p, p)), 16);
}

}  // namespace

void front_fir_neon(const int16_t *in, int16_t *out, const int16_t *sum_taps,
                    const int16_t *diff_taps, int16_t *state, int32_t len) {
  constexpr int32_t kHistory = 2 * (kFrontTaps - 1);
  const size_t frame = sizeof *in * static_cast<size_t>(len);
  if (!front_apart(in, out, sum_taps, diff_taps, state, len)) {
    front_fir_portable(in, out, sum_taps, diff_taps, state, len);
    return;
  }
  std::memcpy(state + kHistory, in, frame);
  const int32_t pairs = len / 2;
  for (int32_t c = 0; c < pairs; c += kChunk) {
    const int n = pairs - c < kChunk ? static_cast<int>(pairs - c) : kChunk;
    // Outputs c .. c + n - 1 read stored pairs c .. c + n + 30.
    const int window = n + kFrontTaps - 1;
    const int end = (n + kBlock - 1) / kBlock * kBlock + kFrontTaps;
    forms::neon::split_pairs(state + 2 * c, window, end, sums, diffs);
    for (int q = 0; q < n; q += kBlock) {
      const forms::neon::EightSums s =
          forms::neon::eight_sums<kFrontTaps>(sums, diffs, sum_taps, diff_taps, q);
      int16_t result[2 * kBlock];
      vst2_s16(result, front_pairs(s.a_lo, s.b_lo));
      vst2_s16(result + kBlock, front_pairs(s.a_hi, s.b_hi));
      const int m = n - q < kBlock ? n - q : kBlock;
      std::memcpy(out + 2 * (c + q), result, sizeof *result * 2 * static_cast<size_t>(m));
    }
  }
  std::memmove(state, state + len, sizeof *state * kHistory);
}

void mono_fir16_neon(const int16_t *in, int16_t *out, const int16_t *taps, int16_t *state,
                     int32_t pairs, int32_t history, int shift, int16_t gain) {
  if (!mono_apart(in, out, taps, state, pairs, history)) {
    mono_fir16_portable(in, out, taps, state, pairs, history, shift, gain);
    return;
  }
  for (int32_t k = 0; k < pairs; ++k) state[history + k] = in[2 * k];
  // Output k reads state[k .. k + 15].
  for (int32_t c = 0; c < pairs; c += kChunk) {
    const int n = pairs - c < kChunk ? static_cast<int>(pairs - c) : kChunk;
    const size_t have = static_cast<size_t>(n + kCentreTaps - 1);
    std::memcpy(mono_values, state + c, sizeof *state * have);
    std::memset(mono_values + have, 0, sizeof mono_values - sizeof *state * have);
    for (int q = 0; q < n; q += kBlock) {
      int32x4_t a0 = vdupq_n_s32(0), a1 = a0;
      for (int j = 0; j < kCentreTaps; ++j) {
        const int16x8_t x = vld1q_s16(mono_values + q + j);
        a0 = vmlal_n_s16(a0, vget_low_s16(x), taps[j]);
        a1 = vmlal_high_n_s16(a1, x, taps[j]);
      }
      int16_t result[kBlock];
      vst1_s16(result, mono_outputs(a0, shift, gain));
      vst1_s16(result + 4, mono_outputs(a1, shift, gain));
      const int m = n - q < kBlock ? n - q : kBlock;
      std::memcpy(out + c + q, result, sizeof *result * static_cast<size_t>(m));
    }
  }
  std::memmove(state, state + pairs, sizeof *state * static_cast<size_t>(history));
}

}  // namespace ondrava::movie
