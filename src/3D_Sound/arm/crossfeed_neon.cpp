// Cross-feed FIR pair, NEON form.
//
// The same three steps as the portable form. Sums and differences are made
// four pairs at a time; the filter is the shared NEON pieces
// (common/arm/fir_neon.h) over chunks of output pairs; scaling and rounding
// use the same saturating steps on four lanes.
#include <arm_neon.h>

#include <cstring>

#include "arm/fir_neon.h"
#include "crossfeed_forms.h"
#include "forms_util.h"

namespace ondrava::crossfeed {
namespace {

using forms::neon::kBlock;
using forms::neon::kChunkPairs;
// The chunk's window, split into sums (a) and differences (b).
using Window = forms::neon::SplitWindow<kMaxTaps>;

// Four stereo pairs to their stored (sum, difference value) pairs.
template <DiffGain kGain>
inline void sum_and_difference(const int16_t *lr, int16_t *stored) {
  const int16x4x2_t p = vld2_s16(lr);
  int16x4x2_t o;
  o.val[0] = vadd_s16(p.val[0], p.val[1]);
  o.val[1] = vsub_s16(p.val[0], p.val[1]);
  if constexpr (kGain == DiffGain::kSurround) {
    // floor(1.25 s + 1/2) = (5 s + 2) >> 2, saturated to 16 bits.
    const int32x4_t s = vmovl_s16(o.val[1]);
    const int32x4_t five_s = vaddq_s32(s, vshlq_n_s32(s, 2));
    o.val[1] = vqmovn_s32(vshrq_n_s32(vaddq_s32(five_s, vdupq_n_s32(2)), 2));
  }
  vst2_s16(stored, o);
}

template <DiffGain kGain>
void store_sums(const int16_t *frame, int16_t *current, int32_t pairs) {
  int32_t k = 0;
  for (; k + 4 <= pairs; k += 4) sum_and_difference<kGain>(frame + 2 * k, current + 2 * k);
  if (k < pairs) {
    int16_t in[8] = {}, out[8];
    const size_t values = 2 * static_cast<size_t>(pairs - k);
    std::memcpy(in, frame + 2 * k, sizeof *in * values);
    sum_and_difference<kGain>(in, out);
    std::memcpy(current + 2 * k, out, sizeof *out * values);
  }
}

// A tap accumulator to Q15 as the portable form scales it: two saturating
// doublings, a halving and rounding.
inline int32x4_t to_q15(int32x4_t acc) {
  int32x4_t x = vqaddq_s32(acc, acc);
  x = vshrq_n_s32(vqaddq_s32(x, x), 1);
  return vshrq_n_s32(vqaddq_s32(x, vdupq_n_s32(32768)), 16);
}

// Left sat16(A + B) and right sat16(A - B) of four output pairs.
inline int16x4x2_t output_pairs(int32x4_t acc_d, int32x4_t acc_c) {
  const int32x4_t a = to_q15(acc_d);
  const int32x4_t b = to_q15(acc_c);
  int16x4x2_t o;
  o.val[0] = vqmovn_s32(vaddq_s32(a, b));
  o.val[1] = vqmovn_s32(vsubq_s32(a, b));
  return o;
}

template <int kTaps>
void filter_chunk(const Window &w, int16_t *out, const int16_t *filter_d, const int16_t *filter_c,
                  int n) {
  for (int q = 0; q < n; q += kBlock) {
    const forms::neon::EightSums s =
        forms::neon::eight_sums<kTaps>(w.a, w.b, filter_d, filter_c, q);
    int16_t result[2 * kBlock];
    vst2_s16(result, output_pairs(s.a_lo, s.b_lo));
    vst2_s16(result + kBlock, output_pairs(s.a_hi, s.b_hi));
    const int m = n - q < kBlock ? n - q : kBlock;
    std::memcpy(out + 2 * q, result, sizeof *result * 2 * static_cast<size_t>(m));
  }
}

template <int kTaps, DiffGain kGain>
void filter_frame(Window &w, int16_t *frame, const int16_t *filter_d, const int16_t *filter_c,
                  int16_t *mid, int32_t len) {
  constexpr int32_t kHistory = 2 * (kTaps - 1);
  const int32_t pairs = len / 2;
  store_sums<kGain>(frame, mid + kHistory, pairs);

  for (int32_t c = 0; c < pairs; c += kChunkPairs) {
    const int n = pairs - c < kChunkPairs ? static_cast<int>(pairs - c) : kChunkPairs;
    // Output pairs c .. c + n - 1 read stored pairs c .. c + n + kTaps - 2.
    const int window = n + kTaps - 1;
    const int end = (n + kBlock - 1) / kBlock * kBlock + kTaps;
    forms::neon::split_pairs(mid + 2 * c, window, end, w.a, w.b);
    filter_chunk<kTaps>(w, frame + 2 * c, filter_d, filter_c, n);
  }

  // The last kTaps - 1 pairs become the next call's history; an ascending copy
  // when the ranges overlap, as the portable form does.
  std::memmove(mid, mid + len, sizeof *mid * static_cast<size_t>(kHistory));
}

template <int kTaps>
void filter_with_gain(Window &w, int16_t *frame, const int16_t *filter_d, const int16_t *filter_c,
                      int16_t *mid, int32_t len, DiffGain gain) {
  if (gain == DiffGain::kSurround) {
    filter_frame<kTaps, DiffGain::kSurround>(w, frame, filter_d, filter_c, mid, len);
  } else {
    filter_frame<kTaps, DiffGain::kUnity>(w, frame, filter_d, filter_c, mid, len);
  }
}

}  // namespace

void run_neon(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c, int16_t *mid,
              int32_t len, int taps, DiffGain gain, Scratch &scratch) {
  forms::fast_or_portable<44, 64, 128>(
      buffers_apart(frame, filter_d, filter_c, mid, len, taps), taps,
      [&]<int kTaps>() {
        filter_with_gain<kTaps>(scratch.window, frame, filter_d, filter_c, mid, len, gain);
      },
      [&] { run_portable(frame, filter_d, filter_c, mid, len, taps, gain, scratch); });
}

}  // namespace ondrava::crossfeed
