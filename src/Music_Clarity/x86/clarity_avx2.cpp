// Music clarity's full variant, AVX2 form: a wavefront over its twelve
// sections.
//
// Each section of each channel has a 32-bit lane: register 0 holds base,
// base (second pass), ll and lh of the left channel in its low half and of the
// right one in its high half, register 1 hl and the boost likewise. A section
// at depth k of the chain (base 0, second pass 1, ll and lh 2, hl 3, boost 4)
// works at step t on pair t - k and takes its input from the output its
// predecessor made at step t - 1: the second pass from the first, ll and lh
// from the second pass, hl from the rectified mix of ll and lh, the boost
// from the mix of hl with the frame's pair and side signal. Every lane does
// the section's scalar step, the saturations with the same limits; lanes
// before their first pair or past their last are held.
#include <immintrin.h>

#include <cstring>

#include "clarity_forms.h"
#include "clarity_state.h"
#include "forms_util.h"
#include "x86/sat_avx2.h"

namespace ondrava::clarity {
namespace {

constexpr int kDepth = 4;  // steps from a pair's input to its output

using forms::avx2::sat_add;
using forms::avx2::sat_double;

ONDRAVA_AVX2 inline __m256i sat16(__m256i v) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_set1_epi32(-32768)), _mm256_set1_epi32(32767));
}

struct Sections {
  __m256i b0, b1, b2, a1, a2;  // (value, 0) words per lane
  __m256i s0, s1;
  __m256i depth;
};

// One step of eight sections for their inputs x (16-bit values in 32-bit
// lanes); returns the outputs and updates the states.
ONDRAVA_AVX2 inline __m256i step(Sections &f, __m256i x) {
  __m256i t = sat_add(f.s0, sat_double(_mm256_madd_epi16(x, f.b0)));
  // sat_add32(t, 16384) can only reach the top.
  t = _mm256_add_epi32(_mm256_min_epi32(t, _mm256_set1_epi32(INT32_MAX - 16384)),
                       _mm256_set1_epi32(16384));
  const __m256i y = _mm256_srai_epi32(sat_double(t), 16);
  const __m256i p1 = _mm256_add_epi32(_mm256_madd_epi16(y, f.a1), _mm256_madd_epi16(x, f.b1));
  const __m256i p2 = _mm256_add_epi32(_mm256_madd_epi16(y, f.a2), _mm256_madd_epi16(x, f.b2));
  f.s0 = sat_add(f.s1, sat_double(p1));
  f.s1 = sat_double(p2);
  return y;
}

ONDRAVA_AVX2 inline __m256i load8(const int32_t *p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i *>(p));
}

int32_t coefficient_word(const int16_t *table, int k) {
  return table == nullptr ? 0 : static_cast<int32_t>(static_cast<uint16_t>(table[k]));
}

// The lanes' sections: per lane its table, its two state words and depth.
struct Lane {
  const int16_t *table;
  int32_t *state;
  int depth;
};

ONDRAVA_AVX2 Sections load(const Lane (&lanes)[8]) {
  alignas(32) int32_t v[7][8];
  for (int j = 0; j < 8; ++j) {
    for (int k = 0; k < 5; ++k) v[k][j] = coefficient_word(lanes[j].table, k);
    v[5][j] = lanes[j].state ? lanes[j].state[0] : 0;
    v[6][j] = lanes[j].state ? lanes[j].state[1] : 0;
  }
  Sections f;
  f.b0 = load8(v[0]);
  f.b1 = load8(v[1]);
  f.b2 = load8(v[2]);
  f.a1 = load8(v[3]);
  f.a2 = load8(v[4]);
  f.s0 = load8(v[5]);
  f.s1 = load8(v[6]);
  f.depth = _mm256_setr_epi32(lanes[0].depth, lanes[1].depth, lanes[2].depth, lanes[3].depth,
                              lanes[4].depth, lanes[5].depth, lanes[6].depth, lanes[7].depth);
  return f;
}

ONDRAVA_AVX2 void store(const Sections &f, const Lane (&lanes)[8]) {
  alignas(32) int32_t s0[8], s1[8];
  _mm256_store_si256(reinterpret_cast<__m256i *>(s0), f.s0);
  _mm256_store_si256(reinterpret_cast<__m256i *>(s1), f.s1);
  for (int j = 0; j < 8; ++j) {
    if (lanes[j].state == nullptr) continue;
    lanes[j].state[0] = s0[j];
    lanes[j].state[1] = s1[j];
  }
}

// A pair as eight lanes: the left sample in the low half, the right one in
// the high half.
ONDRAVA_AVX2 inline __m256i pair_lanes(const int16_t *pair) {
  int32_t w;
  std::memcpy(&w, pair, sizeof w);
  return _mm256_srai_epi32(
      _mm256_sllv_epi32(_mm256_set1_epi32(w), _mm256_setr_epi32(16, 16, 16, 16, 0, 0, 0, 0)), 16);
}

// Holds the lanes whose pair t - depth lies outside the frame.
ONDRAVA_AVX2 inline void hold(Sections &f, __m256i s0, __m256i s1, int t, int pairs) {
  const __m256i n = _mm256_sub_epi32(_mm256_set1_epi32(t), f.depth);
  const __m256i out = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), n),
                                      _mm256_cmpgt_epi32(n, _mm256_set1_epi32(pairs - 1)));
  f.s0 = _mm256_blendv_epi8(f.s0, s0, out);
  f.s1 = _mm256_blendv_epi8(f.s1, s1, out);
}

const int16_t kSilentPair[2] = {0, 0};

}  // namespace

ONDRAVA_AVX2 void full_variant_avx2(const int16_t *input, int16_t *output, stClarity_fixed &c) {
  const stFilter_fixed &t = c.filter;
  stBuf_fixed &l = c.bufL;
  stBuf_fixed &r = c.bufR;
  const Lane first[8] = {{t.base, l.base, 0}, {t.base, l.base2, 1}, {t.ll, l.ll, 2},
                         {t.lh, l.lh, 2},     {t.base, r.base, 0},  {t.base, r.base2, 1},
                         {t.ll, r.ll, 2},     {t.lh, r.lh, 2}};
  const Lane second[8] = {{t.hl, l.hl, 3},       {t.boost, l.boost, 4}, {nullptr, nullptr, 0},
                          {nullptr, nullptr, 0}, {t.hl, r.hl, 3},       {t.boost, r.boost, 4},
                          {nullptr, nullptr, 0}, {nullptr, nullptr, 0}};
  Sections a = load(first), b = load(second);
  const int pairs = c.inSamples >> 1;
  __m256i ya = _mm256_setzero_si256(), yb = _mm256_setzero_si256();  // outputs of step t - 1
  alignas(32) int32_t out_a[8], out_b[8];
  for (int step_t = 0; step_t < pairs + kDepth; ++step_t) {
    const bool edge = step_t < kDepth || step_t >= pairs;
    // The first two sections: the frame's pair, then the first pass.
    const __m256i pair = pair_lanes(step_t < pairs ? input + 2 * step_t : kSilentPair);
    const __m256i xa = _mm256_blend_epi32(
        _mm256_permutevar8x32_epi32(ya, _mm256_setr_epi32(0, 0, 1, 1, 4, 4, 5, 5)), pair, 0x11);
    // hl: |(ll >> 2) + (lh >> 1)| of the analysis bands.
    const __m256i lower =
        _mm256_permutevar8x32_epi32(ya, _mm256_setr_epi32(2, 2, 2, 2, 6, 6, 6, 6));
    const __m256i upper =
        _mm256_permutevar8x32_epi32(ya, _mm256_setr_epi32(3, 3, 3, 3, 7, 7, 7, 7));
    const __m256i rectified = _mm256_abs_epi32(
        _mm256_add_epi32(_mm256_srai_epi32(lower, 2), _mm256_srai_epi32(upper, 1)));
    // The boost: sat16(L + sat16(hl + S)) and sat16(R + sat16(hl - S)) of pair t - 4.
    const int back = step_t - kDepth;
    const __m256i dry = pair_lanes(back >= 0 && back < pairs ? input + 2 * back : kSilentPair);
    const __m256i swapped = _mm256_permute2x128_si256(dry, dry, 0x01);
    const __m256i side_l = _mm256_srai_epi32(sat16(_mm256_sub_epi32(dry, swapped)), 2);
    const __m256i side_both = _mm256_permute2x128_si256(side_l, side_l, 0x00);
    const __m256i side =
        _mm256_blend_epi32(side_both, _mm256_sub_epi32(_mm256_setzero_si256(), side_both), 0xF0);
    const __m256i high = _mm256_permutevar8x32_epi32(yb, _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4));
    const __m256i mixed = sat16(_mm256_add_epi32(dry, sat16(_mm256_add_epi32(high, side))));
    const __m256i xb = _mm256_blend_epi32(rectified, mixed, 0x22);

    const __m256i a0 = a.s0, a1 = a.s1, b0 = b.s0, b1 = b.s1;
    ya = step(a, xa);
    yb = step(b, xb);
    if (edge) {
      hold(a, a0, a1, step_t, pairs);
      hold(b, b0, b1, step_t, pairs);
    }
    _mm256_store_si256(reinterpret_cast<__m256i *>(out_a), ya);
    _mm256_store_si256(reinterpret_cast<__m256i *>(out_b), yb);
    // lh made pair t - 2, hl pair t - 3, the boost pair t - 4.
    if (const int n = step_t - 2; n >= 0 && n < pairs) {
      medium2[n] = static_cast<int16_t>(out_a[3]);
      medium4[n] = static_cast<int16_t>(out_a[7]);
    }
    if (const int n = step_t - 3; n >= 0 && n < pairs) {
      medium1[n] = static_cast<int16_t>(out_b[0]);
      medium3[n] = static_cast<int16_t>(out_b[4]);
    }
    if (back >= 0) {
      baseL[back] = static_cast<int16_t>(out_b[1]);
      baseR[back] = static_cast<int16_t>(out_b[5]);
      output[2 * back] = static_cast<int16_t>(out_b[1]);
      output[2 * back + 1] = static_cast<int16_t>(out_b[5]);
    }
  }
  store(a, first);
  store(b, second);
}

}  // namespace ondrava::clarity
