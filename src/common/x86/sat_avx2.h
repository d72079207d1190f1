// The fixed-point primitives' saturating 32-bit steps on eight lanes, for
// the x86 forms: the same results as sat_add32, sat_sub32 and the saturated
// doubling sat_add32(a, a), lane by lane.
#ifndef ONDRAVA_X86_SAT_AVX2_H
#define ONDRAVA_X86_SAT_AVX2_H

#include <immintrin.h>

#include <cstdint>

#include "forms_util.h"

namespace ondrava::forms::avx2 {

// INT32_MAX for a lane of a at or above 0, INT32_MIN below: where a sum
// with a on its left overflows, it saturates there.
ONDRAVA_AVX2 inline __m256i limit_of(__m256i a) {
  return _mm256_xor_si256(_mm256_srai_epi32(a, 31), _mm256_set1_epi32(INT32_MAX));
}

ONDRAVA_AVX2 inline __m256i sat_add(__m256i a, __m256i b) {
  const __m256i s = _mm256_add_epi32(a, b);
  const __m256i overflow = _mm256_and_si256(_mm256_xor_si256(a, s), _mm256_xor_si256(b, s));
  return _mm256_blendv_epi8(s, limit_of(a), _mm256_srai_epi32(overflow, 31));
}

ONDRAVA_AVX2 inline __m256i sat_sub(__m256i a, __m256i b) {
  const __m256i s = _mm256_sub_epi32(a, b);
  const __m256i overflow = _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(a, s));
  return _mm256_blendv_epi8(s, limit_of(a), _mm256_srai_epi32(overflow, 31));
}

ONDRAVA_AVX2 inline __m256i sat_double(__m256i a) {
  const __m256i s = _mm256_add_epi32(a, a);
  return _mm256_blendv_epi8(s, limit_of(a), _mm256_srai_epi32(_mm256_xor_si256(a, s), 31));
}

}  // namespace ondrava::forms::avx2

#endif  // ONDRAVA_X86_SAT_AVX2_H
