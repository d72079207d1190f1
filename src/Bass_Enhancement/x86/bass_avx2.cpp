// Bass enhancement, the mixed kernel's fast form (x86-64 with AVX2).
//
// The same steps as the portable kernel, arranged so that the frame's state
// lives in registers for the whole frame and each step takes fewer
// instructions; every one is the same 32-bit arithmetic, wrapping where the
// portable form wraps:
//
// - The rounding error that the three resonators share is carried as
//   s = 32768 - err: the resonator output v = (X - err + 32768) >> 16 is then
//   (X + s) >> 16 and the next error's s is (X + s) & 0xFFFF, an add and a
//   mask on the chain that runs through all three resonators.
// - Products that the kernel doubles take the doubled coefficient (2a, 2b,
//   2 c1, 2 c2), the doubling then wrapping in the product as it wraps in the
//   doubled sum.
// - The three resonators run on the same input: after two pairs their input
//   histories are the same, and from then on one history serves all three
//   (c0 x - c0 x2 = c0 (x - x2), wrapping).
// - A block whose coefficients are one of the profiles' sets runs with them
//   as constants in the code, which frees the registers they would hold;
//   any other block runs the same code with them in variables.
// - The integrator takes shorter forms of its own steps (written beside them
//   below), which shorten the loop-carried chain through it.
#include <immintrin.h>

#include <cstdint>

#include "bass_forms.h"
#include "bass_state.h"
#include "forms_util.h"
#include "ondrava_fixed.h"

namespace ondrava::bass {
namespace {

constexpr uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }
constexpr int32_t s32(uint32_t v) { return static_cast<int32_t>(v); }

// A mixed set: the low-pass (b, a) that both low-passes run, and the three
// resonators (c0, c1, c2).
struct MixedSet {
  int16_t b, a;
  int16_t c[3][3];
};

constexpr MixedSet kSets[] = {
    {277, 32212, {{11951, 32720, 180}, {10055, 32696, 270}, {8460, 32672, 360}}},      // 40
    {414, 31938, {{11951, 32696, 270}, {10055, 32660, 405}, {8461, 32623, 540}}},      // 60
    {1976, 28814, {{11954, 32391, 1341}, {10062, 32184, 2000}, {8470, 31965, 2651}}},  // 300
    {2586, 27595, {{11957, 32255, 1781}, {10067, 31965, 2651}, {8479, 31653, 3507}}},  // 400
    {3964, 24839, {{12381, 32118, 2143}, {10429, 31744, 3184}, {8789, 31339, 4203}}},  // 640
    {2586, 27595, {{12377, 32258, 1721}, {10422, 31972, 2562}, {8777, 31666, 3389}}},  // 1200
    {3174, 26419, {{12381, 32118, 2143}, {10429, 31744, 3184}, {8789, 31339, 4203}}},  // 1500
    {3742, 25283, {{12386, 31972, 2562}, {10439, 31505, 3798}, {8803, 30994, 5002}}},  // 1800
};

// The coefficients as constants of the code (one set) or as variables.
template <MixedSet K>
struct Constants {
  static constexpr int32_t b2 = 2 * K.b, a2 = 2 * K.a;
  static constexpr int32_t c0(int r) { return K.c[r][0]; }
  static constexpr int32_t c1(int r) { return K.c[r][1]; }
  static constexpr int32_t c2(int r) { return K.c[r][2]; }
};

struct Variables {
  int32_t b2, a2;
  int32_t c[3][3];
  int32_t c0(int r) const { return c[r][0]; }
  int32_t c1(int r) const { return c[r][1]; }
  int32_t c2(int r) const { return c[r][2]; }
};

// Everything a frame carries, as 32-bit values.
struct State {
  int32_t m1, m2;        // the two low-passes
  int32_t x1[3], x2[3];  // the resonators' inputs one and two pairs back
  int32_t t[3], v[3];    // their states
  uint32_t s;            // 32768 - the shared rounding error
  int32_t level, integrator;
};

constexpr int32_t kAttack = 29256, kDecay = 32756;

// Pairs of one block: its products from the input, then the recursions pair
// by pair, then the outputs, the first and last stage eight pairs at a time.
constexpr int kBlock = 64;

// What the recursions leave for the output stage, per pair of a block.
struct Block {
  alignas(32) int32_t p[kBlock];      // 2 b mono, the rough low-pass's input term
  alignas(32) int32_t y1[kBlock];     // the rough low-pass
  alignas(32) int32_t i_new[kBlock];  // the integrator before its 16-bit store
  alignas(32) int32_t e[kBlock];      // the resonators' sum
};

// One pair's recursions. With `shared`, every resonator's input history is
// the first's.
template <bool shared, class C>
ONDRAVA_AVX2 inline void pair(const C &k, State &st, Block &b, int j) {
  const uint32_t p = u32(b.p[j]);
  const int32_t y1 = s32(u32(st.m1) + p + 32768u) >> 16;
  st.m1 = s32(p + u32(y1) * u32(k.a2));
  const uint32_t q = u32(y1) * u32(k.b2);
  const int32_t y2 = s32(u32(st.m2) + q + 32768u) >> 16;
  st.m2 = s32(q + u32(y2) * u32(k.a2));
  b.y1[j] = y1;

  // The resonators: the rotation c1 t - c2 v, c2 t + c1 v of (t, v) in three
  // products, k1 = c1 (t + v), k2 = t (c2 - c1), k3 = v (c1 + c2):
  // c1 t - c2 v = k1 - k3 and c2 t + c1 v = k1 + k2, exactly (and so also
  // wrapping).
  int32_t e = 0;
  for (int r = 0; r < 3; ++r) {
    const int h = shared ? 0 : r;
    const uint32_t dx = u32(y2 - st.x2[h]);
    if (!shared || r == 2) {
      st.x2[h] = st.x1[h];
      st.x1[h] = y2;
    }
    const uint32_t k1 = u32(k.c1(r)) * u32(st.t[r] + st.v[r]);
    const uint32_t k2 = u32(st.t[r]) * u32(k.c2(r) - k.c1(r));
    const uint32_t k3 = u32(st.v[r]) * u32(k.c1(r) + k.c2(r));
    const uint32_t acc = u32(k.c0(r)) * dx + (k1 - k3);
    const uint32_t x = 2u * (k1 + k2);
    st.t[r] = lo16(s32(acc + 16384u) >> 15);
    const uint32_t sum = x + st.s;
    st.v[r] = s32(sum) >> 16;
    st.s = sum & 0xFFFFu;
    e += st.v[r];
  }
  b.e[j] = e;

  // The envelope: one product, of the difference or its negation by the
  // attack or decay factor, chosen without a branch (the sign of the
  // difference follows the signal).
  const int32_t magnitude = e < 0 ? -e : e;
  const int32_t d = magnitude - st.level;
  const int32_t rising = -static_cast<int32_t>(d > 0);  // all ones or zero
  const int32_t dm = (d ^ ~rising) - ~rising;           // d rising, -d falling
  const int32_t f = (kAttack & rising) | (kDecay & ~rising);
  const int32_t r = (lo16(dm) * f + 16384) >> 15;
  const int32_t level = lo16(magnitude + ((r ^ rising) - rising));
  st.level = level;

  // The integrator, I its value before this pair:
  //   lo16(a1) = lo16((level I + 16384) >> 15) = (2 level I + 32768) >> 16
  //   lo16(a2) = lo16((a1^2 + 512) >> 10) = (64 a1^2 + 32768) >> 16
  //   lo16(727 - a3) = lo16((744959 - a2 I) >> 10) = (47677376 - 64 a2 I) >> 16
  //   I' = I + ((655 lo16(727 - a3) + 16384) >> 15) = (655 w + 32768 I + 16384) >> 15
  // each product wrapping: only the 16 bits above the low 16 are kept.
  const int32_t i_old = st.integrator;
  const int32_t a1 = s32(u32(2 * level) * u32(i_old) + 32768u) >> 16;
  const int32_t a2 = s32(u32(a1) * u32(64 * a1) + 32768u) >> 16;
  const int32_t w = s32(47677376u + u32(a2) * u32(-64 * i_old)) >> 16;
  int32_t i_new = (655 * w + 32768 * i_old + 16384) >> 15;
  // The limit holds for long runs (in silence) or not at all (in music), and
  // a value below -32768, whose store wraps, does not come up: branches the
  // processor predicts keep both off the chain.
  if (__builtin_expect(i_new > 32767, 0)) i_new = 32767;
  b.i_new[j] = i_new;
  if (__builtin_expect(i_new < -32768, 0)) i_new = lo16(i_new);
  st.integrator = i_new;
}

// The rough low-pass's input terms 2 b mono of `n` pairs (n a multiple of 8,
// or the rest of the frame pair by pair).
ONDRAVA_AVX2 inline void inputs(const int16_t *in, int n, int32_t b2, Block &b) {
  int j = 0;
  const __m256i ones = _mm256_set1_epi16(1), coef = _mm256_set1_epi32(b2);
  for (; j + 8 <= n; j += 8) {
    const __m256i lr = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 2 * j));
    const __m256i mono = _mm256_srai_epi32(_mm256_madd_epi16(lr, ones), 1);
    _mm256_store_si256(reinterpret_cast<__m256i *>(b.p + j), _mm256_mullo_epi32(mono, coef));
  }
  for (; j < n; ++j) b.p[j] = s32(u32((in[2 * j] + in[2 * j + 1]) >> 1) * u32(b2));
}

ONDRAVA_AVX2 inline __m256i low16(__m256i v) {
  return _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
}

ONDRAVA_AVX2 inline __m256i lanes(const int32_t *v) {
  return _mm256_load_si256(reinterpret_cast<const __m256i *>(v));
}

// The gained signal h = (I' >> 1) e / 2048 rounded, o = h gain rounded, and
// the outputs x - y1 / 2 - o, stored as their low 16 bits.
ONDRAVA_AVX2 inline void outputs(const int16_t *in, int16_t *out, int n, int16_t gain,
                                 const Block &b) {
  int j = 0;
  const __m256i g16 = _mm256_set1_epi32(gain);
  const __m256i half16 = _mm256_set1_epi32(32768), half15 = _mm256_set1_epi32(16384);
  for (; j + 8 <= n; j += 8) {
    const __m256i i_half = low16(_mm256_srai_epi32(lanes(b.i_new + j), 1));
    const __m256i g = _mm256_slli_epi32(_mm256_mullo_epi32(i_half, low16(lanes(b.e + j))), 6);
    const __m256i h = _mm256_srai_epi32(_mm256_add_epi32(g, half16), 16);
    const __m256i o = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(h, g16), half15), 15);
    const __m256i t = _mm256_add_epi32(_mm256_srai_epi32(lanes(b.y1 + j), 1), o);
    // (y1 / 2 + o) in both halves of each pair, then x - it, wrapping in 16 bits.
    const __m256i both = _mm256_blend_epi16(t, _mm256_slli_epi32(t, 16), 0xAA);
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 2 * j));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 2 * j), _mm256_sub_epi16(x, both));
  }
  for (; j < n; ++j) {
    const int32_t g = s32(u32(lo16(b.i_new[j] >> 1) * lo16(b.e[j])) << 6);
    const int32_t h = s32(u32(g) + 32768u) >> 16;
    const int32_t o = (h * gain + 16384) >> 15;
    const int32_t sub = b.y1[j] >> 1;
    const int16_t x_l = in[2 * j], x_r = in[2 * j + 1];
    out[2 * j] = lo16(x_l - sub - o);
    out[2 * j + 1] = lo16(x_r - sub - o);
  }
}

template <class C>
ONDRAVA_AVX2 void run(const C &k, const int16_t *in, int16_t *out, int pairs, State &state,
                      int16_t gain) {
  // A copy of its own, which the block's stores cannot reach: it stays in
  // registers.
  State st = state;
  Block b;
  for (int at = 0; at < pairs; at += kBlock) {
    const int n = pairs - at < kBlock ? pairs - at : kBlock;
    const int16_t *block_in = in + 2 * at;
    inputs(block_in, n, k.b2, b);
    int j = 0;
    // The first two pairs of the frame with each resonator's own history.
    for (; at == 0 && j < n && j < 2; ++j) pair<false>(k, st, b, j);
    if (at == 0 && j == 2) {
      for (int r = 1; r < 3; ++r) {
        st.x1[r] = st.x1[0];
        st.x2[r] = st.x2[0];
      }
    }
    if (at > 0 || j == 2) {
      for (; j < n; ++j) pair<true>(k, st, b, j);
    }
    outputs(block_in, out + 2 * at, n, gain, b);
  }
  state = st;
}

template <int kSet>
ONDRAVA_AVX2 void run_set(const int16_t *in, int16_t *out, int pairs, State &st, int16_t gain) {
  run(Constants<kSets[kSet]>{}, in, out, pairs, st, gain);
}

using SetRun = void (*)(const int16_t *, int16_t *, int, State &, int16_t);
constexpr SetRun kSetRuns[] = {run_set<0>, run_set<1>, run_set<2>, run_set<3>,
                               run_set<4>, run_set<5>, run_set<6>, run_set<7>};
static_assert(sizeof kSetRuns / sizeof kSetRuns[0] == sizeof kSets / sizeof kSets[0]);

bool same_set(const MixedSet &k, const int16_t *lp, const int16_t *const bands[3]) {
  if (lp[0] != k.b || lp[2] != k.a) return false;
  for (int r = 0; r < 3; ++r) {
    for (int j = 0; j < 3; ++j) {
      if (bands[r][j] != k.c[r][j]) return false;
    }
  }
  return true;
}

// The states the kernel reads and writes, none meeting another or the frame
// (the portable kernel's contract; the fast form checks it).
bool states_apart(const BEMemStruct *p) {
  const size_t frame = sizeof(int16_t) * static_cast<size_t>(p->FrameLength);
  const void *at[] = {p->roughOnepoleFilterMem,
                      p->bassExtractingFilterMem,
                      p->fstBpfMem,
                      p->scndBpfMem,
                      p->thdBpfMem,
                      &BE_STATIC_MEM};
  const size_t bytes[] = {sizeof(int32_t),     sizeof(int32_t),     4 * sizeof(int16_t),
                          4 * sizeof(int16_t), 4 * sizeof(int16_t), sizeof BE_STATIC_MEM};
  for (int i = 0; i < 6; ++i) {
    if (!forms::disjoint(at[i], bytes[i], p->InBuf, frame) ||
        !forms::disjoint(at[i], bytes[i], p->OutBuf, frame)) {
      return false;
    }
    for (int j = i + 1; j < 6; ++j) {
      if (!forms::disjoint(at[i], bytes[i], at[j], bytes[j])) return false;
    }
  }
  return true;
}

}  // namespace

ONDRAVA_AVX2 void mixed_avx2(BEMemStruct *p) {
  // The frame runs in blocks: the output must be the input itself or apart
  // from it.
  const size_t frame = sizeof(int16_t) * static_cast<size_t>(p != nullptr ? p->FrameLength : 0);
  if (!kernel_ready(p, kMixed) || !states_apart(p) ||
      (p->InBuf != p->OutBuf && !forms::disjoint(p->InBuf, frame, p->OutBuf, frame))) {
    mixed_portable(p);
    return;
  }
  // The two low-passes share one state pair but may have different records:
  // the fast loop takes one record for both.
  const int16_t *lp = p->roughOnepoleLpfCoeff;
  const int16_t *lp2 = p->bassExtractingLpfCoeff;
  if (lp[0] != lp2[0] || lp[2] != lp2[2]) {
    mixed_portable(p);
    return;
  }
  const int16_t *const bands[3] = {p->fstBpfCoeff, p->scndBpfCoeff, p->thdBpfCoeff};
  int16_t *const mems[3] = {p->fstBpfMem, p->scndBpfMem, p->thdBpfMem};

  State st{};
  st.m1 = *p->roughOnepoleFilterMem;
  st.m2 = *p->bassExtractingFilterMem;
  for (int r = 0; r < 3; ++r) {
    st.x1[r] = mems[r][0];
    st.x2[r] = mems[r][1];
    st.t[r] = mems[r][2];
    st.v[r] = mems[r][3];
  }
  st.s = 32768u - u32(BE_STATIC_MEM.RoundErr);
  st.level = BE_STATIC_MEM.FasdLevel_fixed;
  st.integrator = BE_STATIC_MEM.Integrator_fixed;

  const int len = p->FrameLength;
  const int pairs = len / 2;
  const int16_t gain = p->Gain;
  bool done = false;
  for (size_t set = 0; set < sizeof kSets / sizeof kSets[0] && !done; ++set) {
    if (same_set(kSets[set], lp, bands)) {
      kSetRuns[set](p->InBuf, p->OutBuf, pairs, st, gain);
      done = true;
    }
  }
  if (!done) {
    Variables k{2 * lp[0], 2 * lp[2], {}};
    for (int r = 0; r < 3; ++r) {
      for (int j = 0; j < 3; ++j) k.c[r][j] = bands[r][j];
    }
    run(k, p->InBuf, p->OutBuf, pairs, st, gain);
  }
  if (len % 2 != 0) p->OutBuf[len - 1] = p->InBuf[len - 1];

  *p->roughOnepoleFilterMem = st.m1;
  *p->bassExtractingFilterMem = st.m2;
  if (pairs >= 2) {
    for (int r = 1; r < 3; ++r) {
      st.x1[r] = st.x1[0];
      st.x2[r] = st.x2[0];
    }
  }
  for (int r = 0; r < 3; ++r) {
    mems[r][0] = lo16(st.x1[r]);
    mems[r][1] = lo16(st.x2[r]);
    mems[r][2] = lo16(st.t[r]);
    mems[r][3] = lo16(st.v[r]);
  }
  BE_STATIC_MEM.RoundErr = s32(32768u - st.s);
  BE_STATIC_MEM.FasdLevel_fixed = lo16(st.level);
  BE_STATIC_MEM.Integrator_fixed = lo16(st.integrator);
}

}  // namespace ondrava::bass
