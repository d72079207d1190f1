// Up/down-mix FIR kernels, AVX2 form.
//
// The front pair is the shared word-pair engine (common/x86/fir_avx2.h) over
// the (sum, difference) pairs, with round_hi16 of the saturated sum and
// difference of its two accumulators as outputs. The 16-tap filters lay their
// signal out as overlapping word pairs and take eight outputs per vpmaddwd,
// two taps at a time. Every sum wraps as the scalar one does; the roundings
// and saturations are the scalar steps on eight lanes.
#include <immintrin.h>

#include <cstring>

#include "forms_util.h"
#include "movie_forms.h"
#include "movie_limits.h"
#include "x86/fir_avx2.h"
#include "x86/sat_avx2.h"

namespace ondrava::movie {
namespace {

// Work memory, the movie mode's own: no other module runs these filters.
forms::avx2::PairWindow front_window;

using forms::avx2::sat_add;
using forms::avx2::sat_sub;

// round_hi16: (min(a, INT32_MAX - 32768) + 32768) >> 16.
ONDRAVA_AVX2 inline __m256i round_hi(__m256i a) {
  return _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_min_epi32(a, _mm256_set1_epi32(INT32_MAX - 32768)),
                       _mm256_set1_epi32(32768)),
      16);
}

struct FrontPairs {
  ONDRAVA_AVX2 __m256i operator()(__m256i s, __m256i d) const {
    return forms::avx2::interleave16(round_hi(sat_add(s, d)), round_hi(sat_sub(s, d)));
  }
};

constexpr int kMonoTaps = kCentreTaps;
constexpr int kMonoChunk = 256;
constexpr int kMonoBlock = 32;
// The chunk's values, padded with zeros, and its overlapping word pairs.
alignas(32) int16_t mono_values[kMonoChunk + kMonoBlock + kMonoTaps + 16];
alignas(32) int32_t mono_pairs[kMonoChunk + kMonoBlock + kMonoTaps];

ONDRAVA_AVX2 inline int32_t tap_pair(const int16_t *taps, int j) {
  int32_t v;
  std::memcpy(&v, taps + j, sizeof v);
  return v;
}

// Outputs q .. q + 7: lo16(sum >> shift) times the gain, rounded: the pack
// saturates the one product that reaches 32768.
ONDRAVA_AVX2 inline __m256i mono_outputs(__m256i acc, int shift, __m256i gain) {
  const __m256i y = _mm256_sra_epi32(acc, _mm_cvtsi32_si128(shift));
  return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(y, gain), _mm256_set1_epi32(16384)),
                           15);
}

ONDRAVA_AVX2 void mono_chunk(const int16_t *values, int16_t *out, const int16_t *taps, int n,
                             int shift, int16_t gain) {
  // Output k reads values k .. k + 15.
  const int blocks = (n + kMonoBlock - 1) / kMonoBlock * kMonoBlock;
  const int needed = blocks + kMonoTaps;  // pair entries that the blocks read
  const size_t have = static_cast<size_t>(n + kMonoTaps - 1);
  std::memcpy(mono_values, values, sizeof *values * have);
  std::memset(mono_values + have, 0, sizeof mono_values - sizeof *values * have);
  for (int k = 0; k < needed; k += 16) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(mono_values + k));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(mono_values + k + 1));
    const __m256i lo = _mm256_unpacklo_epi16(x, x1);
    const __m256i hi = _mm256_unpackhi_epi16(x, x1);
    _mm256_store_si256(reinterpret_cast<__m256i *>(mono_pairs + k),
                       _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_store_si256(reinterpret_cast<__m256i *>(mono_pairs + k + 8),
                       _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  const __m256i g = _mm256_set1_epi32(static_cast<uint16_t>(gain));
  for (int q = 0; q < n; q += kMonoBlock) {
    __m256i acc[kMonoBlock / 8];
    for (auto &a : acc) a = _mm256_setzero_si256();
    for (int j = 0; j < kMonoTaps; j += 2) {
      const __m256i t = _mm256_set1_epi32(tap_pair(taps, j));
      for (int r = 0; r < kMonoBlock / 8; ++r) {
        const __m256i p =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(mono_pairs + q + 8 * r + j));
        acc[r] = _mm256_add_epi32(acc[r], _mm256_madd_epi16(p, t));
      }
    }
    alignas(32) int16_t result[kMonoBlock];
    for (int r = 0; r < kMonoBlock / 8; r += 2) {
      const __m256i packed =
          _mm256_packs_epi32(mono_outputs(acc[r], shift, g), mono_outputs(acc[r + 1], shift, g));
      _mm256_store_si256(reinterpret_cast<__m256i *>(result + 8 * r),
                         _mm256_permute4x64_epi64(packed, 0xD8));
    }
    const int m = n - q < kMonoBlock ? n - q : kMonoBlock;
    std::memcpy(out + q, result, sizeof *result * static_cast<size_t>(m));
  }
}

}  // namespace

ONDRAVA_AVX2 void front_fir_avx2(const int16_t *in, int16_t *out, const int16_t *sum_taps,
                                 const int16_t *diff_taps, int16_t *state, int32_t len) {
  constexpr int32_t kHistory = 2 * (kFrontTaps - 1);
  const size_t frame = sizeof *in * static_cast<size_t>(len);
  if (!front_apart(in, out, sum_taps, diff_taps, state, len)) {
    front_fir_portable(in, out, sum_taps, diff_taps, state, len);
    return;
  }
  std::memcpy(state + kHistory, in, frame);
  forms::avx2::filter_pairs<kFrontTaps>(front_window, state, out, sum_taps, diff_taps, len / 2,
                                        FrontPairs{});
  std::memmove(state, state + len, sizeof *state * kHistory);
}

ONDRAVA_AVX2 void mono_fir16_avx2(const int16_t *in, int16_t *out, const int16_t *taps,
                                  int16_t *state, int32_t pairs, int32_t history, int shift,
                                  int16_t gain) {
  if (!mono_apart(in, out, taps, state, pairs, history)) {
    mono_fir16_portable(in, out, taps, state, pairs, history, shift, gain);
    return;
  }
  for (int32_t k = 0; k < pairs; ++k) state[history + k] = in[2 * k];
  // Output k reads state[k .. k + 15]: with more history than 15 values, the
  // filter runs that many values late.
  for (int32_t c = 0; c < pairs; c += kMonoChunk) {
    const int n = pairs - c < kMonoChunk ? static_cast<int>(pairs - c) : kMonoChunk;
    mono_chunk(state + c, out + c, taps, n, shift, gain);
  }
  std::memmove(state, state + pairs, sizeof *state * static_cast<size_t>(history));
}

}  // namespace ondrava::movie
