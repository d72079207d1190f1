// The AVX2 engine of the FIR pairs over interleaved (a, b) words: the
// cross-feed filters (sum and difference) and the movie mode's front filters.
// Included by the x86 forms only.
//
// The window of stored pairs is laid out, for each of its two signals, as
// overlapping word pairs (entry k holds stored pairs k and k + 1), so that one
// vpmaddwd multiplies eight windows by two adjacent taps; 32 output pairs
// advance together, tap pair by tap pair. The 32-bit sums wrap exactly as the
// scalar ones do, whatever the order of the terms.
#ifndef ONDRAVA_X86_FIR_AVX2_H
#define ONDRAVA_X86_FIR_AVX2_H

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "fir_window.h"
#include "forms_util.h"

namespace ondrava::forms::avx2 {

// Lanes 0 .. n - 1 all ones (n from 0 to 8).
ONDRAVA_AVX2 inline __m256i lanes_below(int n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Entries 0 .. count - 1 of the window from `stored` (word k = a and b of
// stored pair k), of which `valid` exist; entries from `valid` - 1 on are 0.
ONDRAVA_AVX2 inline void lay_out_pairs(PairWindow &w, const int16_t *stored, int valid, int count) {
  const int *words = reinterpret_cast<const int *>(stored);
  for (int k = 0; k < count; k += 8) {
    const int left = valid - 1 - k;  // entries k .. k + left - 1 have both words
    __m256i m0, m1;
    if (left >= 8) {
      m0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(words + k));
      m1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(words + k + 1));
    } else {
      const __m256i mask = lanes_below(left < 0 ? 0 : left);
      m0 = _mm256_maskload_epi32(words + k, mask);
      m1 = _mm256_maskload_epi32(words + k + 1, mask);
    }
    _mm256_store_si256(reinterpret_cast<__m256i *>(w.a + k),
                       _mm256_blend_epi16(m0, _mm256_slli_epi32(m1, 16), 0xAA));
    _mm256_store_si256(reinterpret_cast<__m256i *>(w.b + k),
                       _mm256_blend_epi16(_mm256_srli_epi32(m0, 16), m1, 0xAA));
  }
}

// Stores the first min(n, 8) of eight interleaved pairs. (A masked store is
// slow on some processors; a whole register takes a plain one.)
ONDRAVA_AVX2 inline void store_pairs(int16_t *to, int n, __m256i pairs) {
  if (n >= 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), pairs);
  } else {
    _mm256_maskstore_epi32(reinterpret_cast<int *>(to), lanes_below(n), pairs);
  }
}

ONDRAVA_AVX2 inline __m256i at(const int32_t *entries) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(entries));
}

ONDRAVA_AVX2 inline int32_t tap_pair(const int16_t *taps, int j) {
  int32_t v;
  std::memcpy(&v, taps + j, sizeof v);
  return v;
}

// Output pair q .. q + n - 1 of the chunk: acc_a[p] = sum over j of stored
// a(p + j) * taps_a[j], likewise b, and `emit(acc_a, acc_b)` makes eight
// interleaved output pairs from eight accumulators of each.
//
// The eight accumulators are named values and the tap loop is unrolled
// whole: with them in an array the compiler kept one on the stack, a store and
// a load on the chain of every tap pair, and moved the others between
// registers at every step.
template <int kTaps, class Emit>
ONDRAVA_AVX2 inline void filter_chunk(const PairWindow &w, int16_t *out, const int16_t *taps_a,
                                      const int16_t *taps_b, int n, Emit emit) {
  static_assert(kTaps % 2 == 0 && kTaps <= kMaxTaps, "two taps per step");
  static_assert(kBlock == 32, "four registers of eight output pairs");
  for (int q = 0; q < n; q += kBlock) {
    const int32_t *wa = w.a + q, *wb = w.b + q;
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
    __m256i b0 = a0, b1 = a0, b2 = a0, b3 = a0;
#pragma GCC unroll 2
    for (int j = 0; j < kTaps; j += 2) {
      const __m256i ta = _mm256_set1_epi32(tap_pair(taps_a, j));
      const __m256i tb = _mm256_set1_epi32(tap_pair(taps_b, j));
      a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(at(wa + j), ta));
      b0 = _mm256_add_epi32(b0, _mm256_madd_epi16(at(wb + j), tb));
      a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(at(wa + 8 + j), ta));
      b1 = _mm256_add_epi32(b1, _mm256_madd_epi16(at(wb + 8 + j), tb));
      a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(at(wa + 16 + j), ta));
      b2 = _mm256_add_epi32(b2, _mm256_madd_epi16(at(wb + 16 + j), tb));
      a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(at(wa + 24 + j), ta));
      b3 = _mm256_add_epi32(b3, _mm256_madd_epi16(at(wb + 24 + j), tb));
    }
    const __m256i acc_a[4] = {a0, a1, a2, a3}, acc_b[4] = {b0, b1, b2, b3};
    for (int r = 0; r < kBlock / 8; ++r) {
      const int first = q + 8 * r;
      if (first >= n) break;
      store_pairs(out + 2 * first, n - first, emit(acc_a[r], acc_b[r]));
    }
  }
}

// The whole filter over `pairs` output pairs: stored pairs 0 .. pairs +
// kTaps - 2 are read from `stored`, the outputs written to `out`.
template <int kTaps, class Emit>
ONDRAVA_AVX2 inline void filter_pairs(PairWindow &w, const int16_t *stored, int16_t *out,
                                      const int16_t *taps_a, const int16_t *taps_b, int32_t pairs,
                                      Emit emit) {
  for (int32_t c = 0; c < pairs; c += kChunkPairs) {
    const int n = pairs - c < kChunkPairs ? static_cast<int>(pairs - c) : kChunkPairs;
    // The blocks read up to kBlock - 1 entries past the window, all zero.
    const int blocks = (n + kBlock - 1) / kBlock * kBlock;
    lay_out_pairs(w, stored + 2 * c, n + kTaps - 1, blocks + kTaps);
    filter_chunk<kTaps>(w, out + 2 * c, taps_a, taps_b, n, emit);
  }
}

// Interleaved pairs from two registers of eight 32-bit values, each already
// within 16 bits: first in the low halves, second in the high halves.
ONDRAVA_AVX2 inline __m256i interleave16(__m256i first, __m256i second) {
  return _mm256_blend_epi16(first, _mm256_slli_epi32(second, 16), 0xAA);
}

}  // namespace ondrava::forms::avx2

#endif  // ONDRAVA_X86_FIR_AVX2_H
