// Biquad cascade, AVX2 form: a wavefront over every section and channel.
//
// Each of the 2 x S chains (section s of the left or the right channel) has a
// 32-bit lane: register 0 holds the left sections 0 to 3 in its low half and
// the right ones in its high half, register 1 sections 4 to 7 likewise. At
// step t the lane of section s works on sample t - 2s, so its input, the
// output of section s - 1 for the same sample, was made two steps earlier and
// is shifted in from the neighbouring lane (section 0 takes the frame). Every
// lane does exactly the scalar operations of its section, in the same order,
// with the same wrapping, saturation and rounding.
//
// Two forms of one step:
// - the exact step, any state: A = the five products summed with wrapping;
//   t = sat(e + sat(4A)), y = round_hi16(t), e = t - 65536 y;
// - the quick step, valid while |A| stays below 2^29 - 32768 and e within
//   16 bits (then nothing saturates): with X = e + 32768 + 65536 y,
//   X' = (X & 0xFFFF) + 4A, whose high half is the new output and whose low
//   half is the new error plus 32768. The product a1 * y(n-1) is then one
//   vpmaddwd of X with (0, a1), so a step's recursion is a multiply and three
//   single-cycle operations.
// Steps run in blocks of 32 on the quick step; a block whose sums went out of
// range is run again from its start with the exact step. The first and last
// 2 (S - 1) steps, where some lanes have not started or have finished, run
// as quick blocks too, with those lanes held and their sums not counted
// (the exact step with the same lanes held when such a block falls back);
// blocks are split where a register's lanes all start or all finish.
#include <immintrin.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "eq8_forms.h"
#include "forms_util.h"
#include "ondrava_fixed.h"

namespace ondrava::eq {
namespace {

constexpr int kBlockSteps = 32;
constexpr int kLanes = 8;
// A quick block is valid while every sum stays within +-kQuickLimit.
constexpr int32_t kQuickLimit = (1 << 29) - 32769;

// The frame's samples for the steps of one block, and zeros past the frame.
constexpr int kInputPairs = kBlockSteps;

// The state of every lane, explicit: inputs x(n-1), x(n-2), outputs y(n-1),
// y(n-2), error e, each one 32-bit lane per chain (sign-extended values).
struct Lanes {
  __m256i x1, x2, y1, y2, e;
};

// Sections' coefficients as word pairs for vpmaddwd, one register layout each.
struct Coefficients {
  // The exact step's pairs.
  __m256i b0b1;  // (b0, b1): x(n), x(n-1)
  __m256i b2a2;  // (b2, a2): x(n-2), y(n-2)
  __m256i a1;    // (a1, 0): y(n-1) in the low half
  // The quick step's pairs.
  __m256i b1b2;  // (b1, b2): x(n-1), x(n-2)
  __m256i b0a2;  // (b0, a2): x(n), y(n-2)
  __m256i a1hi;  // (0, a1): y(n-1) in the high half of X
};

ONDRAVA_AVX2 inline void store8(int32_t *p, __m256i x) {
  _mm256_store_si256(reinterpret_cast<__m256i *>(p), x);
}

ONDRAVA_AVX2 inline __m256i word_pair(__m256i lo, __m256i hi) {
  return _mm256_blend_epi16(lo, _mm256_slli_epi32(hi, 16), 0xAA);
}

// The inputs of register r's lanes at this step: the previous lane's y(n-2)
// (its output two steps ago, for this lane's sample), and for section 0 the
// frame's sample, which `in` holds in lane 3 (left) and lane 7 (right).
ONDRAVA_AVX2 inline __m256i shifted_in(__m256i y2, __m256i below) {
  return _mm256_alignr_epi8(y2, below, 12);
}

// The exact step of one register's lanes for their inputs x.
ONDRAVA_AVX2 inline void exact_step(Lanes &s, __m256i x, const Coefficients &c) {
  const __m256i r = _mm256_add_epi32(_mm256_madd_epi16(word_pair(x, s.x1), c.b0b1),
                                     _mm256_madd_epi16(word_pair(s.x2, s.y2), c.b2a2));
  const __m256i a = _mm256_add_epi32(r, _mm256_madd_epi16(s.y1, c.a1));
  // q = sat(4A) as far as it matters below: 4A where it fits, otherwise the
  // 32-bit limit on its side.
  const __m256i top = _mm256_set1_epi32((1 << 29) - 1);
  const __m256i clamped = _mm256_min_epi32(_mm256_max_epi32(a, _mm256_set1_epi32(-(1 << 29))), top);
  const __m256i q = _mm256_or_si256(_mm256_slli_epi32(clamped, 2),
                                    _mm256_srli_epi32(_mm256_cmpgt_epi32(a, top), 30));
  // sat(e + q) = e + clamp(q, INT32_MIN - min(e, 0), INT32_MAX - max(e, 0)).
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lb = _mm256_sub_epi32(_mm256_set1_epi32(INT32_MIN), _mm256_min_epi32(s.e, zero));
  const __m256i ub = _mm256_sub_epi32(_mm256_set1_epi32(INT32_MAX), _mm256_max_epi32(s.e, zero));
  const __m256i t = _mm256_add_epi32(s.e, _mm256_min_epi32(_mm256_max_epi32(q, lb), ub));
  // round_hi16(t) = (min(t, INT32_MAX - 32768) + 32768) >> 16.
  const __m256i half = _mm256_set1_epi32(32768);
  const __m256i y = _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_min_epi32(t, _mm256_set1_epi32(INT32_MAX - 32768)), half), 16);
  s.e = _mm256_sub_epi32(t, _mm256_slli_epi32(y, 16));
  s.x2 = s.x1;
  s.x1 = x;
  s.y2 = s.y1;
  s.y1 = y;
}

// Keeps the lanes of `held` (all ones) as they were.
ONDRAVA_AVX2 inline void hold(Lanes &s, const Lanes &before, __m256i held) {
  s.x1 = _mm256_blendv_epi8(s.x1, before.x1, held);
  s.x2 = _mm256_blendv_epi8(s.x2, before.x2, held);
  s.y1 = _mm256_blendv_epi8(s.y1, before.y1, held);
  s.y2 = _mm256_blendv_epi8(s.y2, before.y2, held);
  s.e = _mm256_blendv_epi8(s.e, before.e, held);
}

// A frame pair as the vector `below` of shifted_in for register 0: the low
// half's lane 3 holds the left sample, the high half's lane 3 the right one,
// each sign-extended.
ONDRAVA_AVX2 inline __m256i frame_input(const int16_t *pair) {
  int32_t w;
  std::memcpy(&w, pair, sizeof w);
  const __m256i b = _mm256_set1_epi32(w);
  // Low half: the left sample (low word); high half: the right (high word).
  return _mm256_srai_epi32(_mm256_sllv_epi32(b, _mm256_setr_epi32(16, 16, 16, 16, 0, 0, 0, 0)), 16);
}

// Four 32-bit values in each 128-bit half, and eight values.
ONDRAVA_AVX2 inline __m256i both_halves(int32_t a, int32_t b, int32_t c, int32_t d) {
  return _mm256_broadcastsi128_si256(_mm_setr_epi32(a, b, c, d));
}

ONDRAVA_AVX2 inline __m256i lanes8(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                                   int32_t g, int32_t h) {
  return _mm256_setr_epi32(a, b, c, d, e, f, g, h);
}

template <int kSections>
struct Wavefront {
  static constexpr size_t kRegs = (kSections + 3) / 4;
  static constexpr int kDelay = 2 * (kSections - 1);  // steps from input to output
  static constexpr int kLast = kSections - 1;         // the output's section
  static constexpr int kOutReg = kLast / 4;
  static constexpr int kOutLane = kLast % 4;

  Coefficients c[kRegs];
  Lanes s[kRegs];
  __m256i section[kRegs];  // each lane's section index

  // The lanes' coefficients and states from the records, straight into the
  // registers: each record's adjacent 16-bit fields read as one 32-bit word,
  // the left and right halves' coefficients one 128-bit half broadcast. (Lane
  // by lane through arrays in memory this took 50 ns, a tenth of a 64-pair
  // frame.) Lanes past the last section are zero.
  ONDRAVA_AVX2 void load(const sEqFilterCoefficients_fixed *coef, const sEqBuffer_fixed *hist,
                         int stride) {
    const auto word = [](const void *p) {
      int32_t w;
      std::memcpy(&w, p, sizeof w);
      return w;
    };
    for (size_t r = 0; r < kRegs; ++r) {
      const int s0 = 4 * static_cast<int>(r);
      // (b0, b1), (b2, a1) and (a1, a2) of lane j (j < 4), and a lane's
      // (x(n-1), x(n-2)), (y(n-1), y(n-2)) and error.
      const auto coef_word = [&](int j, size_t offset) {
        return s0 + j < kSections ? word(reinterpret_cast<const char *>(&coef[s0 + j]) + offset)
                                  : 0;
      };
      const auto state = [&](int j, size_t offset) {
        const int sc = s0 + (j & 3);
        return sc < kSections
                   ? word(reinterpret_cast<const char *>(&hist[(j < 4 ? 0 : stride) + sc]) + offset)
                   : 0;
      };
      constexpr size_t kB0 = offsetof(sEqFilterCoefficients_fixed, b0);
      constexpr size_t kB2 = offsetof(sEqFilterCoefficients_fixed, b2);
      constexpr size_t kA1 = offsetof(sEqFilterCoefficients_fixed, a1);
      const __m256i w01 =
          both_halves(coef_word(0, kB0), coef_word(1, kB0), coef_word(2, kB0), coef_word(3, kB0));
      const __m256i w23 =
          both_halves(coef_word(0, kB2), coef_word(1, kB2), coef_word(2, kB2), coef_word(3, kB2));
      const __m256i w34 =
          both_halves(coef_word(0, kA1), coef_word(1, kA1), coef_word(2, kA1), coef_word(3, kA1));
      const __m256i a2hi = _mm256_andnot_si256(_mm256_set1_epi32(0xFFFF), w34);
      c[r] = {w01,
              _mm256_blend_epi16(w23, a2hi, 0xAA),
              _mm256_srli_epi32(w23, 16),
              _mm256_or_si256(_mm256_srli_epi32(w01, 16), _mm256_slli_epi32(w23, 16)),
              _mm256_blend_epi16(w01, a2hi, 0xAA),
              _mm256_slli_epi32(w34, 16)};
      constexpr size_t kX = offsetof(sEqBuffer_fixed, x);
      constexpr size_t kY = offsetof(sEqBuffer_fixed, y_hi);
      constexpr size_t kE = offsetof(sEqBuffer_fixed, roundErr);
      const __m256i xs = lanes8(state(0, kX), state(1, kX), state(2, kX), state(3, kX),
                                state(4, kX), state(5, kX), state(6, kX), state(7, kX));
      const __m256i ys = lanes8(state(0, kY), state(1, kY), state(2, kY), state(3, kY),
                                state(4, kY), state(5, kY), state(6, kY), state(7, kY));
      const __m256i es = lanes8(state(0, kE), state(1, kE), state(2, kE), state(3, kE),
                                state(4, kE), state(5, kE), state(6, kE), state(7, kE));
      s[r] = {_mm256_srai_epi32(_mm256_slli_epi32(xs, 16), 16), _mm256_srai_epi32(xs, 16),
              _mm256_srai_epi32(_mm256_slli_epi32(ys, 16), 16), _mm256_srai_epi32(ys, 16), es};
      section[r] = _mm256_setr_epi32(s0, s0 + 1, s0 + 2, s0 + 3, s0, s0 + 1, s0 + 2, s0 + 3);
    }
  }

  // The lanes' states back into the records, each pair of 16-bit fields as
  // one word.
  ONDRAVA_AVX2 void store(sEqBuffer_fixed *hist, int stride) const {
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    for (size_t r = 0; r < kRegs; ++r) {
      alignas(32) int32_t xs[kLanes], ys[kLanes], e[kLanes];
      store8(xs, _mm256_or_si256(_mm256_and_si256(s[r].x1, low), _mm256_slli_epi32(s[r].x2, 16)));
      store8(ys, _mm256_or_si256(_mm256_and_si256(s[r].y1, low), _mm256_slli_epi32(s[r].y2, 16)));
      store8(e, s[r].e);
      for (int j = 0; j < kLanes; ++j) {
        const int sc = 4 * static_cast<int>(r) + (j & 3);
        if (sc >= kSections) continue;
        sEqBuffer_fixed &h = hist[(j < 4 ? 0 : stride) + sc];
        std::memcpy(h.x, &xs[j], sizeof xs[j]);
        std::memcpy(h.y_hi, &ys[j], sizeof ys[j]);
        h.roundErr = e[j];
      }
    }
  }

  // The output pair of this step (section kLast's new outputs).
  ONDRAVA_AVX2 void put_output(int16_t *pair, __m256i y) const {
    pair[0] = narrow_16(_mm256_extract_epi32(y, kOutLane));
    pair[1] = narrow_16(_mm256_extract_epi32(y, kOutLane + 4));
  }

  // The outputs every lane made one and two steps ago, held or not: the
  // inputs shifted into the next lanes. Outside the first and last steps no
  // lane is held and they are the states' y(n-1) and y(n-2).
  __m256i made1[kRegs], made2[kRegs];

  ONDRAVA_AVX2 void outputs_from_states() {
    for (size_t r = 0; r < kRegs; ++r) {
      made1[r] = s[r].y1;
      made2[r] = s[r].y2;
    }
  }

  // One exact step of every lane. With `edges`, lanes whose sample
  // n = t - 2 s lies outside the frame are held: they have not started, or
  // have finished and keep their final state. A lane reads the previous
  // lane's output for its sample only while both work on the frame.
  ONDRAVA_AVX2 void exact(int t, const int16_t *input_pair, int pairs, bool edges) {
    const __m256i in = frame_input(input_pair);
    __m256i x[kRegs];
    x[0] = shifted_in(made2[0], in);
    if constexpr (kRegs > 1) x[1] = shifted_in(made2[1], made2[0]);
    for (size_t r = 0; r < kRegs; ++r) {
      const Lanes before = s[r];
      exact_step(s[r], x[r], c[r]);
      made2[r] = made1[r];
      made1[r] = s[r].y1;
      if (edges) {
        const __m256i n =
            _mm256_sub_epi32(_mm256_set1_epi32(t), _mm256_add_epi32(section[r], section[r]));
        const __m256i early = _mm256_cmpgt_epi32(_mm256_setzero_si256(), n);
        const __m256i late = _mm256_cmpgt_epi32(n, _mm256_set1_epi32(pairs - 1));
        hold(s[r], before, _mm256_or_si256(early, late));
      }
    }
  }

  // Quick steps t0 .. t0 + n - 1 (n at most kBlockSteps) from the block's
  // inputs, the registers whose lanes all rest (`runs` false) left as they
  // are; false, with the state untouched, where a sum went out of range or an
  // error was outside 16 bits. The outputs of the steps past the delay go to
  // the frame `buf`. With kEdge, some lanes have not started or have finished
  // in the block: they are held, their sums do not count, and what they made
  // is passed on as the exact steps pass it on (the last value again).
  template <bool kEdge, int kSteps = 0>
  ONDRAVA_AVX2 bool quick_block(int t0, int n_steps, const int16_t *input, int16_t *buf, int pairs,
                                const bool (&runs)[kRegs]) {
    // (A whole block of the middle has its length fixed, for the compiler.)
    const int n = kSteps != 0 ? kSteps : n_steps;
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i half = _mm256_set1_epi32(32768);
    // Per register: X1, X2 the quick states X of the last two steps (their
    // high halves are y(n-1), y(n-2)); H1 the last input in the high half;
    // P1 the word pair (x(n-1), x(n-2)); M2 what the lanes made two steps
    // ago, in the high half (X2 itself where no lane is held).
    __m256i x1_state[kRegs], x2_state[kRegs], h1[kRegs], p1[kRegs], m2[kRegs];
    for (size_t r = 0; r < kRegs; ++r) {
      const __m256i e_ok = _mm256_and_si256(_mm256_cmpgt_epi32(s[r].e, _mm256_set1_epi32(-32769)),
                                            _mm256_cmpgt_epi32(half, s[r].e));
      if (_mm256_movemask_epi8(e_ok) != -1) return false;
      x1_state[r] =
          _mm256_add_epi32(_mm256_add_epi32(s[r].e, half), _mm256_slli_epi32(s[r].y1, 16));
      x2_state[r] = _mm256_slli_epi32(s[r].y2, 16);
      h1[r] = _mm256_slli_epi32(s[r].x1, 16);
      p1[r] = word_pair(s[r].x1, s[r].x2);
      m2[r] = _mm256_slli_epi32(made2[r], 16);
    }
    __m256i largest = _mm256_setzero_si256();  // the largest |A|, unsigned
    const __m256i in_shift = _mm256_setr_epi32(16, 16, 16, 16, 0, 0, 0, 0);
    for (int k = 0; k < n; ++k) {
      // The inputs in the high halves: the frame's samples for section 0,
      // for the others the previous lane's output of two steps ago.
      int32_t w;
      std::memcpy(&w, input + 2 * k, sizeof w);
      const __m256i in = _mm256_sllv_epi32(_mm256_set1_epi32(w), in_shift);
      const __m256i *made_before = kEdge ? m2 : x2_state;
      __m256i xh[kRegs];
      xh[0] = _mm256_alignr_epi8(made_before[0], in, 12);
      if constexpr (kRegs > 1) xh[1] = _mm256_alignr_epi8(made_before[1], made_before[0], 12);
      for (size_t r = 0; r < kRegs; ++r) {
        if (kEdge && !runs[r]) {
          m2[r] = x1_state[r];
          continue;
        }
        const __m256i xs = _mm256_srli_epi32(xh[r], 16);
        const __m256i p = _mm256_blend_epi16(xs, h1[r], 0xAA);        // x(n), x(n-1)
        const __m256i g = _mm256_blend_epi16(xs, x2_state[r], 0xAA);  // x(n), y(n-2)
        const __m256i sum = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(p1[r], c[r].b1b2), _mm256_madd_epi16(g, c[r].b0a2)),
            _mm256_madd_epi16(x1_state[r], c[r].a1hi));
        const __m256i next =
            _mm256_add_epi32(_mm256_and_si256(x1_state[r], low), _mm256_slli_epi32(sum, 2));
        if constexpr (kEdge) {
          const __m256i lane_n =
              _mm256_sub_epi32(_mm256_set1_epi32(t0 + k), _mm256_add_epi32(section[r], section[r]));
          const __m256i held =
              _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), lane_n),
                              _mm256_cmpgt_epi32(lane_n, _mm256_set1_epi32(pairs - 1)));
          largest = _mm256_max_epu32(largest, _mm256_andnot_si256(held, _mm256_abs_epi32(sum)));
          m2[r] = x1_state[r];
          x2_state[r] = _mm256_blendv_epi8(x1_state[r], x2_state[r], held);
          x1_state[r] = _mm256_blendv_epi8(next, x1_state[r], held);
          h1[r] = _mm256_blendv_epi8(xh[r], h1[r], held);
          p1[r] = _mm256_blendv_epi8(p, p1[r], held);
        } else {
          largest = _mm256_max_epu32(largest, _mm256_abs_epi32(sum));
          x2_state[r] = x1_state[r];
          x1_state[r] = next;
          h1[r] = xh[r];
          p1[r] = p;
        }
      }
      _mm256_store_si256(reinterpret_cast<__m256i *>(made[k]), x1_state[kOutReg]);
    }
    // Some |A| above the limit (unsigned, so that |INT32_MIN| counts): the
    // largest and the limit differ in their maximum.
    const __m256i limit = _mm256_set1_epi32(kQuickLimit);
    const __m256i beyond = _mm256_xor_si256(_mm256_max_epu32(largest, limit), limit);
    if (!_mm256_testz_si256(beyond, beyond)) return false;
    for (int k = 0; k < n; ++k) {
      const int at = t0 + k - kDelay;
      if (kEdge && at < 0) continue;
      buf[2 * at] = made[k][2 * kOutLane + 1];
      buf[2 * at + 1] = made[k][2 * kOutLane + 9];
    }
    for (size_t r = 0; r < kRegs; ++r) {
      s[r].y1 = _mm256_srai_epi32(x1_state[r], 16);
      s[r].e = _mm256_sub_epi32(_mm256_and_si256(x1_state[r], low), half);
      s[r].y2 = _mm256_srai_epi32(x2_state[r], 16);
      s[r].x1 = _mm256_srai_epi32(h1[r], 16);
      s[r].x2 = _mm256_srai_epi32(p1[r], 16);
      made1[r] = s[r].y1;
      made2[r] = kEdge ? _mm256_srai_epi32(m2[r], 16) : s[r].y2;
    }
    return true;
  }

  // The output section's quick states of a block, stored as registers and
  // read back as their 16-bit halves for the outputs.
  alignas(32) int16_t made[kBlockSteps][16];
};

// The frame's pairs t .. t + in_frame - 1 into `input` (kInputPairs pairs),
// zeros after them: masked loads of eight pairs at a time, where two calls of
// the C runtime (a copy and a fill) cost more than a short block's steps.
ONDRAVA_AVX2 inline void block_inputs(int16_t *input, const int16_t *buf, int t, int in_frame) {
  static_assert(kInputPairs % 8 == 0);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int v = 0; v < kInputPairs; v += 8) {
    __m256i pairs8 = _mm256_setzero_si256();
    if (v < in_frame) {
      const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(in_frame - v), lane);
      pairs8 = _mm256_maskload_epi32(reinterpret_cast<const int *>(buf + 2 * (t + v)), mask);
    }
    _mm256_store_si256(reinterpret_cast<__m256i *>(input + 2 * v), pairs8);
  }
}

template <int kSections>
ONDRAVA_AVX2 void cascade(int16_t *buf, int pairs, const sEqFilterCoefficients_fixed *coef,
                          sEqBuffer_fixed *hist, int stride) {
  using W = Wavefront<kSections>;
  W w;
  w.load(coef, hist, stride);

  // Step t reads the frame's sample t and writes the outputs of sample
  // t - kDelay, which it has read before. A quick block that is run again
  // from its start reads its inputs from a copy.
  const int steps = pairs + W::kDelay;
  alignas(32) int16_t input[2 * kInputPairs];
  int16_t discard[2];
  const auto output_at = [&](int t) -> int16_t * {
    return t >= W::kDelay ? buf + 2 * (t - W::kDelay) : discard;
  };
  // Blocks of quick steps, split where a register's lanes start or have all
  // finished and where the edges begin and end: the first lane of register
  // r starts at step 8 r, its last finishes at pairs - 1 + 2 (last section).
  int first[W::kRegs], last[W::kRegs];
  for (size_t r = 0; r < W::kRegs; ++r) {
    const int top =
        4 * static_cast<int>(r) + 3 < kSections - 1 ? 4 * static_cast<int>(r) + 3 : kSections - 1;
    first[r] = 8 * static_cast<int>(r);
    last[r] = pairs - 1 + 2 * top;
  }
  w.outputs_from_states();
  for (int t = 0; t < steps;) {
    int end = t + kBlockSteps < steps ? t + kBlockSteps : steps;
    for (const int at : {W::kDelay, pairs}) {
      if (at > t && at < end) end = at;
    }
    bool runs[W::kRegs];
    for (size_t r = 0; r < W::kRegs; ++r) {
      if (first[r] > t && first[r] < end) end = first[r];
      if (last[r] + 1 > t && last[r] + 1 < end) end = last[r] + 1;
    }
    for (size_t r = 0; r < W::kRegs; ++r) runs[r] = t >= first[r] && t <= last[r];
    const int n = end - t;
    const bool edge = t < W::kDelay || end > pairs;
    // The block's inputs, zeros past the frame (a block run again from its
    // start reads them here, as the outputs may have overwritten the frame).
    const int in_frame = pairs - t < n ? (pairs - t > 0 ? pairs - t : 0) : n;
    block_inputs(input, buf, t, in_frame);
    const bool quick =
        edge ? w.template quick_block<true>(t, n, input, buf, pairs, runs)
        : n == kBlockSteps
            ? w.template quick_block<false, kBlockSteps>(t, n, input, buf, pairs, runs)
            : w.template quick_block<false>(t, n, input, buf, pairs, runs);
    if (!quick) {
      for (int k = 0; k < n; ++k) {
        w.exact(t + k, input + 2 * k, pairs, edge);
        w.put_output(output_at(t + k), w.made1[W::kOutReg]);
      }
    }
    t = end;
  }
  // Every lane is now held at the state after its last sample.
  w.store(hist, stride);
}

}  // namespace

ONDRAVA_AVX2 void biquad_cascade_avx2(int16_t *buf, int pairs,
                                      const sEqFilterCoefficients_fixed *coef,
                                      sEqBuffer_fixed *hist, int stride, int sections) {
  if (pairs <= 0 || sections < 1 || sections > kBands) return;
  // The equalizer runs eight sections, the single-section kernels one; other
  // counts, which no module runs, keep the portable form.
  forms::fast_or_portable<1, kBands>(
      cascade_apart(buf, pairs, coef, hist, stride, sections), sections,
      [&]<int kSections>() { cascade<kSections>(buf, pairs, coef, hist, stride); },
      [&] { biquad_cascade_portable(buf, pairs, coef, hist, stride, sections); });
}

}  // namespace ondrava::eq
