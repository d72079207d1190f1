// The up/down-mix's last two steps, fast form (AVX2): the front pair scaled
// by 0.631 ((v 20675) >> 15, kept in FrontOut as the portable steps keep it)
// and the merge of front, centre and surround, sixteen values at a time. The
// saturating 16-bit adds are the merge's sat_16 of each sum, in its order.
#include <immintrin.h>

#include <cstdint>

#include "forms_util.h"
#include "movie_forms.h"
#include "movie_state.h"
#include "ondrava_fixed.h"

namespace ondrava::movie {

ONDRAVA_AVX2 void gain_and_merge_avx2(int16_t *out, int16_t *front, const int16_t *center,
                                      const int16_t *rear, int32_t len, int16_t gain) {
  const int32_t pairs = len / 2;
  int32_t k = 0;
  const __m256i g = _mm256_set1_epi16(gain);
  for (; k + 8 <= pairs; k += 8) {
    __m256i *f = reinterpret_cast<__m256i *>(front + 2 * k);
    // (v g) >> 15 from the product's halves: twice the high half and the low
    // half's top bit.
    const __m256i v = _mm256_loadu_si256(f);
    const __m256i scaled = _mm256_or_si256(_mm256_slli_epi16(_mm256_mulhi_epi16(v, g), 1),
                                           _mm256_srli_epi16(_mm256_mullo_epi16(v, g), 15));
    _mm256_storeu_si256(f, scaled);
    // Each centre and surround value twice, for the pair's two samples; the
    // surround added on the left and subtracted on the right.
    const __m128i c8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(center + k));
    const __m128i s8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rear + k));
    const __m256i c = _mm256_set_m128i(_mm_unpackhi_epi16(c8, c8), _mm_unpacklo_epi16(c8, c8));
    const __m256i s = _mm256_set_m128i(_mm_unpackhi_epi16(s8, s8), _mm_unpacklo_epi16(s8, s8));
    const __m256i with_centre = _mm256_adds_epi16(scaled, c);
    const __m256i left = _mm256_adds_epi16(with_centre, s);
    const __m256i right = _mm256_subs_epi16(with_centre, s);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 2 * k),
                        _mm256_blend_epi16(left, right, 0xAA));
  }
  for (int32_t i = 2 * k; i < 2 * pairs; ++i) {
    front[i] = wrap_16(mul_16x16(front[i], gain) >> 15);  // as the portable form
  }
  for (; k < pairs; ++k) {
    const int16_t c = center[k];
    const int16_t s = rear[k];
    out[2 * k] = sat_16(sat_16(front[2 * k] + c) + s);
    out[2 * k + 1] = sat_16(sat_16(front[2 * k + 1] + c) - s);
  }
}

}  // namespace ondrava::movie
