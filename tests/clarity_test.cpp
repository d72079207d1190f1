// Music clarity: record layouts, the kernels and both variants against a
// plain restatement in 64-bit arithmetic, the module's frames against that
// restatement followed by a compressor of its own, its handling of bad
// calls, and the boost and the generated high band heard at its output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "MC_arm9e.h"
#include "MusicClarity.h"
#include "OndravaMusicClarity.h"
#include "clarity_state.h"
#include "forms.h"
#include "ondravacomp.h"
#include "reference.h"
#include "stream.h"

// Record layouts as a C host sees them.
constexpr size_t kPtr = sizeof(void *);
static_assert(std::is_standard_layout_v<stClarity_fixed> &&
              std::is_trivially_copyable_v<stClarity_fixed>);
static_assert(std::is_standard_layout_v<stClarity_API> &&
              std::is_trivially_copyable_v<stClarity_API>);
static_assert(offsetof(stFilter_fixed, base) == 0);
static_assert(offsetof(stFilter_fixed, high) == kPtr);
static_assert(offsetof(stFilter_fixed, ll) == 2 * kPtr);
static_assert(offsetof(stFilter_fixed, lh) == 3 * kPtr);
static_assert(offsetof(stFilter_fixed, hl) == 4 * kPtr);
static_assert(offsetof(stFilter_fixed, hh) == 5 * kPtr);
static_assert(offsetof(stFilter_fixed, boost) == 6 * kPtr);
static_assert(sizeof(stFilter_fixed) == 7 * kPtr);
static_assert(offsetof(stBuf_fixed, base) == 0);
static_assert(offsetof(stBuf_fixed, base2) == 8);
static_assert(offsetof(stBuf_fixed, base3) == 16);
static_assert(offsetof(stBuf_fixed, high) == 24);
static_assert(offsetof(stBuf_fixed, ll) == 32);
static_assert(offsetof(stBuf_fixed, lh) == 40);
static_assert(offsetof(stBuf_fixed, hl) == 48);
static_assert(offsetof(stBuf_fixed, hh) == 56);
static_assert(offsetof(stBuf_fixed, boost) == 64);
static_assert(sizeof(stBuf_fixed) == 72);
static_assert(offsetof(stClarity_fixed, inSamples) == 0);
static_assert(offsetof(stClarity_fixed, filter) == kPtr);
static_assert(offsetof(stClarity_fixed, bufL) == 8 * kPtr);
static_assert(offsetof(stClarity_fixed, bufR) == 8 * kPtr + 72);
static_assert(sizeof(stClarity_fixed) == 8 * kPtr + 144);
static_assert(offsetof(stClarity_API, pIn) == 0);
static_assert(offsetof(stClarity_API, pOut) == kPtr);
static_assert(offsetof(stClarity_API, FrmLen) == 2 * kPtr);
static_assert(offsetof(stClarity_API, SampleRate) == 2 * kPtr + 2);
static_assert(sizeof(stClarity_API) == (kPtr == 8 ? 24 : 12));

namespace {

namespace mc = ondrava::clarity;
using Frame = std::vector<int16_t>;

static_assert(sizeof mc::buf_tmp / sizeof mc::buf_tmp[0] == 8192);
static_assert(sizeof mc::baseL / sizeof mc::baseL[0] == 8192);
static_assert(sizeof mc::medium4 / sizeof mc::medium4[0] == 8192);

// ---- A plain restatement, in 64-bit arithmetic. ----
using ondrava_test::floor_div;
using ondrava_test::sat32;
using ondrava_test::wrap32;
// Sums of 16-bit values saturated through the high half of a word.
int64_t add_hi(int64_t a, int64_t b) { return floor_div(sat32(a * 65536 + b * 65536), 65536); }
int64_t sub_hi(int64_t a, int64_t b) { return floor_div(sat32(a * 65536 - b * 65536), 65536); }
int64_t quarter_side(int64_t l, int64_t r) {
  return floor_div(sat32(l * 65536 - r * 65536), 1 << 18);
}

struct Coef {
  int64_t b0, b1, b2, a1, a2;
};
// The coefficient sets, written out here on their own.
constexpr Coef kBase{4442, 0, -4442, 12266, -7498};
constexpr Coef kLowerBand{2921, 0, -2921, 16557, -10540};
constexpr Coef kUpperBand{2055, 0, -2055, 8237, -12273};
constexpr Coef kHighBand{7001, 0, -7001, -13937, -2380};
constexpr Coef kBoost[6] = {
    {19293, -20398, 5998, 20398, -8907}, {19446, -19291, 5451, 19291, -8514},
    {19998, -14361, 3481, 14361, -7096}, {20390, -8993, 2080, 8993, -6087},
    {20476, -7270, 1776, 7270, -5868},   {20633, -402, 1212, 402, -5462},
};
const Coef &boost_for(int rate) { return kBoost[rate >= 0 && rate < 6 ? rate : 1]; }

struct RefSection {
  int64_t s0 = 0, s1 = 0;

  int64_t step(const Coef &c, int64_t x) {
    const int64_t t = sat32(sat32(s0 + sat32(2 * x * c.b0)) + 16384);
    const int64_t y = floor_div(sat32(2 * t), 65536);
    s0 = sat32(s1 + sat32(2 * wrap32(y * c.a1 + x * c.b1)));
    s1 = sat32(2 * wrap32(y * c.a2 + x * c.b2));
    return y;
  }
  // Whole steps of two samples; an odd last sample passes unchanged.
  std::vector<int64_t> run(const Coef &c, std::vector<int64_t> x) {
    for (size_t i = 0; i + 1 < x.size(); ++i) {
      x[i] = step(c, x[i]);
      x[i + 1] = step(c, x[i + 1]);
      ++i;
    }
    return x;
  }
};

struct RefChannel {
  RefSection base, base2, ll, lh, hl, boost;
};

// Both variants over an interleaved frame of whole pairs.
struct RefClarity {
  RefChannel ch[2];

  Frame run(const Frame &in, int rate, bool full) {
    const size_t pairs = in.size() / 2;
    std::vector<int64_t> x[2], high[2];
    for (int c = 0; c < 2; ++c) {
      for (size_t i = 0; i < pairs; ++i) x[c].push_back(in[2 * i + size_t(c)]);
      if (!full) continue;
      RefChannel &s = ch[c];
      const std::vector<int64_t> band = s.base2.run(kBase, s.base.run(kBase, x[c]));
      const std::vector<int64_t> lower = s.ll.run(kLowerBand, band);
      const std::vector<int64_t> upper = s.lh.run(kUpperBand, band);
      std::vector<int64_t> rectified(pairs);
      for (size_t i = 0; i < pairs; ++i) {
        rectified[i] = std::abs(floor_div(lower[i], 4) + floor_div(upper[i], 2));
      }
      high[c] = s.hl.run(kHighBand, rectified);
    }
    std::vector<int64_t> mixed[2];
    for (size_t i = 0; i < pairs; ++i) {
      const int64_t l = x[0][i], r = x[1][i], side = quarter_side(l, r);
      mixed[0].push_back(full ? add_hi(l, add_hi(high[0][i], side)) : add_hi(l, side));
      mixed[1].push_back(full ? add_hi(r, sub_hi(high[1][i], side)) : sub_hi(r, side));
    }
    Frame out(in.size());
    for (int c = 0; c < 2; ++c) {
      const std::vector<int64_t> y = ch[c].boost.run(boost_for(rate), mixed[c]);
      for (size_t i = 0; i < pairs; ++i) out[2 * i + size_t(c)] = static_cast<int16_t>(y[i]);
    }
    return out;
  }
};

// The module restated: the halving, the restatement of the variant of the
// rate, and a compressor block of its own with out-gain 6 and the factors of
// the rate (44100 Hz above code 6).
struct RefModule {
  RefClarity clarity;
  CompMemStruct comp{};

  RefModule() {
    OndravaCompInit(&comp);
    OndravaCompOutGainConfig(&comp, 6);
  }
  Frame frame(const Frame &in, int rate) {
    Frame half(in.size());
    for (size_t i = 0; i < in.size(); ++i) half[i] = static_cast<int16_t>(in[i] >> 1);
    Frame out = clarity.run(half, rate, rate == 1);
    OndravaCompConfigALL(&comp, out.data(), static_cast<int>(out.size()), rate <= 6 ? rate : 1, 6);
    OndravaCompExe(&comp);
    return out;
  }
};

// Music with full-scale stretches: square waves at the rails, some with the
// channels in opposite phase, so that the side signal and the boost saturate.
Frame loud_stream(size_t values, uint32_t seed) {
  Frame v = ondrava_test::synthetic_stream(values, seed);
  std::mt19937 rng(seed);
  for (size_t i = 0; i + 1 < values; i += 2) {
    if ((i / 2) % 5000 < 1500) {
      const int16_t s = ((i / 2) / 5 % 2) ? int16_t{32767} : int16_t{-32768};
      v[i] = s;
      v[i + 1] = (rng() & 1) ? s : static_cast<int16_t>(-1 - s);
    }
  }
  return v;
}

bool all_equal(const Frame &v, int16_t x) {
  return std::all_of(v.begin(), v.end(), [x](int16_t s) { return s == x; });
}

// ---- Kernels ----

TEST(ClarityKernel, SectionMatchesTheRestatementFromAnyState) {
  // Random coefficients and states over the whole range, so that every
  // saturating step and the wrapping product sums are reached, and the
  // tables themselves; separate and shared buffers, odd counts.
  std::mt19937 rng(712);
  const auto any16 = [&] {
    switch (rng() % 4) {
      case 0:
        return int16_t{32767};
      case 1:
        return int16_t{-32768};
      default:
        return static_cast<int16_t>(rng());
    }
  };
  const Coef tables[] = {kBase, kLowerBand, kUpperBand, kHighBand, kBoost[0], kBoost[5]};
  for (int trial = 0; trial < 600; ++trial) {
    int16_t coef[5];
    if (trial % 3 == 0) {
      const Coef &c = tables[size_t(trial / 3) % 6];
      const int64_t v[5] = {c.b0, c.b1, c.b2, c.a1, c.a2};
      for (int j = 0; j < 5; ++j) coef[j] = static_cast<int16_t>(v[j]);
    } else {
      for (int16_t &c : coef) c = any16();
    }
    int32_t state[2] = {static_cast<int32_t>(rng()), static_cast<int32_t>(rng())};
    if (trial % 5 == 0) state[0] = trial % 2 ? INT32_MAX : INT32_MIN;
    const int count = 2 + static_cast<int>(rng() % 63);
    Frame in(size_t(count) + 4);
    for (int16_t &s : in) s = any16();
    std::vector<int64_t> x(in.begin(), in.begin() + count);
    RefSection ref{state[0], state[1]};
    const Coef c{coef[0], coef[1], coef[2], coef[3], coef[4]};
    const std::vector<int64_t> want = ref.run(c, x);

    const bool in_place = trial % 2 == 1;
    Frame out(in.size(), 0x5A5A);
    if (in_place) out = in;
    ASSERT_EQ(IIRFilter(in_place ? out.data() : in.data(), out.data(), coef, state,
                        static_cast<int16_t>(count)),
              0);
    // Whole steps only: an odd last sample is neither read nor written.
    const size_t done = size_t(count / 2 * 2);
    for (size_t i = 0; i < done; ++i) ASSERT_EQ(out[i], want[i]) << trial << " " << i;
    for (size_t i = done; i < out.size(); ++i) {
      ASSERT_EQ(out[i], in_place ? in[i] : int16_t{0x5A5A}) << "past the end, trial " << trial;
    }
    EXPECT_EQ(state[0], ref.s0);
    EXPECT_EQ(state[1], ref.s1);
  }
}

TEST(ClarityKernel, SectionInPiecesEqualsOneCall) {
  const Frame x = loud_stream(4096, 3);
  std::mt19937 rng(9);
  for (const int16_t *coef : {mc::bpfbase_fixed, mc::boost_44k_fixed, mc::bpfall_fixed}) {
    int32_t whole_state[2] = {0, 0}, piece_state[2] = {0, 0};
    Frame whole(x.size()), pieces(x.size());
    IIRFilter(x.data(), whole.data(), coef, whole_state, static_cast<int16_t>(x.size()));
    for (size_t at = 0; at < x.size();) {
      const size_t n = std::min(x.size() - at, 2 + 2 * size_t(rng() % 300));
      IIRFilter(x.data() + at, pieces.data() + at, coef, piece_state, static_cast<int16_t>(n));
      at += n;
    }
    EXPECT_EQ(whole, pieces);
    EXPECT_EQ(whole_state[0], piece_state[0]);
    EXPECT_EQ(whole_state[1], piece_state[1]);
  }
}

TEST(ClarityKernel, RectifiedMixMatchesItsFormula) {
  std::mt19937 rng(44);
  const int pairs = 4000;
  Frame m1(pairs), m2(pairs), m3(pairs), m4(pairs);
  for (Frame *m : {&m1, &m2, &m3, &m4}) {
    for (int16_t &s : *m) s = static_cast<int16_t>(rng());
  }
  m1[0] = m2[0] = m3[1] = m4[1] = -32768;  // the largest sums, both signs
  m1[1] = m2[1] = m3[0] = m4[0] = 32767;
  const Frame a = m1, b = m3;
  ASSERT_EQ(genHighBandSignal_subroutine_1(m1.data(), m2.data(), m3.data(), m4.data(), pairs), 0);
  for (size_t i = 0; i < size_t(pairs); ++i) {
    ASSERT_EQ(m1[i], std::abs(floor_div(a[i], 4) + floor_div(m2[i], 2))) << i;
    ASSERT_EQ(m3[i], std::abs(floor_div(b[i], 4) + floor_div(m4[i], 2))) << i;
  }
  EXPECT_EQ(m1[0], 24576);
  EXPECT_EQ(m3[0], 24574);
}

TEST(ClarityKernel, MixesAddTheQuarterSideAndSaturate) {
  std::mt19937 rng(45);
  const size_t pairs = 4096;
  Frame in(2 * pairs), highL(pairs), highR(pairs);
  for (int16_t &s : in) s = static_cast<int16_t>(rng());
  for (size_t i = 0; i < pairs; ++i) {
    highL[i] = static_cast<int16_t>(rng());
    highR[i] = static_cast<int16_t>(rng());
  }
  // L = 32767, R = -32768: S = 8191; the left saturates up, the right down.
  in[0] = 32767;
  in[1] = -32768;
  highL[0] = highR[0] = 0;
  in[2] = -32768;
  in[3] = 32767;

  stClarity_fixed rec{};
  rec.inSamples = static_cast<int16_t>(2 * pairs);
  for (const bool in_place : {false, true}) {
    Frame mixed(in.size()), side(in.size());
    if (in_place) mixed = side = in;
    ASSERT_EQ(
        genHighBandSignal_subroutine_2(in_place ? mixed.data() : in.data(), mixed.data(),
                                       highL.data(), highR.data(), static_cast<int16_t>(pairs)),
        0);
    ASSERT_EQ(
        musicClairityEft_fixed_subroutine(in_place ? side.data() : in.data(), side.data(), &rec),
        0);
    for (size_t i = 0; i < pairs; ++i) {
      const int64_t l = in[2 * i], r = in[2 * i + 1], s = quarter_side(l, r);
      ASSERT_EQ(mixed[2 * i], add_hi(l, add_hi(highL[i], s))) << i;
      ASSERT_EQ(mixed[2 * i + 1], add_hi(r, sub_hi(highR[i], s))) << i;
      ASSERT_EQ(side[2 * i], add_hi(l, s)) << i;
      ASSERT_EQ(side[2 * i + 1], sub_hi(r, s)) << i;
    }
    EXPECT_EQ(quarter_side(32767, -32768), 8191);
    EXPECT_EQ(side[0], 32767);
    EXPECT_EQ(side[1], -32768);
    EXPECT_EQ(mixed[0], 32767);
    EXPECT_EQ(mixed[1], -32768);
    EXPECT_EQ(quarter_side(-32768, 32767), -8192);
    EXPECT_EQ(side[2], -32768);
    EXPECT_EQ(side[3], 32767);
  }
}

TEST(ClarityKernel, NothingToProcessChangesNothing) {
  Frame a(16, 1000), b(16, -3000), c(16, 77), d(16, 5);
  const Frame a0 = a, b0 = b, c0 = c, d0 = d;
  int32_t state[2] = {123456, -654321};
  const int16_t *coef = mc::bpfll_fixed;
  for (int16_t count : {int16_t{1}, int16_t{0}, int16_t{-1}, int16_t{-2}, int16_t{-32768}}) {
    EXPECT_EQ(IIRFilter(a.data(), b.data(), coef, state, count), 1) << count;
  }
  EXPECT_EQ(IIRFilter(nullptr, b.data(), coef, state, 16), 1);
  EXPECT_EQ(IIRFilter(a.data(), nullptr, coef, state, 16), 1);
  EXPECT_EQ(IIRFilter(a.data(), b.data(), nullptr, state, 16), 1);
  EXPECT_EQ(IIRFilter(a.data(), b.data(), coef, nullptr, 16), 1);
  for (int16_t pairs : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    EXPECT_EQ(genHighBandSignal_subroutine_1(a.data(), b.data(), c.data(), d.data(), pairs), 1);
    EXPECT_EQ(genHighBandSignal_subroutine_2(a.data(), b.data(), c.data(), d.data(), pairs), 1);
  }
  int16_t *bufs[4] = {a.data(), b.data(), c.data(), d.data()};
  for (int j = 0; j < 4; ++j) {
    int16_t *p[4] = {bufs[0], bufs[1], bufs[2], bufs[3]};
    p[j] = nullptr;
    EXPECT_EQ(genHighBandSignal_subroutine_1(p[0], p[1], p[2], p[3], 8), 1) << j;
    EXPECT_EQ(genHighBandSignal_subroutine_2(p[0], p[1], p[2], p[3], 8), 1) << j;
  }
  EXPECT_EQ(a, a0);
  EXPECT_EQ(b, b0);
  EXPECT_EQ(c, c0);
  EXPECT_EQ(d, d0);
  EXPECT_EQ(state[0], 123456);
  EXPECT_EQ(state[1], -654321);
}

// ---- The variants ----

TEST(ClarityVariants, InitPointsTheFiltersAndClearsTheStates) {
  stClarity_fixed rec;
  std::memset(&rec, 0x6B, sizeof rec);
  ASSERT_EQ(initClarity_fixed(&rec), 0);
  EXPECT_EQ(rec.inSamples, 0);
  EXPECT_EQ(rec.filter.base, mc::bpfbase_fixed);
  EXPECT_EQ(rec.filter.high, mc::bpfhigh_fixed);
  EXPECT_EQ(rec.filter.ll, mc::bpfll_fixed);
  EXPECT_EQ(rec.filter.lh, mc::bpflh_fixed);
  EXPECT_EQ(rec.filter.hl, mc::bpfall_fixed);
  EXPECT_EQ(rec.filter.hh, mc::bpfhh_fixed);
  EXPECT_EQ(rec.filter.boost, mc::boost_44k_fixed);
  const stBuf_fixed zero{};
  EXPECT_EQ(std::memcmp(&rec.bufL, &zero, sizeof zero), 0);
  EXPECT_EQ(std::memcmp(&rec.bufR, &zero, sizeof zero), 0);
  EXPECT_EQ(initClarity_fixed(nullptr), 1);
}

TEST(ClarityVariants, RateCodesChooseTheBoostAndKeepTheStates) {
  const int16_t *by_code[] = {mc::boost_48k_fixed, mc::boost_44k_fixed, mc::boost_32k_fixed,
                              mc::boost_24k_fixed, mc::boost_22k_fixed, mc::boost_16k_fixed};
  stClarity_fixed rec{};
  initClarity_fixed(&rec);
  rec.bufL.boost[0] = 99;
  rec.bufR.hl[1] = -7;
  const stClarity_fixed before = rec;
  for (int16_t code = 0; code < 6; ++code) {
    ASSERT_EQ(changedSamplingrate(code, &rec), 0);
    EXPECT_EQ(rec.filter.boost, by_code[code]) << code;
  }
  for (int16_t code :
       {int16_t{6}, int16_t{7}, int16_t{9}, int16_t{-1}, int16_t{32767}, int16_t{-32768}}) {
    changedSamplingrate(2, &rec);
    ASSERT_EQ(changedSamplingrate(code, &rec), 0);
    EXPECT_EQ(rec.filter.boost, mc::boost_44k_fixed) << code;
  }
  EXPECT_EQ(std::memcmp(&rec.bufL, &before.bufL, sizeof rec.bufL), 0);
  EXPECT_EQ(std::memcmp(&rec.bufR, &before.bufR, sizeof rec.bufR), 0);
  EXPECT_EQ(rec.inSamples, before.inSamples);
  EXPECT_EQ(changedSamplingrate(0, nullptr), 1);
}

TEST(ClarityVariants, BothFollowTheRestatementWholeOrInPieces) {
  // A stream run in frames of varied lengths, through one record, equals the
  // restatement over it and the same variant over it in one frame.
  const Frame stream = loud_stream(8192 * 3, 21);
  std::mt19937 rng(22);
  for (const bool full : {true, false}) {
    for (int rate : {0, 1, 5}) {
      SCOPED_TRACE(std::string(full ? "full" : "light") + " at code " + std::to_string(rate));
      const auto run = full ? musicClairity_fixed : musicClairityEft_fixed;
      stClarity_fixed whole{}, pieces{};
      for (stClarity_fixed *r : {&whole, &pieces}) {
        initClarity_fixed(r);
        changedSamplingrate(static_cast<int16_t>(rate), r);
      }
      RefClarity ref;
      for (size_t at = 0; at < stream.size(); at += 8192) {
        const Frame in(stream.begin() + std::ptrdiff_t(at),
                       stream.begin() + std::ptrdiff_t(at + 8192));
        Frame one(in.size()), split(in.size());
        whole.inSamples = 8192;
        ASSERT_EQ(run(in.data(), one.data(), &whole), 0);
        for (size_t k = 0; k < in.size();) {
          const size_t n = std::min(in.size() - k, 4 + 4 * size_t(rng() % 700));
          pieces.inSamples = static_cast<int16_t>(n);
          ASSERT_EQ(run(in.data() + k, split.data() + k, &pieces), 0);
          k += n;
        }
        ASSERT_EQ(one, ref.run(in, rate, full));
        ASSERT_EQ(one, split);
      }
      EXPECT_EQ(std::memcmp(&whole.bufL, &pieces.bufL, sizeof whole.bufL), 0);
      EXPECT_EQ(std::memcmp(&whole.bufR, &pieces.bufR, sizeof whole.bufR), 0);
      const stBuf_fixed zero{};
      // The light variant runs the boost section only.
      EXPECT_EQ(std::memcmp(&whole.bufL, &zero, offsetof(stBuf_fixed, boost)) == 0, !full);
    }
  }
}

// The full variant's forms (the portable one and the fastest this processor
// runs) from states anywhere in their range: cleared, moderate, near the
// limits where a state's doubling or sum saturates (the fast form sees that
// and does the frame again exactly), or any words; quiet frames with loud
// bursts at random places, so that a saturation may come late in a frame;
// frame lengths below and around the wavefront's depth; in place and not.
TEST(ClarityVariants, FullFormsMatchTheRestatementFromAnyState) {
  std::mt19937 rng(4800);
  const int16_t lengths[] = {4, 8, 12, 16, 20, 64, 68, 1000, 2048};
  for (const bool portable : {true, false}) {
    SCOPED_TRACE(portable ? "portable" : "fastest");
    ondrava::forms::force_portable(portable);
    for (int run = 0; run < 120; ++run) {
      stClarity_fixed c;
      initClarity_fixed(&c);
      RefClarity ref;
      // Kind 4: a boost state near the top (taken into s0 by a silent pair)
      // meets a full-scale input of the other sign, so that only the
      // doubling of y a1 + x b1 saturates.
      const int kind = run % 5;
      for (int ch = 0; ch < 2; ++ch) {
        stBuf_fixed &b = ch == 0 ? c.bufL : c.bufR;
        RefChannel &r = ref.ch[ch];
        std::pair<int32_t *, RefSection *> states[] = {{b.base, &r.base}, {b.base2, &r.base2},
                                                       {b.ll, &r.ll},     {b.lh, &r.lh},
                                                       {b.hl, &r.hl},     {b.boost, &r.boost}};
        for (auto &[w, sec] : states) {
          for (int i = 0; i < 2; ++i) {
            const int32_t big = int32_t((1u << 29) + rng() % (3u << 29));  // 2^29 .. 2^31
            w[i] = kind == 0 || kind == 4 ? 0
                   : kind == 1            ? int32_t(rng() % 2000001) - 1000000
                   : kind == 2            ? (rng() & 1 ? big : -big)
                                          : int32_t(rng());
          }
          sec->s0 = w[0];
          sec->s1 = w[1];
        }
      }
      if (kind == 4) {
        const std::pair<int32_t *, RefSection *> boosts[] = {{c.bufL.boost, &ref.ch[0].boost},
                                                             {c.bufR.boost, &ref.ch[1].boost}};
        for (const auto &[w, sec] : boosts) {
          w[0] = int32_t(rng() % 1000);
          w[1] = int32_t(INT32_MAX - rng() % (1u << 24));
          sec->s0 = w[0];
          sec->s1 = w[1];
        }
      }
      const int16_t values = kind == 4 && run % 2 == 0 ? 4 : lengths[rng() % std::size(lengths)];
      c.inSamples = values;
      Frame in(static_cast<size_t>(values));
      const size_t burst = rng() % in.size();
      for (size_t i = 0; i < in.size(); ++i) {
        const bool loud = i >= burst && i < burst + 40;
        in[i] = loud ? int16_t(rng() & 1 ? 32767 : -32768) : int16_t(int16_t(rng()) >> 4);
      }
      if (kind == 4) {  // (the second pair the last one of a frame of four values)
        const int16_t first[4] = {0, 0, -32768, 32767};
        std::copy(first, first + 4, in.begin());
      }
      const Frame want = ref.run(in, 1, true);
      const bool in_place = rng() % 2 == 0;
      Frame out(in.size() + 2, 0x5A5A), io = in;
      musicClairity_fixed(in_place ? io.data() : in.data(), in_place ? io.data() : out.data(), &c);
      const Frame got = in_place ? io : Frame(out.begin(), out.begin() + values);
      ASSERT_EQ(got, want) << "run " << run << ", " << values << " values";
      if (!in_place) {
        ASSERT_EQ(out[size_t(values)], 0x5A5A);
      }
      for (int ch = 0; ch < 2; ++ch) {
        const stBuf_fixed &b = ch == 0 ? c.bufL : c.bufR;
        const RefChannel &r = ref.ch[ch];
        const std::pair<const int32_t *, const RefSection *> states[] = {
            {b.base, &r.base}, {b.base2, &r.base2}, {b.ll, &r.ll},
            {b.lh, &r.lh},     {b.hl, &r.hl},       {b.boost, &r.boost}};
        for (const auto &[w, sec] : states) {
          ASSERT_EQ(w[0], sec->s0) << "run " << run;
          ASSERT_EQ(w[1], sec->s1) << "run " << run;
        }
      }
    }
  }
  ondrava::forms::force_portable(false);
}

TEST(ClarityVariants, RoutinesRefuseWhatTheyCannotProcess) {
  stClarity_fixed good{};
  initClarity_fixed(&good);
  Frame in = loud_stream(64, 5), out(64, 0x5A5A);
  const Frame in0 = in, out0 = out;
  using Routine = int (*)(const int16_t *, int16_t *, stClarity_fixed *);
  const Routine routines[] = {musicClairity_fixed, musicClairityEft_fixed, genHighBandSignal_fixed,
                              highBandBoost_fixed};
  std::vector<stClarity_fixed> bad;
  for (int16_t len : {int16_t{0}, int16_t{2}, int16_t{6}, int16_t{-4}, int16_t{8196},
                      int16_t{32764}, int16_t{-32768}}) {
    stClarity_fixed r = good;
    r.inSamples = len;
    bad.push_back(r);
  }
  stClarity_fixed no_filters{};
  no_filters.inSamples = 64;
  bad.push_back(no_filters);
  std::fill(std::begin(mc::baseL), std::end(mc::baseL), int16_t{0x1234});
  for (size_t k = 0; k < bad.size(); ++k) {
    for (size_t j = 0; j < std::size(routines); ++j) {
      stClarity_fixed r = bad[k];
      EXPECT_EQ(routines[j](in.data(), out.data(), &r), 1) << k << " " << j;
      EXPECT_EQ(std::memcmp(&r, &bad[k], sizeof r), 0);
    }
    stClarity_fixed r = bad[k];
    if (k + 1 < bad.size()) {
      EXPECT_EQ(musicClairityEft_fixed_subroutine(in.data(), out.data(), &r), 1) << k;
    }
  }
  good.inSamples = 64;
  for (const Routine run : routines) {
    EXPECT_EQ(run(nullptr, out.data(), &good), 1);
    EXPECT_EQ(run(in.data(), nullptr, &good), 1);
    EXPECT_EQ(run(in.data(), out.data(), nullptr), 1);
  }
  EXPECT_EQ(musicClairityEft_fixed_subroutine(in.data(), out.data(), nullptr), 1);
  EXPECT_EQ(in, in0);
  EXPECT_EQ(out, out0);
  EXPECT_TRUE(std::all_of(std::begin(mc::baseL), std::end(mc::baseL),
                          [](int16_t v) { return v == 0x1234; }));
}

// ---- Module ----

// The module's storage as a freshly loaded library has it.
void fresh_library() {
  mc::Clarity_Mem = {};
  mc::Clarity_Internal = {};
  mc::stCompMem = {};
  mc::clarity_initialised = false;
}

struct Snapshot {
  stClarity_API api;
  stClarity_fixed internal;
  CompMemStruct comp;
  Snapshot() : api(mc::Clarity_Mem), internal(mc::Clarity_Internal), comp(mc::stCompMem) {}
  bool same() const {
    return std::memcmp(&api, &mc::Clarity_Mem, sizeof api) == 0 &&
           std::memcmp(&internal, &mc::Clarity_Internal, sizeof internal) == 0 &&
           std::memcmp(&comp, &mc::stCompMem, sizeof comp) == 0;
  }
};

class ClarityModule : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(OndravaMC_Init(), 0); }
};

TEST_F(ClarityModule, FramesFollowTheRestatementAtEveryRate) {
  // Rate changes between any two frames, to and from the full variant, codes
  // past 6; lengths from 4 to 8192; separate and shared buffers; all the
  // settings at once or one by one.
  std::mt19937 rng(1207);
  RefModule ref;
  const Frame stream = loud_stream(300000, 31);
  const int16_t codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 32767, 1, 1};
  size_t at = 0;
  int16_t rate = -1;
  for (int f = 0; f < 160; ++f) {
    const int len = rng() % 8 == 0 ? 8192 : 4 * (1 + static_cast<int>(rng() % 700));
    if (f == 0 || rng() % 3 == 0) rate = codes[rng() % std::size(codes)];
    SCOPED_TRACE("frame " + std::to_string(f) + " rate " + std::to_string(rate) + " length " +
                 std::to_string(len));
    if (at + size_t(len) > stream.size()) at = 0;
    const Frame in(stream.begin() + std::ptrdiff_t(at), stream.begin() + std::ptrdiff_t(at) + len);
    at += size_t(len);
    const bool in_place = rng() % 3 == 0;
    Frame src = in, out(size_t(len) + 8, 0x5A5A);
    if (in_place) std::copy(in.begin(), in.end(), out.begin());
    int16_t *pin = in_place ? out.data() : src.data();
    if (f == 0 || rng() % 2 == 0) {
      ASSERT_EQ(OndravaMC_Cfg_All(pin, out.data(), static_cast<int16_t>(len), rate), 0);
    } else {
      ASSERT_EQ(OndravaMC_Cfg_IO(pin, out.data()), 0);
      ASSERT_EQ(OndravaMC_Cfg_FrmLen(static_cast<int16_t>(len)), 0);
      ASSERT_EQ(OndravaMC_Cfg_SampleRate(rate), 0);
    }
    EXPECT_EQ(mc::Clarity_Internal.inSamples, len);
    const Frame want = ref.frame(in, rate);
    ASSERT_EQ(OndravaMC_Exe(), 0);
    ASSERT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
    ASSERT_TRUE(std::all_of(out.begin() + len, out.end(), [](int16_t v) { return v == 0x5A5A; }));
    if (!in_place) {
      ASSERT_EQ(src, in);
    }
  }
}

TEST_F(ClarityModule, RejectedSettingsChangeNothing) {
  Frame in = loud_stream(256, 2), out(256), other(256);
  ASSERT_EQ(OndravaMC_Cfg_All(in.data(), out.data(), 256, 2), 0);
  ASSERT_EQ(OndravaMC_Exe(), 0);
  const Snapshot before;
  const int16_t bad_lengths[] = {0, -4, 2, 6, 8190, 8196, 8200, 32767, -32768};
  for (int16_t len : bad_lengths) {
    EXPECT_EQ(OndravaMC_Cfg_FrmLen(len), 1) << len;
    EXPECT_EQ(OndravaMC_Cfg_All(other.data(), other.data(), len, 1), 1) << len;
  }
  for (int16_t code : {int16_t{-1}, int16_t{-32768}}) {
    EXPECT_EQ(OndravaMC_Cfg_SampleRate(code), 1);
    EXPECT_EQ(OndravaMC_Cfg_All(other.data(), other.data(), 128, code), 1);
  }
  EXPECT_EQ(OndravaMC_Cfg_IO(nullptr, other.data()), 1);
  EXPECT_EQ(OndravaMC_Cfg_IO(other.data(), nullptr), 1);
  EXPECT_EQ(OndravaMC_Cfg_IO(nullptr, nullptr), 1);
  EXPECT_EQ(OndravaMC_Cfg_All(nullptr, other.data(), 128, 1), 1);
  EXPECT_EQ(OndravaMC_Cfg_All(other.data(), nullptr, 128, 1), 1);
  EXPECT_TRUE(before.same());
  // The earlier settings stay in force.
  EXPECT_EQ(mc::Clarity_Mem.pIn, in.data());
  EXPECT_EQ(mc::Clarity_Mem.pOut, out.data());
  EXPECT_EQ(mc::Clarity_Mem.FrmLen, 256);
  EXPECT_EQ(mc::Clarity_Mem.SampleRate, 2);
  EXPECT_EQ(mc::stCompMem.CompInOutBuf, out.data());
  EXPECT_EQ(mc::stCompMem.CompFrameLength, 256);
  EXPECT_EQ(mc::stCompMem.CompSamplingrate, 2);
  EXPECT_EQ(OndravaMC_Exe(), 0);
  // The limits themselves are accepted.
  Frame big(8192);
  EXPECT_EQ(OndravaMC_Cfg_All(big.data(), big.data(), 8192, 32767), 0);
  EXPECT_EQ(OndravaMC_Cfg_FrmLen(4), 0);
  EXPECT_EQ(OndravaMC_Cfg_SampleRate(0), 0);
}

TEST_F(ClarityModule, UnconfiguredFramesTouchNothing) {
  Frame in = loud_stream(128, 4), out(128, 0x5A5A);
  const Frame in0 = in, out0 = out;
  struct Case {
    const char *what;
    bool init, io, length;
  };
  const Case cases[] = {
      {"before init, everything else configured", false, true, true},
      {"no buffers", true, false, true},
      {"no frame length", true, true, false},
      {"nothing", true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_library();
    if (c.init) {
      ASSERT_EQ(OndravaMC_Init(), 0);
    }
    if (c.io) {
      ASSERT_EQ(OndravaMC_Cfg_IO(in.data(), out.data()), 0);
    }
    if (c.length) {
      ASSERT_EQ(OndravaMC_Cfg_FrmLen(128), 0);
    }
    ASSERT_EQ(OndravaMC_Cfg_SampleRate(1), 0);
    std::fill(std::begin(mc::buf_tmp), std::end(mc::buf_tmp), int16_t{0x2222});
    const Snapshot before;
    EXPECT_EQ(OndravaMC_Exe(), 1);
    EXPECT_TRUE(before.same());
    EXPECT_EQ(in, in0);
    EXPECT_EQ(out, out0);
    EXPECT_TRUE(std::all_of(std::begin(mc::buf_tmp), std::end(mc::buf_tmp),
                            [](int16_t v) { return v == 0x2222; }));
  }
  // After Init and then buffers and a length, frames run again.
  ASSERT_EQ(OndravaMC_Cfg_IO(in.data(), out.data()), 0);
  ASSERT_EQ(OndravaMC_Cfg_FrmLen(128), 0);
  EXPECT_EQ(OndravaMC_Exe(), 0);
}

TEST_F(ClarityModule, FreshLibraryIsSilentUntilARateIsConfigured) {
  fresh_library();
  Frame in = loud_stream(1024, 6), out(1024, 0x5A5A);
  ASSERT_EQ(OndravaMC_Init(), 0);
  ASSERT_EQ(OndravaMC_Cfg_IO(in.data(), out.data()), 0);
  ASSERT_EQ(OndravaMC_Cfg_FrmLen(1024), 0);
  for (int f = 0; f < 3; ++f) {
    ASSERT_EQ(OndravaMC_Exe(), 0);
    EXPECT_TRUE(all_equal(out, 0));
  }
  // Code 0 after Init, but the boost is still the 44100 Hz one until a rate
  // is configured: the light variant with that boost.
  EXPECT_EQ(mc::Clarity_Mem.SampleRate, 0);
  EXPECT_EQ(mc::Clarity_Internal.filter.boost, mc::boost_44k_fixed);
  ASSERT_EQ(OndravaMC_Cfg_SampleRate(0), 0);
  ASSERT_EQ(OndravaMC_Exe(), 0);
  EXPECT_FALSE(all_equal(out, 0));
}

TEST_F(ClarityModule, InitResetsSettingsStatesAndCompressor) {
  Frame in = loud_stream(2048, 8), out(2048);
  ASSERT_EQ(OndravaMC_Cfg_All(in.data(), out.data(), 2048, 1), 0);
  for (int f = 0; f < 4; ++f) ASSERT_EQ(OndravaMC_Exe(), 0);
  ASSERT_EQ(OndravaMC_Cfg_SampleRate(4), 0);
  ASSERT_EQ(OndravaMC_Exe(), 0);
  ASSERT_NE(mc::stCompMem.stCompParameter.l_gain, 0);
  const sCompParameter comp = mc::stCompMem.stCompParameter;
  ASSERT_EQ(OndravaMC_Init(), 0);
  EXPECT_EQ(mc::Clarity_Mem.pIn, nullptr);
  EXPECT_EQ(mc::Clarity_Mem.pOut, nullptr);
  EXPECT_EQ(mc::Clarity_Mem.FrmLen, 0);
  EXPECT_EQ(mc::Clarity_Mem.SampleRate, 0);
  stClarity_fixed cleared{};
  initClarity_fixed(&cleared);
  EXPECT_EQ(std::memcmp(&mc::Clarity_Internal, &cleared, sizeof cleared), 0);
  EXPECT_EQ(mc::stCompMem.CompInOutBuf, nullptr);
  EXPECT_EQ(mc::stCompMem.CompFrameLength, -1);
  EXPECT_EQ(mc::stCompMem.CompOutGain, 6);
  EXPECT_EQ(mc::stCompMem.stCompParameter.l_gain, 0);
  EXPECT_EQ(mc::stCompMem.stCompParameter.env, 0);
  EXPECT_EQ(mc::stCompMem.stCompParameter.attCompGainFactor, comp.attCompGainFactor)
      << "the compressor keeps its rate factors";
  EXPECT_EQ(OndravaMC_Exe(), 1);
}

TEST_F(ClarityModule, SilenceGivesSilenceInBothVariants) {
  for (int16_t rate : {int16_t{1}, int16_t{0}}) {
    ASSERT_EQ(OndravaMC_Init(), 0);
    Frame in(2048, 0), out(2048, 0x5A5A);
    ASSERT_EQ(OndravaMC_Cfg_All(in.data(), out.data(), 2048, rate), 0);
    for (int f = 0; f < 6; ++f) {
      ASSERT_EQ(OndravaMC_Exe(), 0);
      EXPECT_TRUE(all_equal(out, 0)) << "rate " << rate << " frame " << f;
    }
  }
}

TEST_F(ClarityModule, MonoPassesTheLightVariantUnchangedToTheBoost) {
  // Left equal to right: no side signal, so the output is the halved input
  // through the rate's boost section and the compressor.
  Frame in = ondrava_test::synthetic_stream(4096, 12);
  for (size_t i = 0; i < in.size(); i += 2) in[i + 1] = in[i];
  Frame out(in.size());
  ASSERT_EQ(OndravaMC_Cfg_All(in.data(), out.data(), 4096, 0), 0);
  ASSERT_EQ(OndravaMC_Exe(), 0);
  Frame mono(2048), want(4096);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<int16_t>(in[2 * i] >> 1);
  int32_t state[2] = {0, 0};
  ASSERT_EQ(IIRFilter(mono.data(), mono.data(), mc::boost_48k_fixed, state, 2048), 0);
  for (size_t i = 0; i < mono.size(); ++i) want[2 * i] = want[2 * i + 1] = mono[i];
  CompMemStruct comp{};
  OndravaCompInit(&comp);
  OndravaCompConfigALL(&comp, want.data(), 4096, 0, 6);
  OndravaCompExe(&comp);
  EXPECT_EQ(out, want);
}

// ---- What it sounds like ----

constexpr double kPi = 3.14159265358979323846;

// Runs the module at a rate code over a stream of 1024-value frames, after
// 12 frames of silence in which the compressor's gain settles, next to a
// compressor alone fed the same halved input. Below the compressor's knee
// both apply the same gain, so out / ref is the module's own response.
struct Heard {
  Frame out, ref;
};
Heard listen(int16_t rate, const Frame &stream) {
  constexpr int kLen = 1024;
  OndravaMC_Init();
  Frame in(kLen), out(kLen);
  OndravaMC_Cfg_All(in.data(), out.data(), kLen, rate);
  CompMemStruct comp{};
  OndravaCompInit(&comp);
  Frame half(kLen);
  OndravaCompConfigALL(&comp, half.data(), kLen, rate <= 6 ? rate : 1, 6);
  Heard h;
  const size_t silence = 12 * kLen;
  for (size_t at = 0; at < silence + stream.size(); at += kLen) {
    for (size_t i = 0; i < size_t(kLen); ++i) {
      in[i] = at + i < silence || at + i - silence >= stream.size() ? 0 : stream[at + i - silence];
      half[i] = static_cast<int16_t>(in[i] >> 1);
    }
    OndravaMC_Exe();
    OndravaCompExe(&comp);
    if (at < silence) continue;
    h.out.insert(h.out.end(), out.begin(), out.end());
    h.ref.insert(h.ref.end(), half.begin(), half.end());
  }
  h.out.resize(stream.size());
  h.ref.resize(stream.size());
  return h;
}

// Amplitude of the left channel at frequency f over pairs [from, from + n).
double amplitude(const Frame &v, double f, int fs, size_t from, size_t n) {
  std::complex<double> acc = 0;
  for (size_t k = 0; k < n; ++k) {
    acc += double(v[2 * (from + k)]) * std::polar(1.0, -2 * kPi * f * double(k) / fs);
  }
  return 2 * std::abs(acc) / double(n);
}
double db(double ratio) { return 20 * std::log10(ratio); }

// The response in dB at f, from the impulse responses of the module and of
// the compressor alone. The first 64 pairs hold the whole response; after it
// the boost's rounding can leave a constant offset of one step (its dead
// band), which a longer window would count as response near 0 Hz.
double impulse_response_db(const Heard &h, double f, int fs) {
  return db(amplitude(h.out, f, fs, 0, 64) / amplitude(h.ref, f, fs, 0, 64));
}

// The response in dB to a steady mono input, over its second half.
double steady_response_db(int16_t rate, const Frame &in, double f, int fs) {
  const Heard h = listen(rate, in);
  const size_t n = in.size() / 4;
  return db(amplitude(h.out, f, fs, n, n) / amplitude(h.ref, f, fs, n, n));
}

TEST(ClaritySound, BoostPeaksNearItsFrequencyAndLeavesTheEdgesAlone) {
  struct Rate {
    int16_t code;
    int hz;
    double peak_hz;
  };
  // Code 9 is the light variant with the 44100 Hz boost.
  const Rate rates[] = {{0, 48000, 4800}, {9, 44100, 4800}, {2, 32000, 4600},
                        {3, 24000, 4400}, {4, 22050, 4300}, {5, 16000, 4000}};
  // Mono, so that there is no side signal: a pulse, a constant and a tone at
  // half the rate.
  Frame pulse(512, 0), constant(8192, 8000), half_rate(8192);
  pulse[0] = pulse[1] = 16000;
  for (size_t i = 0; i < half_rate.size(); ++i) half_rate[i] = (i / 2) % 2 ? -8000 : 8000;
  for (const Rate &r : rates) {
    SCOPED_TRACE(std::to_string(r.hz) + " Hz");
    const Heard h = listen(r.code, pulse);
    double best = -100, best_hz = 0;
    for (double f = 3000; f < 7000; f += 20) {
      const double g = impulse_response_db(h, f, r.hz);
      if (g > best) best = g, best_hz = f;
    }
    const double dc = steady_response_db(r.code, constant, 0, r.hz);
    const double top = steady_response_db(r.code, half_rate, r.hz / 2.0, r.hz);
    std::printf("  %5d Hz: %+.2f dB at %.0f Hz, %+.3f dB at 0 Hz, %+.3f dB at %d Hz\n", r.hz, best,
                best_hz, dc, top, r.hz / 2);
    EXPECT_NEAR(best, 5.0, 0.15);
    EXPECT_NEAR(best_hz, r.peak_hz, 0.04 * r.peak_hz);
    EXPECT_NEAR(dc, 0.0, 0.02);
    EXPECT_NEAR(top, 0.0, 0.02);
    // Mono in, mono out.
    for (size_t i = 0; i < h.out.size(); i += 2) ASSERT_EQ(h.out[i], h.out[i + 1]) << i;
  }
}

// A mono tone at a frequency that fits the 4096-pair window exactly.
Frame tone(double f, int amplitude_value, size_t pairs) {
  Frame v(2 * pairs);
  for (size_t n = 0; n < pairs; ++n) {
    v[2 * n] = v[2 * n + 1] =
        static_cast<int16_t>(std::lround(amplitude_value * std::sin(2 * kPi * f * double(n))));
  }
  return v;
}

TEST(ClaritySound, FullVariantBoostsAndAddsAHighBandFromTheUpperMids) {
  // At 44100 Hz a tone keeps the boost's gain, and a tone in the upper
  // mid-range gains a new component at twice its frequency from the
  // rectifier; the light variant with the same boost (code 9) adds none, and
  // a tone below the mid-range gains next to nothing.
  constexpr int fs = 44100;
  constexpr size_t n = 4096;
  const auto bin = [](int k) { return double(k) * fs / double(n); };
  struct Case {
    int k;  // the tone's bin
    double gain_db;
  };
  const Case cases[] = {{446, 5.0}, {557, 4.37}, {93, 0.37}};  // 4803, 5998 and 1001 Hz
  double second[3][2];
  for (size_t c = 0; c < 3; ++c) {
    const double f = bin(cases[c].k);
    const Frame in = tone(f / fs, 8000, 2 * n);
    for (int16_t code : {int16_t{1}, int16_t{9}}) {
      const Heard h = listen(code, in);
      const double fundamental = amplitude(h.out, f, fs, n, n) / amplitude(h.ref, f, fs, n, n);
      second[c][code == 1] = amplitude(h.out, 2 * f, fs, n, n) / amplitude(h.ref, f, fs, n, n);
      std::printf("  %5.0f Hz at code %d: %+.2f dB, second harmonic %.1f dB\n", f, code,
                  db(fundamental), db(second[c][code == 1] + 1e-9));
      EXPECT_NEAR(db(fundamental), cases[c].gain_db, 0.3) << f << " Hz, code " << code;
    }
  }
  EXPECT_GT(db(second[1][1]), -26.0) << "the upper mid-range regenerates a high band";
  EXPECT_LT(db(second[1][0]), -70.0) << "the light variant adds no harmonics";
  EXPECT_LT(db(second[2][1]), db(second[1][1]) - 30.0) << "low tones barely reach the band";
}

// ---- Digest ----

TEST(ClarityDigest, MatchesCommittedValue) {
  // Both variants at every rate code and past 6, rate changes to and from
  // 44100 Hz, changing lengths up to 8192, separate and shared buffers.
  struct Step {
    int16_t rate, len;
    bool in_place;
  };
  const Step steps[] = {
      {1, 2048, false}, {1, 2048, false}, {1, 1000, true},  {0, 2048, false}, {0, 8192, false},
      {1, 1764, true},  {2, 1280, false}, {3, 960, false},  {1, 4, false},    {4, 880, true},
      {5, 640, false},  {6, 320, false},  {9, 2048, false}, {1, 8192, true},  {1, 1764, false},
      {0, 4096, true},  {1, 2048, false},
  };
  const Frame stream = loud_stream(80000, 13);
  ondrava_test::Digest digest;
  OndravaMC_Init();
  size_t at = 0;
  for (const Step &s : steps) {
    if (at + size_t(s.len) > stream.size()) at = 0;
    Frame in(stream.begin() + std::ptrdiff_t(at), stream.begin() + std::ptrdiff_t(at) + s.len);
    at += size_t(s.len);
    Frame out(size_t(s.len));
    if (s.in_place) out = in;
    ASSERT_EQ(OndravaMC_Cfg_All(s.in_place ? out.data() : in.data(), out.data(), s.len, s.rate), 0);
    ASSERT_EQ(OndravaMC_Exe(), 0);
    digest.add(out);
  }
  EXPECT_EQ(digest.value(), 0x6c4fa2763333db1aull) << std::hex << digest.value();
}

}  // namespace
