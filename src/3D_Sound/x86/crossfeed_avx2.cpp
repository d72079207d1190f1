// Cross-feed FIR pair, AVX2 form.
//
// The same three steps as the portable form. The sums and differences of the
// frame are stored eight pairs at a time. The filter then runs over chunks of
// output pairs: for each chunk the window's sum values, and likewise its
// difference values, are laid out as overlapping word pairs (entry k holds
// stored pairs k and k + 1), so that one vpmaddwd multiplies eight windows by
// two adjacent taps at once; 32 output pairs advance together, tap pair by
// tap pair. The 32-bit sums wrap exactly as the portable form's do, whatever
// the order of the terms, and the rounding and saturation that follow are the
// same arithmetic on eight lanes.
#include <immintrin.h>

#include <cstring>

#include "crossfeed_fir.h"
#include "forms_util.h"

namespace ondrava::crossfeed {
namespace {

constexpr int kChunkPairs = 256;
constexpr int kBlock = 32;  // output pairs that advance together
constexpr int kMaxTaps = 128;
constexpr int kPairEntries = kChunkPairs + kBlock + kMaxTaps;

// The chunk's window as word pairs (entries past the window are zero).
alignas(32) int32_t sum_pairs[kPairEntries];
alignas(32) int32_t diff_pairs[kPairEntries];

// Lanes 0 .. n - 1 all ones (n from 0 to 8).
ONDRAVA_AVX2 inline __m256i lanes_below(int n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Eight stereo pairs (or the first n of them) as their stored words: the sum
// in the low half, the difference value in the high half.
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
  return _mm256_blend_epi16(sum, _mm256_slli_epi32(diff, 16), 0xAA);
}

template <DiffGain kGain>
ONDRAVA_AVX2 void store_sums(const int16_t *frame, int16_t *current, int32_t pairs) {
  for (int32_t k = 0; k < pairs; k += 8) {
    const int n = pairs - k < 8 ? static_cast<int>(pairs - k) : 8;
    const __m256i mask = lanes_below(n);
    const __m256i lr = _mm256_maskload_epi32(reinterpret_cast<const int *>(frame + 2 * k), mask);
    _mm256_maskstore_epi32(reinterpret_cast<int *>(current + 2 * k), mask,
                           sum_and_difference<kGain>(lr));
  }
}

// Entries 0 .. count - 1 of the word-pair arrays from the stored words
// `stored` (word k = sum and difference of stored pair k), of which `valid`
// exist; entries from `valid` - 1 on are zero.
ONDRAVA_AVX2 void lay_out_pairs(const int16_t *stored, int valid, int count) {
  const int *words = reinterpret_cast<const int *>(stored);
  for (int k = 0; k < count; k += 8) {
    const int left = valid - 1 - k;  // entries k .. k + left - 1 have both words
    const int n = left < 0 ? 0 : (left < 8 ? left : 8);
    const __m256i mask = lanes_below(n);
    const __m256i m0 = _mm256_maskload_epi32(words + k, mask);
    const __m256i m1 = _mm256_maskload_epi32(words + k + 1, mask);
    _mm256_store_si256(reinterpret_cast<__m256i *>(sum_pairs + k),
                       _mm256_blend_epi16(m0, _mm256_slli_epi32(m1, 16), 0xAA));
    _mm256_store_si256(reinterpret_cast<__m256i *>(diff_pairs + k),
                       _mm256_blend_epi16(_mm256_srli_epi32(m0, 16), m1, 0xAA));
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
ONDRAVA_AVX2 inline __m256i output_pairs(__m256i acc_d, __m256i acc_c) {
  const __m256i a = to_q15(acc_d);
  const __m256i b = to_q15(acc_c);
  const __m256i top = _mm256_set1_epi32(32767);
  const __m256i left = _mm256_min_epi32(_mm256_add_epi32(a, b), top);
  const __m256i right = _mm256_min_epi32(_mm256_sub_epi32(a, b), top);
  return _mm256_blend_epi16(left, _mm256_slli_epi32(right, 16), 0xAA);
}

ONDRAVA_AVX2 inline int32_t tap_pair(const int16_t *taps, int j) {
  int32_t w;
  std::memcpy(&w, taps + j, sizeof w);
  return w;
}

template <int kTaps>
ONDRAVA_AVX2 void filter_chunk(int16_t *out, const int16_t *filter_d, const int16_t *filter_c,
                               int n) {
  for (int q = 0; q < n; q += kBlock) {
    __m256i acc_d[kBlock / 8], acc_c[kBlock / 8];
    for (int r = 0; r < kBlock / 8; ++r) acc_d[r] = acc_c[r] = _mm256_setzero_si256();
    for (int j = 0; j < kTaps; j += 2) {
      const __m256i td = _mm256_set1_epi32(tap_pair(filter_d, j));
      const __m256i tc = _mm256_set1_epi32(tap_pair(filter_c, j));
      for (int r = 0; r < kBlock / 8; ++r) {
        const int at = q + 8 * r + j;
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(sum_pairs + at));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(diff_pairs + at));
        acc_d[r] = _mm256_add_epi32(acc_d[r], _mm256_madd_epi16(s, td));
        acc_c[r] = _mm256_add_epi32(acc_c[r], _mm256_madd_epi16(d, tc));
      }
    }
    for (int r = 0; r < kBlock / 8; ++r) {
      const int first = q + 8 * r;
      if (first >= n) break;
      const int m = n - first < 8 ? n - first : 8;
      _mm256_maskstore_epi32(reinterpret_cast<int *>(out + 2 * first), lanes_below(m),
                             output_pairs(acc_d[r], acc_c[r]));
    }
  }
}

template <int kTaps, DiffGain kGain>
ONDRAVA_AVX2 void filter_frame(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c,
                               int16_t *mid, int32_t len) {
  constexpr int32_t kHistory = 2 * (kTaps - 1);
  const int32_t pairs = len / 2;
  store_sums<kGain>(frame, mid + kHistory, pairs);

  for (int32_t c = 0; c < pairs; c += kChunkPairs) {
    const int n = pairs - c < kChunkPairs ? static_cast<int>(pairs - c) : kChunkPairs;
    // Output pairs c .. c + n - 1 read stored pairs c .. c + n + kTaps - 2;
    // the blocks read up to kBlock - 1 entries further, all zero.
    const int blocks = (n + kBlock - 1) / kBlock * kBlock;
    lay_out_pairs(mid + 2 * c, n + kTaps - 1, blocks + kTaps);
    filter_chunk<kTaps>(frame + 2 * c, filter_d, filter_c, n);
  }

  // The last kTaps - 1 pairs become the next call's history; an ascending copy
  // when the ranges overlap, as the portable form does.
  std::memmove(mid, mid + len, sizeof *mid * static_cast<size_t>(kHistory));
}

template <int kTaps>
ONDRAVA_AVX2 void filter_with_gain(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c,
                                   int16_t *mid, int32_t len, DiffGain gain) {
  if (gain == DiffGain::kSurround) {
    filter_frame<kTaps, DiffGain::kSurround>(frame, filter_d, filter_c, mid, len);
  } else {
    filter_frame<kTaps, DiffGain::kUnity>(frame, filter_d, filter_c, mid, len);
  }
}

}  // namespace

ONDRAVA_AVX2 void run_avx2(int16_t *frame, const int16_t *filter_d, const int16_t *filter_c,
                           int16_t *mid, int32_t len, int taps, DiffGain gain) {
  const size_t frame_bytes = sizeof *frame * static_cast<size_t>(len);
  const size_t mid_bytes = sizeof *mid * static_cast<size_t>(working_values(taps, len));
  const size_t tap_bytes = sizeof *filter_d * static_cast<size_t>(taps);
  using forms::disjoint;
  if (!disjoint(frame, frame_bytes, mid, mid_bytes) ||
      !disjoint(filter_d, tap_bytes, frame, frame_bytes) ||
      !disjoint(filter_c, tap_bytes, frame, frame_bytes) ||
      !disjoint(filter_d, tap_bytes, mid, mid_bytes) ||
      !disjoint(filter_c, tap_bytes, mid, mid_bytes)) {
    run_portable(frame, filter_d, filter_c, mid, len, taps, gain);
    return;
  }
  switch (taps) {
    case 44:
      filter_with_gain<44>(frame, filter_d, filter_c, mid, len, gain);
      break;
    case 64:
      filter_with_gain<64>(frame, filter_d, filter_c, mid, len, gain);
      break;
    case 128:
      filter_with_gain<128>(frame, filter_d, filter_c, mid, len, gain);
      break;
    default:
      run_portable(frame, filter_d, filter_c, mid, len, taps, gain);
      break;
  }
}

}  // namespace ondrava::crossfeed
