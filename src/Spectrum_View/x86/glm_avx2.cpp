// The level meter's FFT butterflies, AVX2 form.
//
// From the third stage on, the butterflies of a group pair runs of at least
// four consecutive elements, so four butterflies go in one register of
// (real, imaginary) words. Each is the scalar butterfly on its lanes: the
// high halves of b times the twiddle factor through vpmaddwd, masked, and the
// saturating sums and doublings of 32-bit words. The first two stages stay
// in the portable form.
#include <immintrin.h>

#include "forms_util.h"
#include "glm_state.h"
#include "x86/sat_avx2.h"

namespace ondrava::glm {
namespace {

using forms::avx2::sat_add;
using forms::avx2::sat_sub;

// Four butterflies: a and b hold elements (real, imaginary) of four pairs;
// cos and sin their twiddle factors, each twice.
ONDRAVA_AVX2 inline void butterflies(__m256i *a_p, __m256i *b_p, __m256i cs, __m256i sn) {
  const __m256i a = _mm256_loadu_si256(a_p);
  const __m256i b = _mm256_loadu_si256(b_p);
  const __m256i mask = _mm256_set1_epi32(maskForMult);
  // (br, bi) and (bi, br), the high halves in the low words.
  const __m256i hb = _mm256_srai_epi32(b, 16);
  const __m256i swapped = _mm256_shuffle_epi32(hb, 0xB1);
  // Real lanes: br c and bi sn; imaginary lanes: bi c and br sn.
  const __m256i p1 = _mm256_and_si256(_mm256_madd_epi16(hb, cs), mask);
  __m256i p2 = _mm256_and_si256(_mm256_madd_epi16(swapped, sn), mask);
  // t = p1 + p2 on the real lanes, p1 - p2 on the imaginary ones (a masked
  // product is never INT32_MIN, so its negation is exact).
  p2 = _mm256_blend_epi32(p2, _mm256_sub_epi32(_mm256_setzero_si256(), p2), 0xAA);
  const __m256i t = sat_add(p1, p2);
  const __m256i t2 = sat_add(t, t);
  _mm256_storeu_si256(b_p, sat_sub(a, t2));
  _mm256_storeu_si256(a_p, sat_add(a, t2));
}

// The twiddle factor of element t of a stage with step q, as (value, 0)
// words for the pair's two lanes.
ONDRAVA_AVX2 inline __m256i factors(const int16_t *table, int t, int q) {
  const auto w = [&](int i) {
    return static_cast<int32_t>(static_cast<uint16_t>(table[(t + i) * q]));
  };
  return _mm256_setr_epi32(w(0), w(0), w(1), w(1), w(2), w(2), w(3), w(3));
}

}  // namespace

ONDRAVA_AVX2 void fft_stages_avx2(int32_t *data) {
  fft_stage_portable(data, 0);
  fft_stage_portable(data, 1);
  for (int s = 2; s < kFftStages; ++s) {
    const int h = 1 << s;
    const int q = (kFftPoints / 2) >> s;
    for (int t = 0; t < h; t += 4) {
      const __m256i cs = factors(addr_twiddle_cos, t, q);
      const __m256i sn = factors(addr_twiddle_sin, t, q);
      for (int g = 0; g < kFftPoints; g += 2 * h) {
        __m256i *a = reinterpret_cast<__m256i *>(data + 2 * (g + t));
        __m256i *b = reinterpret_cast<__m256i *>(data + 2 * (g + t + h));
        butterflies(a, b, cs, sn);
      }
    }
  }
}

}  // namespace ondrava::glm
