// Compressor passes, AVX2 form.
//
// The envelope: the pairs' magnitudes are taken 32 at a time, and the 32
// envelope values of a block are found by fixed-point iteration: from a guess
// of the envelope before each pair (at first the block's starting value
// throughout), every step is computed at once, the steps are summed into a
// new guess, and this repeats until the guess no longer changes. A guess that
// reproduces itself satisfies every step of the recursion, so it is the exact
// sequence; each round fixes at least one more pair, and a quiet block (no
// step) is done in one round. A block still changing after a few rounds is
// left to the portable steps.
//
// The gain: the smoothed gain depends only on its own last value and the
// target, so it runs as a plain scalar recursion; the gains it gives are
// applied to the samples 16 at a time.
#include <immintrin.h>

#include "compx1_forms.h"
#include "compx1_step.h"
#include "forms_util.h"
#include "ondrava_fixed.h"

namespace ondrava::comp {
namespace {

constexpr int kRegisters = 4;                // 8 pairs each
constexpr int kBlockPairs = 8 * kRegisters;  // pairs of one envelope block
constexpr int kRounds = 4;

// Inclusive prefix sums of the eight 32-bit lanes.
ONDRAVA_AVX2 inline __m256i prefix_sums(__m256i x) {
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
  const __m256i low_total = _mm256_shuffle_epi32(x, 0xFF);
  return _mm256_add_epi32(x, _mm256_permute2x128_si256(low_total, low_total, 0x08));
}

// max(|L|, |R|) of eight pairs, one per 32-bit lane.
ONDRAVA_AVX2 inline __m256i magnitudes(const int16_t *pairs) {
  const __m256i a = _mm256_abs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(pairs)));
  return _mm256_and_si256(_mm256_max_epu16(a, _mm256_srli_epi32(a, 16)), _mm256_set1_epi32(0xFFFF));
}

ONDRAVA_AVX2 inline int32_t last_lane(__m256i x) { return _mm256_extract_epi32(x, 7); }

ONDRAVA_AVX2 inline int32_t lanes_max(__m256i x) {
  __m128i m = _mm_max_epi32(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
  m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0xB1));
  return _mm_cvtsi128_si32(m);
}

// ---- The envelope in 16-bit lanes ----
//
// With factors from 0 to 16383 a step moves the envelope by less than 16384,
// and never above 32767 (a rise moves it at most half way to the magnitude).
// So while the envelope before each pair stays at -16384 or above, every
// value after a pair lies within 16 bits and sixteen pairs fit a register:
// the difference's low half is the 16-bit difference, the step
// round_hi16(2 f lo16(d)) is vpmulhrsw, and the rise test m > e is e <= m - 1.
// A block whose settled values go lower (rises of 32768 and more read as
// falls and can take the envelope far down) is left to the portable steps.

// Inclusive prefix sums of the sixteen 16-bit lanes.
ONDRAVA_AVX2 inline __m256i prefix_sums16(__m256i x) {
  x = _mm256_add_epi16(x, _mm256_slli_si256(x, 2));
  x = _mm256_add_epi16(x, _mm256_slli_si256(x, 4));
  x = _mm256_add_epi16(x, _mm256_slli_si256(x, 8));
  const __m256i low_total = _mm256_shuffle_epi8(x, _mm256_set1_epi16(0x0F0E));
  return _mm256_add_epi16(x, _mm256_permute2x128_si256(low_total, low_total, 0x08));
}

// The last lane everywhere.
ONDRAVA_AVX2 inline __m256i broadcast_last16(__m256i x) {
  return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(x, _mm256_set1_epi32(7)),
                             _mm256_set1_epi16(0x0F0E));
}

// max(|L|, |R|) of sixteen pairs as 16-bit lanes (32768 as 0x8000).
ONDRAVA_AVX2 inline __m256i magnitudes16(const int16_t *pairs) {
  const __m256i mask = _mm256_set1_epi32(0xFFFF);
  const __m256i m0 = _mm256_and_si256(magnitudes(pairs), mask);
  const __m256i m1 = _mm256_and_si256(magnitudes(pairs + 16), mask);
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(m0, m1), 0xD8);
}

constexpr int kBlock16 = 32;  // pairs, two registers

// The envelope over whole blocks from *done; returns the largest value after
// a pair (at least `emax`), with e and *done moved on. A block that is still
// changing after kRounds is left for the portable steps.
ONDRAVA_AVX2 int32_t follow_envelope16(const int16_t *buf, int pairs, int &done, int32_t &e,
                                       int16_t att, int16_t dec, int32_t emax) {
  const __m256i f_att = _mm256_set1_epi16(att), f_dec = _mm256_set1_epi16(dec);
  const __m256i one = _mm256_set1_epi16(1);
  __m256i emax_lanes = _mm256_setzero_si256();
  // The envelope in every lane: a block starts from it without a round trip
  // through e, which only decides the next block's way.
  __m256i e_lanes = _mm256_set1_epi16(narrow_16(e));
  // (Once the envelope is below -16384 the 32-bit blocks take over.)
  for (; done + kBlock16 <= pairs && e >= -16384; done += kBlock16) {
    __m256i m[2], m_less[2], before[2], after[2];
    for (int r = 0; r < 2; ++r) {
      m[r] = magnitudes16(buf + 2 * (done + 16 * r));
      m_less[r] = _mm256_sub_epi16(m[r], one);
      before[r] = e_lanes;
    }
    bool settled = false;
    for (int round = 0; round < kRounds && !settled; ++round) {
      __m256i carry = e_lanes;
      __m256i changed = _mm256_setzero_si256();
      for (int r = 0; r < 2; ++r) {
        const __m256i d = _mm256_sub_epi16(m[r], before[r]);
        const __m256i f =
            _mm256_blendv_epi8(f_att, f_dec, _mm256_cmpgt_epi16(before[r], m_less[r]));
        const __m256i step = _mm256_mulhrs_epi16(d, f);
        after[r] = _mm256_add_epi16(prefix_sums16(step), carry);
        const __m256i guess = _mm256_sub_epi16(after[r], step);
        changed = _mm256_or_si256(changed, _mm256_xor_si256(guess, before[r]));
        before[r] = guess;
        carry = broadcast_last16(after[r]);
      }
      settled = _mm256_testz_si256(changed, changed) != 0;
    }
    const __m256i low =
        _mm256_cmpgt_epi16(_mm256_set1_epi16(-16384), _mm256_min_epi16(before[0], before[1]));
    if (!settled || !_mm256_testz_si256(low, low)) {
      const int32_t block_max = follow_envelope_portable(buf + 2 * done, kBlock16, &e, att, dec);
      if (block_max > emax) emax = block_max;
      e_lanes = _mm256_set1_epi16(narrow_16(e));
      continue;
    }
    emax_lanes = _mm256_max_epi16(emax_lanes, _mm256_max_epi16(after[0], after[1]));
    e_lanes = broadcast_last16(after[1]);
    e = wrap_16(_mm256_extract_epi16(after[1], 15));  // the lane read as signed
  }
  // The lanes start at 0, so they hold 0 to 32767: their largest is 65535
  // less the smallest of 65535 less each, which vphminposuw finds at once.
  const __m128i mx =
      _mm_max_epi16(_mm256_castsi256_si128(emax_lanes), _mm256_extracti128_si256(emax_lanes, 1));
  const __m128i ones = _mm_set1_epi16(-1);
  const int32_t lanes = 0xFFFF ^ _mm_extract_epi16(_mm_minpos_epu16(_mm_xor_si128(mx, ones)), 0);
  return lanes > emax ? lanes : emax;
}

}  // namespace

ONDRAVA_AVX2 int32_t follow_envelope_avx2(const int16_t *buf, int pairs, int32_t *env, int16_t att,
                                          int16_t dec) {
  int32_t e = *env;
  int32_t emax = 0;
  int done = 0;
  if (att >= 0 && att < 16384 && dec >= 0 && dec < 16384 && e <= INT16_MAX) {
    emax = follow_envelope16(buf, pairs, done, e, att, dec, emax);
    // (A frame of whole blocks is done: a short frame saves the rest's set-up.)
    if (done == pairs) {
      *env = e;
      return emax;
    }
  }
  __m256i emax_lanes = _mm256_setzero_si256();
  // The factor as a (f, 0) word pair: vpmaddwd gives lo16(d) * f.
  const __m256i f_att = _mm256_set1_epi32(static_cast<uint16_t>(att));
  const __m256i f_dec = _mm256_set1_epi32(static_cast<uint16_t>(dec));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi32(16384);
  const __m256i top = _mm256_set1_epi32(32767);
  const __m256i last = _mm256_set1_epi32(7);
  for (; done + kBlockPairs <= pairs; done += kBlockPairs) {
    __m256i m[kRegisters], before[kRegisters], after[kRegisters];
    for (int r = 0; r < kRegisters; ++r) {
      m[r] = magnitudes(buf + 2 * (done + 8 * r));
      before[r] = _mm256_set1_epi32(e);
    }
    bool settled = false;
    for (int round = 0; round < kRounds && !settled; ++round) {
      __m256i carry = _mm256_set1_epi32(e);
      __m256i changed = zero;
      for (int r = 0; r < kRegisters; ++r) {
        const __m256i d = _mm256_sub_epi32(m[r], before[r]);
        const __m256i f = _mm256_blendv_epi8(f_dec, f_att, _mm256_cmpgt_epi32(d, zero));
        // round_hi16(sat_add32(p, p)) = (p + 16384) >> 15, but 32767 for p = 2^30.
        const __m256i p = _mm256_madd_epi16(d, f);
        const __m256i step =
            _mm256_min_epi32(_mm256_srai_epi32(_mm256_add_epi32(p, half), 15), top);
        after[r] = _mm256_add_epi32(prefix_sums(step), carry);
        const __m256i guess = _mm256_sub_epi32(after[r], step);
        changed = _mm256_or_si256(changed, _mm256_xor_si256(guess, before[r]));
        before[r] = guess;
        carry = _mm256_permutevar8x32_epi32(after[r], last);
      }
      settled = _mm256_testz_si256(changed, changed) != 0;
    }
    if (!settled) {
      const int32_t block_max = follow_envelope_portable(buf + 2 * done, kBlockPairs, &e, att, dec);
      if (block_max > emax) emax = block_max;
      continue;
    }
    for (int r = 0; r < kRegisters; ++r) emax_lanes = _mm256_max_epi32(emax_lanes, after[r]);
    e = last_lane(after[kRegisters - 1]);
  }
  const int32_t tail_max = follow_envelope_portable(buf + 2 * done, pairs - done, &e, att, dec);
  *env = e;
  const int32_t lanes = lanes_max(emax_lanes);
  if (lanes > emax) emax = lanes;
  return tail_max > emax ? tail_max : emax;
}

namespace {

// (s * g + 1024) >> 11 saturated to 16 bits: the sample doubled five times
// with saturation and rounded, for sixteen samples with their pairs' gains.
ONDRAVA_AVX2 inline __m256i gained(__m256i s, __m256i g) {
  const __m256i lo = _mm256_mullo_epi16(s, g);
  const __m256i hi = _mm256_mulhi_epi16(s, g);
  const __m256i round = _mm256_set1_epi32(1024);
  const __m256i p0 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(lo, hi), round), 11);
  const __m256i p1 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_unpackhi_epi16(lo, hi), round), 11);
  return _mm256_packs_epi32(p0, p1);
}

// Applies the gains of eight pairs to their sixteen samples.
ONDRAVA_AVX2 inline void apply_eight(int16_t *buf, __m128i g8) {
  const __m256i g = _mm256_set_m128i(_mm_unpackhi_epi16(g8, g8), _mm_unpacklo_epi16(g8, g8));
  __m256i *at = reinterpret_cast<__m256i *>(buf);
  _mm256_storeu_si256(at, gained(_mm256_loadu_si256(at), g));
}

// The distance d = target - l after one gain_step, for factors above -32768,
// where the doubled high product never saturates: the step is
// 2 (hi16(d) f + q) with q = (lo16(d) f) >> 15, so d' = (d - hi16(d) 2f) - 2q
// (hi16(d) 2f fits 32 bits for such f; f2 is 2f). Carried this way the
// recursion is a sign extension, a multiply, a shift, a doubling and a
// subtraction long, 7 cycles; the gain l = target - d and what follows from it
// stay off it. The two multiplies share one unit, and the one that the
// recursion waits for must go first: written in this order (a compiler puts
// the other one first, and the step takes 8 cycles).
inline int32_t distance_step(int32_t d, int32_t f, int32_t f2) {
  int32_t q, h;
  __asm__(
      "movswl %w[d], %[q]\n\t"
      "imull %[f], %[q]\n\t"
      "movl %[d], %[h]\n\t"
      "sarl $16, %[h]\n\t"
      "imull %[f2], %[h]\n\t"
      "sarl $15, %[q]\n\t"
      "subl %[h], %[d]\n\t"
      "addl %[q], %[q]\n\t"
      "subl %[q], %[d]"
      : [d] "+r"(d), [q] "=&r"(q), [h] "=&r"(h)
      : [f] "r"(f), [f2] "r"(f2)
      : "cc");
  return d;
}

}  // namespace

// Eight pairs at a time: their gains from the recursion, then the samples. The
// vector work on one group has no part in the recursion, so it runs in the
// shadow of the next group's steps. The target stays above the gain, or not,
// for long runs of pairs, so the factor is chosen by a branch that the
// processor predicts, which keeps the choice out of the recursion.
//
// A gain that a step leaves where it is has come to rest: the target is the
// same for the whole frame, so every later step leaves it there too, and the
// rest of the frame takes one constant gain, sixteen pairs at a time. (Near
// the target the step rounds to nothing, so a gain that has caught up with a
// steady level rests there.)
ONDRAVA_AVX2 void apply_gain_avx2(int16_t *buf, int pairs, int32_t target, int16_t att, int16_t dec,
                                  int32_t *gain, int16_t out_scale) {
  int32_t l = *gain;
  int i = 0;
  if (att != INT16_MIN && dec != INT16_MIN) {
    const int32_t att2 = 2 * att, dec2 = 2 * dec;
    int32_t d = wrap_sub32(target, l);
    // A gain already at rest takes the whole frame at once.
    bool resting = distance_step(d, d > 0 ? att : dec, d > 0 ? att2 : dec2) == d;
    // The applied gain round_hi16(2 hi16(l) out_scale) is vpmulhrsw, but for
    // hi16(l) = out_scale = -32768, which it wraps. The distances of a group
    // are stored as they come and taken up one group later, when the stores
    // have long left: the group's gains then come from one load.
    const __m256i target8 = _mm256_set1_epi32(target);
    const __m128i scale = _mm_set1_epi16(out_scale);
    alignas(32) int32_t distances[2][8];
    int pending = -1, slot = 0;  // the group waiting for its samples, and where the next goes
    const auto apply_group = [&](int first, const int32_t *group) ONDRAVA_AVX2 {
      const __m256i dist = _mm256_load_si256(reinterpret_cast<const __m256i *>(group));
      const __m256i hi = _mm256_srai_epi32(_mm256_sub_epi32(target8, dist), 16);
      const __m128i hi8 =
          _mm_packs_epi32(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1));
      apply_eight(buf + 2 * first, _mm_mulhrs_epi16(hi8, scale));
    };
    for (; i + 8 <= pairs && !resting && out_scale != INT16_MIN; i += 8) {
      int32_t before = d;
      int32_t *group = distances[slot];
      for (int k = 0; k < 8; ++k) {
        before = d;
        if (__builtin_expect(d > 0, 1)) {
          d = distance_step(d, att, att2);
        } else {
          d = distance_step(d, dec, dec2);
        }
        group[k] = d;
      }
      if (pending >= 0) apply_group(pending, distances[slot ^ 1]);
      pending = i;
      slot ^= 1;
      resting = d == before;
    }
    if (pending >= 0) apply_group(pending, distances[slot ^ 1]);
    l = wrap_sub32(target, d);
    if (resting) {
      const __m256i g = _mm256_set1_epi16(applied_gain(l, out_scale));
      for (; i + 8 <= pairs; i += 8) {
        __m256i *at = reinterpret_cast<__m256i *>(buf + 2 * i);
        _mm256_storeu_si256(at, gained(_mm256_loadu_si256(at), g));
      }
    }
  }
  for (; i < pairs; ++i) {
    l = gain_step(l, target, att, dec);
    const int16_t gq = applied_gain(l, out_scale);
    buf[2 * i] = gained_sample(buf[2 * i], gq);
    buf[2 * i + 1] = gained_sample(buf[2 * i + 1], gq);
  }
  *gain = l;
}

}  // namespace ondrava::comp
