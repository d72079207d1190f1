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
#include "ondrava_fixed.h"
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

// The same step on wrapping adds, for sections with b0 above -32768. The
// output never needs a saturation of its own: whatever the exact step
// saturates on its way, y = clamp16((s0 + 2 x b0 + 16384) >> 15), which is
// clamp16((s0 / 2 + 8192 + x b0) >> 14) (the dropped half never carries) and
// that sum fits 32 bits for such b0. The states, without saturation, are
//   s0' = s1 + 2 (y a1 + x b1),  s1' = 2 (y a2 + x b2),
// each product pair one vpmaddwd of (y, x) word pairs by (a, b) pairs; the
// chain carries s0 / 2 + 8192 = (y a1 + x b1) + (s1 / 2 + 8192). Where the
// exact step would saturate a state (a doubling, or s1 + 2 m1), the lane's
// sign bit is set in `flags`, and such a frame is done again with the exact
// steps.
struct Wrapping {
  __m256i b0;            // (b0, 0) words
  __m256i ab1, ab2;      // (a1, b1) and (a2, b2) words
  __m256i s0, half, s1;  // the states and s0 / 2 + 8192
  __m256i depth;
};

// (a, b) word pairs from two registers of (value, 0) words.
ONDRAVA_AVX2 inline __m256i pair_words(__m256i a, __m256i b) {
  return _mm256_or_si256(a, _mm256_slli_epi32(b, 16));
}

ONDRAVA_AVX2 inline Wrapping wrapping_of(const Sections &f) {
  return {f.b0,
          pair_words(f.a1, f.b1),
          pair_words(f.a2, f.b2),
          f.s0,
          _mm256_add_epi32(_mm256_srai_epi32(f.s0, 1), _mm256_set1_epi32(8192)),
          f.s1,
          f.depth};
}

ONDRAVA_AVX2 inline __m256i step_wrapping(Wrapping &f, __m256i x, __m256i &flags) {
  const __m256i p0 = _mm256_madd_epi16(x, f.b0);
  const __m256i y =
      _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(f.half, p0), 14),
                                        _mm256_set1_epi32(-32768)),
                       _mm256_set1_epi32(32767));
  const __m256i yx = _mm256_blend_epi16(y, _mm256_slli_epi32(x, 16), 0xAA);
  const __m256i m1 = _mm256_madd_epi16(yx, f.ab1);
  const __m256i m2 = _mm256_madd_epi16(yx, f.ab2);
  const __m256i d1 = _mm256_add_epi32(m1, m1), d2 = _mm256_add_epi32(m2, m2);
  const __m256i s0 = _mm256_add_epi32(f.s1, d1);
  const __m256i half =
      _mm256_add_epi32(m1, _mm256_add_epi32(_mm256_srai_epi32(f.s1, 1), _mm256_set1_epi32(8192)));
  const __m256i doublings = _mm256_or_si256(_mm256_xor_si256(m1, d1), _mm256_xor_si256(m2, d2));
  const __m256i sum = _mm256_and_si256(_mm256_xor_si256(f.s1, s0), _mm256_xor_si256(d1, s0));
  flags = _mm256_or_si256(doublings, sum);
  f.s0 = s0;
  f.half = half;
  f.s1 = d2;
  return y;
}

// Holds the lanes whose pair t - depth lies outside the frame, and drops
// what their step noted (it did not count).
ONDRAVA_AVX2 inline void hold_wrapping(Wrapping &f, const Wrapping &before, __m256i &flags, int t,
                                       int pairs) {
  const __m256i n = _mm256_sub_epi32(_mm256_set1_epi32(t), f.depth);
  const __m256i out = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), n),
                                      _mm256_cmpgt_epi32(n, _mm256_set1_epi32(pairs - 1)));
  f.s0 = _mm256_blendv_epi8(f.s0, before.s0, out);
  f.half = _mm256_blendv_epi8(f.half, before.half, out);
  f.s1 = _mm256_blendv_epi8(f.s1, before.s1, out);
  flags = _mm256_andnot_si256(out, flags);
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

// The frame's wavefront, on the exact steps or on the wrapping ones. Steps
// before the fourth and after the last pair hold the lanes that have no pair
// yet or any more, and store only what exists; the steps between do neither.
template <bool kWrapping>
struct Wavefront {
  const int16_t *input;
  int16_t *output;  // null: the caller takes the output from baseL and baseR
  int pairs;
  Sections a, b;
  Wrapping wa, wb;
  __m256i ya, yb;  // the outputs of the step before
  __m256i over;

  template <bool kEdge>
  ONDRAVA_AVX2 inline void advance(int step_t) {
    // The first two sections: the frame's pair, then the first pass.
    const __m256i pair = pair_lanes(!kEdge || step_t < pairs ? input + 2 * step_t : kSilentPair);
    // (Each channel's sections lie in its own 128-bit half, so the outputs
    // reach the inputs they feed by shuffles within the halves.)
    const __m256i xa = _mm256_blend_epi32(_mm256_shuffle_epi32(ya, 0x50), pair, 0x11);
    // hl: |(ll >> 2) + (lh >> 1)| of the analysis bands.
    const __m256i lower = _mm256_shuffle_epi32(ya, 0xAA);
    const __m256i upper = _mm256_shuffle_epi32(ya, 0xFF);
    const __m256i rectified = _mm256_abs_epi32(
        _mm256_add_epi32(_mm256_srai_epi32(lower, 2), _mm256_srai_epi32(upper, 1)));
    // The boost: sat16(L + sat16(hl + S)) and sat16(R + sat16(hl - S)) of pair t - 4.
    const int back = step_t - kDepth;
    const __m256i dry =
        pair_lanes(!kEdge || (back >= 0 && back < pairs) ? input + 2 * back : kSilentPair);
    const __m256i swapped = _mm256_permute2x128_si256(dry, dry, 0x01);
    const __m256i side_l = _mm256_srai_epi32(sat16(_mm256_sub_epi32(dry, swapped)), 2);
    const __m256i side_both = _mm256_permute2x128_si256(side_l, side_l, 0x00);
    const __m256i side =
        _mm256_blend_epi32(side_both, _mm256_sub_epi32(_mm256_setzero_si256(), side_both), 0xF0);
    const __m256i high = _mm256_shuffle_epi32(yb, 0x00);
    // sat16(dry + sat16(high + side)) is high + side + dry clamped to
    // [max(-32768, dry - 32768), min(32767, dry + 32767)]: one clamp after
    // hl's output, its limits from the input.
    const __m256i lowest = _mm256_max_epi32(_mm256_sub_epi32(dry, _mm256_set1_epi32(32768)),
                                            _mm256_set1_epi32(-32768));
    const __m256i highest =
        _mm256_min_epi32(_mm256_add_epi32(dry, _mm256_set1_epi32(32767)), _mm256_set1_epi32(32767));
    const __m256i mixed = _mm256_min_epi32(
        _mm256_max_epi32(_mm256_add_epi32(high, _mm256_add_epi32(side, dry)), lowest), highest);
    const __m256i xb = _mm256_blend_epi32(rectified, mixed, 0x22);

    if constexpr (kWrapping) {
      __m256i flags_a, flags_b;
      if constexpr (kEdge) {
        const Wrapping wa0 = wa, wb0 = wb;
        ya = step_wrapping(wa, xa, flags_a);
        yb = step_wrapping(wb, xb, flags_b);
        hold_wrapping(wa, wa0, flags_a, step_t, pairs);
        hold_wrapping(wb, wb0, flags_b, step_t, pairs);
      } else {
        ya = step_wrapping(wa, xa, flags_a);
        yb = step_wrapping(wb, xb, flags_b);
      }
      over = _mm256_or_si256(over, _mm256_or_si256(flags_a, flags_b));
    } else {
      const __m256i a0 = a.s0, a1 = a.s1, b0 = b.s0, b1 = b.s1;
      ya = step(a, xa);
      yb = step(b, xb);
      if constexpr (kEdge) {
        hold(a, a0, a1, step_t, pairs);
        hold(b, b0, b1, step_t, pairs);
      }
    }
    // lh made pair t - 2, hl pair t - 3, the boost pair t - 4.
    const auto stored = [&](int n) { return !kEdge || (n >= 0 && n < pairs); };
    if (stored(step_t - 2)) {
      medium2[step_t - 2] = narrow_16(_mm256_extract_epi32(ya, 3));
      medium4[step_t - 2] = narrow_16(_mm256_extract_epi32(ya, 7));
    }
    if (stored(step_t - 3)) {
      medium1[step_t - 3] = narrow_16(_mm256_extract_epi32(yb, 0));
      medium3[step_t - 3] = narrow_16(_mm256_extract_epi32(yb, 4));
    }
    if (stored(back)) {
      const int16_t out_l = narrow_16(_mm256_extract_epi32(yb, 1));
      const int16_t out_r = narrow_16(_mm256_extract_epi32(yb, 5));
      baseL[back] = out_l;
      baseR[back] = out_r;
      if (output != nullptr) {
        output[2 * back] = out_l;
        output[2 * back + 1] = out_r;
      }
    }
  }
};

// The frame's wavefront; with the wrapping steps it returns false, having
// stored no state, for a frame where the exact steps would saturate.
template <bool kWrapping>
ONDRAVA_AVX2 bool wavefront(const int16_t *input, int16_t *output, stClarity_fixed &c) {
  const stFilter_fixed &t = c.filter;
  stBuf_fixed &l = c.bufL;
  stBuf_fixed &r = c.bufR;
  const Lane first[8] = {{t.base, l.base, 0}, {t.base, l.base2, 1}, {t.ll, l.ll, 2},
                         {t.lh, l.lh, 2},     {t.base, r.base, 0},  {t.base, r.base2, 1},
                         {t.ll, r.ll, 2},     {t.lh, r.lh, 2}};
  const Lane second[8] = {{t.hl, l.hl, 3},       {t.boost, l.boost, 4}, {nullptr, nullptr, 0},
                          {nullptr, nullptr, 0}, {t.hl, r.hl, 3},       {t.boost, r.boost, 4},
                          {nullptr, nullptr, 0}, {nullptr, nullptr, 0}};
  Wavefront<kWrapping> w;
  w.input = input;
  w.output = output;
  w.pairs = c.inSamples >> 1;
  w.a = load(first);
  w.b = load(second);
  w.wa = wrapping_of(w.a);
  w.wb = wrapping_of(w.b);
  w.ya = w.yb = w.over = _mm256_setzero_si256();
  const int steps = w.pairs + kDepth;
  int step_t = 0;
  for (; step_t < kDepth && step_t < steps; ++step_t) w.template advance<true>(step_t);
  for (; step_t < w.pairs; ++step_t) w.template advance<false>(step_t);
  for (; step_t < steps; ++step_t) w.template advance<true>(step_t);
  if constexpr (kWrapping) {
    if (_mm256_movemask_ps(_mm256_castsi256_ps(w.over)) != 0) return false;
    w.a.s0 = w.wa.s0;
    w.a.s1 = w.wa.s1;
    w.b.s0 = w.wb.s0;
    w.b.s1 = w.wb.s1;
  }
  store(w.a, first);
  store(w.b, second);
  return true;
}

// True when every table the full variant reads has b0 above -32768.
bool wrapping_steps_apply(const stFilter_fixed &t) {
  const int16_t *tables[] = {t.base, t.ll, t.lh, t.hl, t.boost};
  for (const int16_t *table : tables) {
    if (table[0] == INT16_MIN) return false;
  }
  return true;
}

}  // namespace

ONDRAVA_AVX2 void full_variant_avx2(const int16_t *input, int16_t *output, stClarity_fixed &c) {
  if (wrapping_steps_apply(c.filter)) {
    // In place, the input stays as it was until the frame is through.
    const bool in_place = input == output;
    if (wavefront<true>(input, in_place ? nullptr : output, c)) {
      if (in_place) {
        const int pairs = c.inSamples >> 1;
        for (int i = 0; i < pairs; ++i) {
          output[2 * i] = baseL[i];
          output[2 * i + 1] = baseR[i];
        }
      }
      return;
    }
  }
  wavefront<false>(input, output, c);
}

}  // namespace ondrava::clarity
