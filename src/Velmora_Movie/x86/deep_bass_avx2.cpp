// The movie mode's deep-bass path, fast form (x86-64 with AVX2).
//
// The same four stages sample by sample as the portable path, with the
// frame's state in registers and fewer instructions on each step; the
// products that need no recursion are taken eight pairs at a time before and
// after it:
//
// - The low-pass's input term sat(2 b m) of each pair, with m the pair's
//   halved sum, before the recursions (2 b m saturates only for b m = 2^30,
//   so it is b m + min(b m, 2^30 - 1)).
// - Each resonator's rotation of (s1, s2) in three products,
//   k1 = c (s1 + s2), k2 = s1 (s - c), k3 = s2 (c + s):
//   c s1 - s s2 = k1 - k3 and s s1 + c s2 = k1 + k2, exactly.
// - A state hi16(sat_dadd32(32768, x)) is (x + 16384) >> 15 wherever that
//   lies within 16 bits, and the error after the second state is carried as
//   σ = 16384 - e: with B the products' sum, s2 = (B + σ) >> 15 and the next
//   σ is (B + σ) & 0x7FFF. A state outside 16 bits (where the portable form
//   saturates) is noted, and the frame is done again by the portable path
//   from the state it started with (the path's input is not written).
// - The harmonic generator's envelope in the recursion, its products with
//   the signal and the gain after it.
#include <immintrin.h>

#include <cstdint>

#include "deep_bass_steps.h"
#include "forms_util.h"
#include "movie_forms.h"
#include "movie_state.h"
#include "ondrava_fixed.h"

namespace ondrava::movie {
namespace {

constexpr uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }
constexpr int32_t s32(uint32_t v) { return static_cast<int32_t>(v); }

constexpr int kBlock = 64;

struct Block {
  alignas(32) int32_t p2[kBlock];   // sat(2 b m) of each pair
  alignas(32) int32_t env[kBlock];  // the envelope after each pair
  alignas(32) int32_t v[kBlock];    // the two resonators' sum
};

// One rate's filters: the low-pass (b, a) and the two resonators (g, c, s).
struct Filters {
  int16_t b, a;
  int16_t band[2][3];
};

// The rates' sets (codes 0 to 5), which the path runs with their values as
// constants of the code: that leaves the registers to the state.
constexpr Filters kRates[] = {
    {279, 31979, {{12370, 32700, 248}, {10408, 32666, 372}}},
    {303, 31910, {{12370, 32694, 270}, {10408, 32657, 404}}},
    {416, 31592, {{12370, 32666, 372}, {10409, 32613, 557}}},
    {551, 31209, {{12371, 32631, 495}, {10409, 32560, 741}}},
    {599, 31075, {{12371, 32619, 539}, {10409, 32541, 806}}},
    {817, 30457, {{12371, 32560, 741}, {10410, 32451, 1109}}},
};

struct Band {
  int32_t s1, s2;
  uint32_t sigma;  // 16384 - the error after s2
};

struct State {
  int32_t s, e;    // the low-pass: state, error
  int32_t x1, x2;  // the resonators' input one and two values back (the same for both)
  Band band[2];
  int32_t env;
  uint32_t outside;  // bits above the low 16 once a state left 16 bits
};

template <Filters K>
ONDRAVA_AVX2 inline void pair(State &st, Block &b, int j, int16_t *lp, int16_t *bp1, int16_t *bp2) {
  constexpr int32_t kA = K.a;
  const int32_t p2 = b.p2[j];
  const int32_t t = sat_add32(wrap_add32(p2, st.s), st.e);
  const int32_t y = t >> 16;
  st.e = t & 0xFFFF;
  const int32_t ya = y * kA;
  st.s = sat_add32(p2, ya + (ya < (1 << 30) ? ya : (1 << 30) - 1));
  lp[j] = narrow_16(y);

  const uint32_t dx = u32(y - st.x2);
  st.x2 = st.x1;
  st.x1 = y;
  int32_t out[2];
  for (int r = 0; r < 2; ++r) {
    Band &k = st.band[r];
    const int32_t g = K.band[r][0], c = K.band[r][1], sn = K.band[r][2];
    const uint32_t k1 = u32(c) * u32(k.s1 + k.s2);
    const uint32_t k2 = u32(k.s1) * u32(sn - c);
    const uint32_t k3 = u32(k.s2) * u32(c + sn);
    const uint32_t acc = u32(g) * dx + (k1 - k3);
    const uint32_t sum = k1 + k2 + k.sigma;
    k.s1 = s32(acc + 16384u) >> 15;
    k.s2 = s32(sum) >> 15;
    k.sigma = sum & 0x7FFFu;
    st.outside |= u32(k.s1 + 32768) | u32(k.s2 + 32768);
    out[r] = k.s2;
  }
  // (Outputs beyond 16 bits are noted in `outside`: such a frame is done
  // again by the portable path, so what is stored here is overwritten.)
  bp1[j] = wrap_16(out[0]);
  bp2[j] = wrap_16(out[1]);

  // The envelope: one product, of |d| by the rise or fall factor, chosen
  // without a branch.
  const int32_t v = out[0] + out[1];
  b.v[j] = v;
  const int32_t magnitude = v < 0 ? -v : v;
  const int32_t d = magnitude - st.env;
  const int32_t rising = -static_cast<int32_t>(d > 0);
  const int32_t dm = (d ^ ~rising) - ~rising;  // d rising, -d falling
  const int32_t f = (29256 & rising) | (32756 & ~rising);
  const int32_t step = (lo16(dm) * f + 16384) >> 15;
  st.env = magnitude + ((step ^ rising) - rising);
  b.env[j] = st.env;
}

ONDRAVA_AVX2 inline __m256i low16(__m256i v) {
  return _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
}

ONDRAVA_AVX2 inline __m256i lanes(const int32_t *v) {
  return _mm256_load_si256(reinterpret_cast<const __m256i *>(v));
}

// (y g + 16384) >> 15, but 32767 for y g = 2^30: the rounded Q15 product
// hi16(sat_dadd32(32768, y g)).
ONDRAVA_AVX2 inline __m256i q15(__m256i y, __m256i g) {
  const __m256i p = _mm256_mullo_epi32(y, g);
  return _mm256_min_epi32(_mm256_srai_epi32(_mm256_add_epi32(p, _mm256_set1_epi32(16384)), 15),
                          _mm256_set1_epi32(32767));
}

// sat(2 b m) of `n` pairs of the halved frame.
ONDRAVA_AVX2 inline void inputs(const int16_t *in, int n, int32_t coef, Block &b) {
  int j = 0;
  const __m256i ones = _mm256_set1_epi16(1), bv = _mm256_set1_epi32(coef);
  const __m256i top = _mm256_set1_epi32((1 << 30) - 1);
  for (; j + 8 <= n; j += 8) {
    const __m256i lr = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 2 * j));
    const __m256i m = _mm256_madd_epi16(_mm256_srai_epi16(lr, 1), ones);
    const __m256i p = _mm256_mullo_epi32(m, bv);
    _mm256_store_si256(reinterpret_cast<__m256i *>(b.p2 + j),
                       _mm256_add_epi32(p, _mm256_min_epi32(p, top)));
  }
  for (; j < n; ++j) {
    const int32_t m = (in[2 * j] >> 1) + (in[2 * j + 1] >> 1);
    b.p2[j] = sat_add32(m * coef, m * coef);
  }
}

// The harmonics of `n` pairs: q = env * (-v) in Q15, h = (1.4125 (-v) -
// 1.2589 q) in Q14, times the gain.
ONDRAVA_AVX2 inline void harmonics(const Block &b, int n, int16_t gain, int16_t *out) {
  int j = 0;
  const __m256i g = _mm256_set1_epi32(gain);
  for (; j + 8 <= n; j += 8) {
    const __m256i neg = low16(_mm256_sub_epi32(_mm256_setzero_si256(), lanes(b.v + j)));
    const __m256i q = q15(low16(lanes(b.env + j)), neg);
    const __m256i h =
        _mm256_srai_epi32(_mm256_sub_epi32(_mm256_mullo_epi32(neg, _mm256_set1_epi32(23143)),
                                           _mm256_mullo_epi32(q, _mm256_set1_epi32(20626))),
                          14);
    const __m256i o = q15(low16(h), g);
    const __m128i o16 = _mm_packs_epi32(_mm256_castsi256_si128(o), _mm256_extracti128_si256(o, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + j), o16);
  }
  for (; j < n; ++j) {
    const int16_t neg = lo16(-b.v[j]);
    const int16_t q = hi16(sat_dadd32(32768, mul_16x16(lo16(b.env[j]), neg)));
    const int32_t h = wrap_sub32(mul_16x16(23143, neg), mul_16x16(20626, q)) >> 14;
    out[j] = q15_gain(lo16(h), gain);
  }
}

template <Filters K>
ONDRAVA_AVX2 void run(State &state, const int16_t *inframe, int16_t gain, int16_t *bass,
                      int32_t pairs) {
  State st = state;
  Block b;
  for (int32_t at = 0; at < pairs; at += kBlock) {
    const int n = pairs - at < kBlock ? static_cast<int>(pairs - at) : kBlock;
    inputs(inframe + 2 * at, n, K.b, b);
    for (int j = 0; j < n; ++j) pair<K>(st, b, j, glpfout + at, gbpfout1 + at, gbpfout2 + at);
    harmonics(b, n, gain, bass + at);
  }
  state = st;
}

using RateRun = void (*)(State &, const int16_t *, int16_t, int16_t *, int32_t);
constexpr RateRun kRuns[] = {run<kRates[0]>, run<kRates[1]>, run<kRates[2]>,
                             run<kRates[3]>, run<kRates[4]>, run<kRates[5]>};

bool same_filters(const Filters &k, const sBassEnhancementPara_fixed &p) {
  if (p.lpf[0] != k.b || p.lpf[2] != k.a) return false;
  const int16_t *bands[2] = {p.bpf1, p.bpf2};
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 3; ++i) {
      if (bands[r][i] != k.band[r][i]) return false;
    }
  }
  return true;
}

}  // namespace

ONDRAVA_AVX2 bool deep_bass_quick(const int16_t *inframe, int16_t gain,
                                  const sBassEnhancementPara_fixed &p, int32_t pairs) {
  // Both resonators run on the same values, so their input histories are the
  // same (from the third value on; the path starts with both clear).
  const int16_t *m1 = p.bpf1Mem, *m2 = p.bpf2Mem;
  if (m1[0] != m2[0] || m1[1] != m2[1]) return false;
  RateRun rate_run = nullptr;
  for (size_t i = 0; i < sizeof kRates / sizeof kRates[0] && rate_run == nullptr; ++i) {
    if (same_filters(kRates[i], p)) rate_run = kRuns[i];
  }
  if (rate_run == nullptr) return false;

  State st{};
  st.s = *p.lpfMem1;
  st.e = gRoundingError[0];
  st.x1 = m1[0];
  st.x2 = m1[1];
  const int16_t *mems[2] = {m1, m2};
  for (int r = 0; r < 2; ++r) {
    st.band[r] = {mems[r][2], mems[r][3], u32(16384 - gRoundingError[1 + r])};
  }
  st.env = gEnvLevel;
  rate_run(st, inframe, gain, p.bassSignal, pairs);
  if ((st.outside >> 16) != 0) return false;

  *p.lpfMem1 = st.s;
  gRoundingError[0] = st.e;
  int16_t *out_mems[2] = {p.bpf1Mem, p.bpf2Mem};
  for (int r = 0; r < 2; ++r) {
    out_mems[r][0] = lo16(st.x1);
    out_mems[r][1] = lo16(st.x2);
    out_mems[r][2] = lo16(st.band[r].s1);
    out_mems[r][3] = lo16(st.band[r].s2);
    gRoundingError[1 + r] = s32(16384u - st.band[r].sigma);
  }
  gEnvLevel = lo16(st.env);
  return true;
}

void deep_bass_avx2(const int16_t *inframe, int16_t gain, const sBassEnhancementPara_fixed &p,
                    int32_t pairs) {
  if (!deep_bass_quick(inframe, gain, p, pairs)) deep_bass_portable(inframe, gain, p, pairs);
}

}  // namespace ondrava::movie
