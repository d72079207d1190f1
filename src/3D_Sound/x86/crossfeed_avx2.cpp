// Cross-feed FIR pair, AVX2 form.
//
// The same three steps as the portable form. The sums and differences of the
// frame are stored eight pairs at a time; the filter is the shared word-pair
// engine (common/x86/fir_avx2.h); the rounding and saturation that follow are
// the same arithmetic on eight lanes.
#include <immintrin.h>

#include <cstring>

#include "crossfeed_forms.h"
#include "forms_util.h"
#include "x86/fir_avx2.h"

namespace ondrava::crossfeed {
namespace {

using forms::avx2::lanes_below;
using forms::avx2::PairWindow;

// Eight stereo pairs as their stored words: the sum in the low half, the
// difference value in the high half.
template <DiffGain kGain>
ONDRAVA_AVX2 inline __m256i sum_and_difference(__m256i lr) {
  const __m256i l = _mm256_srai_epi32(_mm256_slli_epi32(lr, 16), 16);
  const __m256i r = _mm256_srai_epi32(lr, 16);
  const __m256i sum = _mm256_add_epi32(l, r);
  __m256i diff = _mm256_sub_epi32(l, r);
  if constexpr (kGain == DiffGain::kSurround) {
    // s = lo16(L - R); floor(1.25 s + 1/2) = (5 s + 2) >> 2, clamped to 16 bits.
    const __m256i s = _mm256_srai_epi32(_mm256_slli_epi32(diff, 16), 16);
    const __m256i five_s = _mm256_add_epi32(s, _mm256_slli_epi32(s, 2));
    diff = _mm256_srai_epi32(_mm256_add_epi32(five_s, _mm256_set1_epi32(2)), 2);
    diff = _mm256_min_epi32(_mm256_max_epi32(diff, _mm256_set1_epi32(-32768)),
                            _mm256_set1_epi32(32767));
  }
  return forms::avx2::interleave16(sum, diff);
}

template <DiffGain kGain>
ONDRAVA_AVX2 void store_sums(const int16_t *frame, int16_t *current, int32_t pairs) {
  int32_t k = 0;
  for (; k + 8 <= pairs; k += 8) {
    const __m256i lr = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(frame + 2 * k));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(current + 2 * k),
                        sum_and_difference<kGain>(lr));
  }
  if (k < pairs) {
    const __m256i mask = lanes_below(static_cast<int>(pairs - k));
    const __m256i lr = _mm256_maskload_epi32(reinterpret_cast<const int *>(frame + 2 * k), mask);
    _mm256_maskstore_epi32(reinterpret_cast<int *>(current + 2 * k), mask,
                           sum_and_difference<kGain>(lr));
  }
}

// A tap accumulator to Q15, as two saturating doublings, a halving and
// rounding: floor((a + 16384) / 32768) clamped to [-16384, 16384].
ONDRAVA_AVX2 inline __m256i to_q15(__m256i acc) {
  acc = _mm256_min_epi32(_mm256_max_epi32(acc, _mm256_set1_epi32(-(1 << 29))),
                         _mm256_set1_epi32(1 << 29));
  return _mm256_srai_epi32(_mm256_add_epi32(acc, _mm256_set1_epi32(16384)), 15);
}

// Left = sat16(A + B), right = sat16(A - B), as interleaved pairs. Both sums
// lie in [-32768, 32768], so only the top needs clamping.
struct OutputPairs {
  ONDRAVA_AVX2 __m256i operator()(__m256i acc_d, __m256i acc_c) const {
    const __m256i a = to_q15(acc_d);
    const __m256i b = to_q15(acc_c);
    const __m256i top = _mm256_set1_epi32(32767);
    return forms::avx2::interleave16(_mm256_min_epi32(_mm256_add_epi32(a, b), top),
                                     _mm256_min_epi32(_mm256_sub_epi32(a, b), top));
  }
};

template <int kTaps, DiffGain kGain>
ONDRAVA_AVX2 void filter_frame(PairWindow &window, int16_t *frame, const int16_t *filter_d,
                               const int16_t *filter_c, int16_t *mid, int32_t len) {
  constexpr int32_t kHistory = 2 * (kTaps - 1);
  const int32_t pairs = len / 2;
  store_sums<kGain>(frame, mid + kHistory, pairs);
  forms::avx2::filter_pairs<kTaps>(window, mid, frame, filter_d, filter_c, pairs, OutputPairs{});
  // The last kTaps - 1 pairs become the next call's history; an ascending copy
  // when the ranges overlap, as the portable form does.
  std::memmove(mid, mid + len, sizeof *mid * static_cast<size_t>(kHistory));
}

template <int kTaps>
ONDRAVA_AVX2 void filter_with_gain(PairWindow &window, int16_t *frame, const int16_t *filter_d,
                                   const int16_t *filter_c, int16_t *mid, int32_t len,
                                   DiffGain gain) {
  if (gain == DiffGain::kSurround) {
    filter_frame<kTaps, DiffGain::kSurround>(window, frame, filter_d, filter_c, mid, len);
  } else {
    filter_frame<kTaps, DiffGain::kUnity>(window, frame, filter_d, filter_c, mid, len);
  }
}

}  // namespace

ONDRAVA_AVX2 void run_avx2(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c,
                           int16_t *mid, int32_t len, int taps, DiffGain gain, Scratch &scratch) {
  forms::fast_or_portable<44, 64, 128>(
      buffers_apart(frame, filter_d, filter_c, mid, len, taps), taps,
      [&]<int kTaps>() {
        filter_with_gain<kTaps>(scratch.window, frame, filter_d, filter_c, mid, len, gain);
      },
      [&] { run_portable(frame, filter_d, filter_c, mid, len, taps, gain, scratch); });
}

}  // namespace ondrava::crossfeed
