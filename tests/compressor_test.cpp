// Output compressor: record layout, configuration rules, the gain curve, and
// every output sample against a plain restatement of the algorithm written
// here in 64-bit arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <random>
#include <type_traits>
#include <vector>

#include "compx1.h"
#include "compx1_curve.h"
#include "compx1_step.h"
#include "ondravacomp.h"
#include "reference.h"
#include "stream.h"

// Record layout as a C host sees it.
static_assert(std::is_standard_layout_v<sCompParameter> &&
              std::is_trivially_copyable_v<sCompParameter>);
static_assert(std::is_standard_layout_v<CompMemStruct> &&
              std::is_trivially_copyable_v<CompMemStruct>);
static_assert(offsetof(sCompParameter, l_gain) == 0);
static_assert(offsetof(sCompParameter, env) == 4);
static_assert(offsetof(sCompParameter, compBoostCut) == 6);
static_assert(offsetof(sCompParameter, attEnvDetFactor) == 8);
static_assert(offsetof(sCompParameter, decEnvDetFactor) == 10);
static_assert(offsetof(sCompParameter, attCompGainFactor) == 12);
static_assert(offsetof(sCompParameter, decCompGainFactor) == 14);
static_assert(offsetof(sCompParameter, spEnvBasedDRCCurve) == 16);
static_assert(sizeof(sCompParameter) == 16 + sizeof(void *));
static_assert(offsetof(CompMemStruct, CompInOutBuf) == 0);
static_assert(offsetof(CompMemStruct, CompFrameLength) == sizeof(void *));
static_assert(offsetof(CompMemStruct, CompSamplingrate) == sizeof(void *) + 2);
static_assert(offsetof(CompMemStruct, CompOutGain) == sizeof(void *) + 4);
static_assert(offsetof(CompMemStruct, stCompParameter) == (sizeof(void *) == 8 ? 16 : 12));
static_assert(sizeof(CompMemStruct) ==
              offsetof(CompMemStruct, stCompParameter) + sizeof(sCompParameter));

namespace {

const int16_t *slice(int s) { return &gEnvBasedDRCCurve_PeakComp[s * kDrcCurveSliceLength]; }

// ---- A plain restatement of the compressor, in 64-bit arithmetic. ----
using ondrava_test::high16;
using ondrava_test::low16;
using ondrava_test::random_frame;
using ondrava_test::sat32;
using ondrava_test::wrap32;
int64_t rnd(int64_t v) { return high16(sat32(v + 32768)); }

struct Reference {
  int64_t env = 0, gain = 0;
  int att_env = 0, dec_env = 0, att_gain = 0, dec_gain = 0;
  const int16_t *curve = nullptr;

  void frame(std::vector<int16_t> &x, size_t len) {
    int64_t e = env, emax = 0;
    for (size_t i = 0; i + 1 < len; i += 2) {
      const int64_t m = std::max(std::llabs(x[i]), std::llabs(x[i + 1]));
      const int64_t d = m - e;
      const int64_t f = d > 0 ? att_env : dec_env;
      e += rnd(sat32(2 * f * low16(d)));
      emax = std::max(emax, e);
    }
    env = low16(e);
    const int64_t pos = sat32(2 * low16(emax) * 63);
    const int64_t k = pos >> 16, fr = (pos & 65535) >> 1;
    const int64_t g = sat32(2 * wrap32(fr * curve[k + 1] + (32767 - fr) * curve[k]));
    for (size_t i = 0; i + 1 < len; i += 2) {
      const int64_t d = wrap32(g - gain);
      const int64_t f = d > 0 ? att_gain : dec_gain;
      gain = wrap32(gain + sat32(2 * high16(d) * f) + 2 * ((low16(d) * f) >> 15));
      const int64_t gq = rnd(sat32(2 * high16(gain) * 31783));
      for (size_t c = 0; c < 2; ++c) {
        int64_t y = x[i + c] * gq;
        for (int n = 0; n < 5; ++n) y = sat32(2 * y);
        x[i + c] = static_cast<int16_t>(rnd(y));
      }
    }
  }
};

struct RateRow {
  int code;
  int16_t att_env, dec_env, att_gain, dec_gain;
};
constexpr RateRow kRates[] = {
    {0, 1311, 2, 271, 68},    {1, 1422, 2, 295, 74},  {2, 1928, 3, 405, 102},
    {3, 2521, 5, 537, 136},   {4, 2725, 5, 584, 148}, {5, 3641, 7, 799, 204},
    {6, 6554, 14, 1560, 405},
};

class Compressor : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = CompMemStruct{};
    ASSERT_EQ(OndravaCompInit(&block_), 0);
  }
  void configure(int len, int rate, int gain) {
    buf_.assign(static_cast<size_t>(len) + 16, 0x5A5A);  // canary tail after the frame
    ASSERT_EQ(OndravaCompConfigALL(&block_, buf_.data(), len, rate, gain), 0);
    ref_.curve = block_.stCompParameter.spEnvBasedDRCCurve;
    ref_.att_env = block_.stCompParameter.attEnvDetFactor;
    ref_.dec_env = block_.stCompParameter.decEnvDetFactor;
    ref_.att_gain = block_.stCompParameter.attCompGainFactor;
    ref_.dec_gain = block_.stCompParameter.decCompGainFactor;
  }
  CompMemStruct block_{};
  std::vector<int16_t> buf_;
  Reference ref_;
};

TEST_F(Compressor, InitSetsUnconfiguredStateAndKeepsFactors) {
  int16_t frame[4] = {};
  ASSERT_EQ(OndravaCompConfigALL(&block_, frame, 4, 0, 6), 0);
  block_.stCompParameter.l_gain = 12345;
  block_.stCompParameter.env = 77;
  ASSERT_EQ(OndravaCompInit(&block_), 0);
  EXPECT_EQ(block_.CompInOutBuf, nullptr);
  EXPECT_EQ(block_.CompFrameLength, -1);
  EXPECT_EQ(block_.CompSamplingrate, -1);
  EXPECT_EQ(block_.CompOutGain, -1);
  EXPECT_EQ(block_.stCompParameter.l_gain, 0);
  EXPECT_EQ(block_.stCompParameter.env, 0);
  EXPECT_EQ(block_.stCompParameter.attEnvDetFactor, 1311);
  EXPECT_EQ(block_.stCompParameter.decCompGainFactor, 68);
  EXPECT_EQ(block_.stCompParameter.compBoostCut, 6);
  EXPECT_EQ(block_.stCompParameter.spEnvBasedDRCCurve, slice(14));
}

TEST_F(Compressor, NullBlockIsRejectedEverywhere) {
  int16_t b[2] = {};
  EXPECT_EQ(OndravaCompInit(nullptr), -1);
  EXPECT_EQ(OndravaCompInoutConfig(nullptr, b), -1);
  EXPECT_EQ(OndravaCompFrameLengConfig(nullptr, 2), -1);
  EXPECT_EQ(OndravaCompSamplingRateConfig(nullptr, 0), -1);
  EXPECT_EQ(OndravaCompOutGainConfig(nullptr, 6), -1);
  EXPECT_EQ(OndravaCompConfigALL(nullptr, b, 2, 0, 6), -1);
  EXPECT_EQ(OndravaCompExe(nullptr), -1);
}

TEST_F(Compressor, RateFactorsFollowTheLow16BitsOfTheCode) {
  struct Case {
    int code;
    int row;
  };
  const Case cases[] = {{0, 0},     {1, 1},      {2, 2},     {3, 3},     {4, 4},
                        {5, 5},     {6, 6},      {7, 1},     {-1, 1},    {65536 + 7, 1},
                        {65536, 0}, {-32768, 1}, {65538, 2}, {0x7FFF, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(OndravaCompSamplingRateConfig(&block_, c.code), 0);
    const RateRow &r = kRates[c.row];
    EXPECT_EQ(block_.CompSamplingrate, static_cast<int16_t>(c.code & 0xFFFF));
    EXPECT_EQ(block_.stCompParameter.attEnvDetFactor, r.att_env);
    EXPECT_EQ(block_.stCompParameter.decEnvDetFactor, r.dec_env);
    EXPECT_EQ(block_.stCompParameter.attCompGainFactor, r.att_gain);
    EXPECT_EQ(block_.stCompParameter.decCompGainFactor, r.dec_gain);
  }
}

TEST_F(Compressor, OutGainSelectsTheCurveSlice) {
  struct Case {
    int gain, slice;
  };
  const Case cases[] = {{0, 9},  {1, 9},  {10, 9}, {-10, 9}, {-32768, 9}, {32767, 9},     {-9, 0},
                        {9, 17}, {-1, 8}, {2, 10}, {6, 14},  {4, 12},     {65536 + 2, 10}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.gain);
    ASSERT_EQ(OndravaCompOutGainConfig(&block_, c.gain), 0);
    EXPECT_EQ(block_.stCompParameter.spEnvBasedDRCCurve, slice(c.slice));
    EXPECT_EQ(block_.CompOutGain, static_cast<int16_t>(c.gain & 0xFFFF));
    EXPECT_EQ(block_.stCompParameter.compBoostCut, block_.CompOutGain);
  }
}

TEST(CompressorCurve, TellingRowsHold) {
  // Slice 0: 2048 up to entry 22, then the -9 dB limit down to 727.
  for (int i = 0; i <= 22; ++i) EXPECT_EQ(slice(0)[i], 2048) << i;
  EXPECT_EQ(slice(0)[23], 1990);
  EXPECT_EQ(slice(0)[24], 1907);
  EXPECT_EQ(slice(0)[25], 1831);
  EXPECT_EQ(slice(0)[63], 727);
  // Slice 8: 2048 up to entry 56, then the -1 dB limit.
  for (int i = 0; i <= 56; ++i) EXPECT_EQ(slice(8)[i], 2048) << i;
  const int16_t tail8[] = {2017, 1983, 1949, 1917, 1885, 1855, 1825};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(slice(8)[57 + i], tail8[i]);
  // Slice 17: 5772 up to entry 19, the knee, then 5296 and the common tail.
  for (int i = 0; i <= 19; ++i) EXPECT_EQ(slice(17)[i], 5772) << i;
  EXPECT_EQ(slice(17)[20], 5761);
  EXPECT_EQ(slice(17)[21], 5622);
  EXPECT_EQ(slice(17)[22], 5493);
  EXPECT_EQ(slice(17)[23], 5296);
  // Make-up slices start at their gain and all end at 1933 (0.5 dB below full scale).
  const int16_t makeup[] = {2298, 2578, 2893, 3246, 3642, 4086, 4585, 5144, 5772};
  for (int s = 9; s < 18; ++s) {
    EXPECT_EQ(slice(s)[0], makeup[s - 9]) << s;
    EXPECT_EQ(slice(s)[63], 1933) << s;
    for (int i = 1; i < 64; ++i) EXPECT_LE(slice(s)[i], slice(s)[i - 1]) << s << ":" << i;
  }
  EXPECT_EQ(slice(9)[51], 2276);
  EXPECT_EQ(slice(13)[35], 3459);
}

TEST_F(Compressor, SilenceAfterInitTargetsEntryZeroAndStaysSilent) {
  configure(256, 0, 6);
  std::fill(buf_.begin(), buf_.begin() + 256, 0);
  int16_t env = 0;
  EXPECT_EQ(searchPeakCompGain(buf_.data(), 256, &env, slice(14), 1311, 2), 2 * 32767 * 4086);
  ASSERT_EQ(OndravaCompExe(&block_), 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(buf_[static_cast<size_t>(i)], 0);
  EXPECT_GT(block_.stCompParameter.l_gain, 0);
  EXPECT_LT(block_.stCompParameter.l_gain, 2 * 32767 * 4086);
}

TEST_F(Compressor, SteadyInputFadesInFromGainZero) {
  // A constant level well inside the curve's flat part: the output starts at
  // 0 and rises over the first few hundred pairs toward the curve gain.
  configure(1024, 0, 6);
  for (int i = 0; i < 1024; ++i) buf_[static_cast<size_t>(i)] = 3000;
  ASSERT_EQ(OndravaCompExe(&block_), 0);
  EXPECT_LT(buf_[0], 3000 / 50);
  EXPECT_LT(buf_[40], buf_[400]);
  for (int i = 2; i < 1024; i += 2)
    EXPECT_GE(buf_[static_cast<size_t>(i)], buf_[static_cast<size_t>(i - 2)]);
  // 6 dB of make-up less 0.265 dB of output scale, reached after settling.
  const double settled = 3000 * 4086 / 2048.0 * 31783 / 32768.0;
  EXPECT_NEAR(buf_[1022], settled, settled * 0.02);
}

TEST_F(Compressor, GainThatComesToRestMatchesTheRestatement) {
  // A steady tone holds the envelope, so the target stays put and the gain
  // catches up with it and stops moving part way through a frame; from there
  // on every pair takes that one gain. Rates 0 and 6 have the slowest and the
  // fastest gain factors.
  for (int rate : {0, 6}) {
    for (int g : {6, -3}) {
      SCOPED_TRACE("rate " + std::to_string(rate) + " gain " + std::to_string(g));
      SetUp();
      ref_ = Reference{};
      configure(2048, rate, g);
      int rested = -1;
      for (int frame = 0; frame < 40; ++frame) {
        for (int i = 0; i < 2048; i += 2) {
          const int v = (i % 96) * 400 - 19000;  // a sawtooth at about -4.7 dBFS
          buf_[static_cast<size_t>(i)] = static_cast<int16_t>(v);
          buf_[static_cast<size_t>(i + 1)] = static_cast<int16_t>(-v / 2);
        }
        std::vector<int16_t> want = buf_;
        ref_.frame(want, 2048);
        const int32_t before = block_.stCompParameter.l_gain;
        ASSERT_EQ(OndravaCompExe(&block_), 0);
        ASSERT_EQ(buf_, want) << "frame " << frame;
        ASSERT_EQ(block_.stCompParameter.l_gain, ref_.gain);
        if (rested < 0 && block_.stCompParameter.l_gain == before) rested = frame;
      }
      EXPECT_GE(rested, 0) << "the gain never came to rest";
    }
  }
}

TEST_F(Compressor, FullScaleSettlesAbout077dBBelowFullScale) {
  configure(1024, 0, 9);
  double peak = 0;
  for (int frame = 0; frame < 40; ++frame) {
    for (int i = 0; i < 1024; i += 2) {
      // A full-scale square wave; -32768 is avoided, as its magnitude reads
      // as a fall of the envelope (see EnvelopeFallsOnAFullScaleNegativeSample).
      buf_[static_cast<size_t>(i)] = (i & 64) ? 32767 : -32767;
      buf_[static_cast<size_t>(i + 1)] = (i & 64) ? -32767 : 32767;
    }
    ASSERT_EQ(OndravaCompExe(&block_), 0);
    if (frame >= 30) {
      for (int i = 0; i < 1024; ++i)
        peak = std::max(peak, std::fabs(double(buf_[static_cast<size_t>(i)])));
    }
  }
  const double db = 20 * std::log10(peak / 32768.0);
  EXPECT_LT(db, -0.7);
  EXPECT_GT(db, -0.85);
}

TEST(CompressorKernel, EnvelopeFallsOnAFullScaleNegativeSample) {
  // A rise of exactly 32768 reads as -32768 in the low half: the envelope
  // moves down, and the lookup still starts from emax = 0.
  const int16_t pair[2] = {-32768, 0};
  int16_t env = 0;
  const int g = searchPeakCompGain(pair, 2, &env, slice(9), 1311, 2);
  EXPECT_EQ(env, -1311);
  EXPECT_EQ(g, 2 * 32767 * 2298);
}

TEST(CompressorKernel, GainedSampleIsFiveSaturatingDoublingsRounded) {
  // Every sample against the gains at and near the limits, the curve's
  // values and a spread between.
  std::vector<int> gains = {-32768, -32767, -2049, -2048, -1,   0,    1,     2,     1023,
                            1024,   2047,   2048,  2049,  4086, 5772, 16384, 32766, 32767};
  for (int g = -32768; g < 32768; g += 997) gains.push_back(g);
  for (int g : gains) {
    for (int s = -32768; s < 32768; ++s) {
      int64_t y = int64_t{s} * g;
      for (int n = 0; n < 5; ++n) y = sat32(2 * y);
      ASSERT_EQ(ondrava::comp::gained_sample(static_cast<int16_t>(s), static_cast<int16_t>(g)),
                rnd(y))
          << "sample " << s << ", gain " << g;
    }
  }
}

TEST_F(Compressor, EveryRateAndGainMatchesTheRestatement) {
  std::mt19937 rng(2026);
  const int gains[] = {-9, -3, 1, 4, 6, 8, 9, 10, 0};
  for (int rate = 0; rate < 8; ++rate) {
    SetUp();
    ref_ = Reference{};
    for (int g : gains) {
      SCOPED_TRACE("rate " + std::to_string(rate) + " gain " + std::to_string(g));
      const int len = 2 * (1 + static_cast<int>(rng() % 600));
      configure(len, rate, g);
      // Loud bursts, quiet passages and full-scale extremes, so both the
      // attack and the decay paths and the limiter are exercised.
      for (int frame = 0; frame < 6; ++frame) {
        const int shift = static_cast<int>(rng() % 12);
        const std::vector<int16_t> in = random_frame(rng, static_cast<size_t>(len), shift);
        std::copy(in.begin(), in.end(), buf_.begin());
        std::vector<int16_t> want = buf_;
        ref_.frame(want, static_cast<size_t>(len));
        ASSERT_EQ(OndravaCompExe(&block_), 0);
        ASSERT_EQ(buf_, want) << "frame " << frame;
        ASSERT_EQ(block_.stCompParameter.env, ref_.env);
        ASSERT_EQ(block_.stCompParameter.l_gain, ref_.gain);
      }
    }
  }
}

TEST_F(Compressor, BadFramesTouchNothing) {
  configure(8, 0, 6);
  const std::vector<int16_t> before = buf_;
  const sCompParameter state = block_.stCompParameter;
  for (int len : {0, -2, -32768}) {
    OndravaCompFrameLengConfig(&block_, len);
    EXPECT_EQ(OndravaCompExe(&block_), -1);
  }
  OndravaCompFrameLengConfig(&block_, 8);
  OndravaCompInoutConfig(&block_, nullptr);
  EXPECT_EQ(OndravaCompExe(&block_), -1);
  CompMemStruct fresh{};
  OndravaCompInit(&fresh);
  OndravaCompInoutConfig(&fresh, buf_.data());
  OndravaCompFrameLengConfig(&fresh, 8);
  EXPECT_EQ(OndravaCompExe(&fresh), -1) << "no curve selected yet";
  EXPECT_EQ(buf_, before);
  EXPECT_EQ(block_.stCompParameter.l_gain, state.l_gain);
  EXPECT_EQ(block_.stCompParameter.env, state.env);
}

TEST_F(Compressor, OddLengthProcessesWholePairsOnly) {
  configure(7, 0, 6);
  for (int i = 0; i < 7; ++i) buf_[static_cast<size_t>(i)] = static_cast<int16_t>(10000 + i);
  std::vector<int16_t> want = buf_;
  ref_.frame(want, 6);
  ASSERT_EQ(OndravaCompExe(&block_), 0);
  EXPECT_EQ(buf_, want);
  // The value after the frame is louder than the frame: had it been read, the
  // envelope would show it.
  EXPECT_EQ(block_.stCompParameter.env, ref_.env);
  EXPECT_EQ(block_.stCompParameter.l_gain, ref_.gain);
  EXPECT_EQ(buf_[6], 10006);
  EXPECT_EQ(buf_[7], 0x5A5A);
}

TEST(CompressorKernel, NonPositiveLengthReadsAndWritesNothing) {
  int16_t frame[4] = {1000, 2000, 3000, 4000};
  int16_t env = 5;
  int32_t gain = 77;
  for (int16_t len : {int16_t{0}, int16_t{-4}}) {
    searchPeakCompGain(frame, len, &env, slice(9), 1311, 2);
    SimplifiedDRC_LinEnvBasedFrameByFrame2(frame, len, 1 << 27, 271, 68, &gain, 31783);
  }
  EXPECT_EQ(env, 5);
  EXPECT_EQ(gain, 77);
  EXPECT_EQ(frame[0], 1000);
  EXPECT_EQ(frame[3], 4000);
}

TEST(CompressorKernel, LookupStaysInsideTheSliceForAnyFactors) {
  // Factors the module never sets can carry the envelope past 32767, so that
  // its low half reads negative: an attack factor of one with a -32768 sample
  // lands on 32768, a negative decay factor pushes it upward. The lookup then
  // takes the top of the curve instead of reading before the slice.
  struct Case {
    const char *what;
    int16_t env, sample, att, dec;
    int16_t env_after;
  };
  const Case cases[] = {
      {"attack onto 32768", 32000, -32768, 32767, 2, -32768},
      {"negative decay factor", 32767, 0, 1311, -32768, -2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::array<int16_t, 3 * 64> curves{};
    curves.fill(1000);
    int16_t *curve = curves.data() + 64;  // neighbours on both sides hold 1000
    curve[62] = 3000;
    curve[63] = 3000;
    const int16_t pair[2] = {c.sample, 0};
    int16_t env = c.env;
    const int g = searchPeakCompGain(pair, 2, &env, curve, c.att, c.dec);
    EXPECT_EQ(env, c.env_after);
    EXPECT_EQ(g, 2 * 3000 * 32767);
  }
}

TEST(CompressorDigest, MatchesCommittedValue) {
  // One compressor block over the synthetic stream: every rate code and one
  // outside the table, four frames of different lengths at each, the out-gain
  // changed before every frame so that the gain state chases a new curve. The
  // value is the same on every processor and primitive form.
  const int frame_lengths[] = {1024, 512, 2048, 960};
  const int gains[] = {6, 9, -3, 8};
  const int rates[] = {0, 1, 2, 3, 4, 5, 6, 7};
  size_t total = 0;
  for (int len : frame_lengths) total += static_cast<size_t>(len);
  const std::vector<int16_t> in = ondrava_test::synthetic_stream(total * std::size(rates));

  CompMemStruct block{};
  ASSERT_EQ(OndravaCompInit(&block), 0);
  ondrava_test::Digest digest;
  std::vector<int16_t> buf;
  size_t at = 0;
  for (int rate : rates) {
    for (size_t f = 0; f < std::size(frame_lengths); ++f) {
      const int len = frame_lengths[f];
      buf.assign(in.begin() + static_cast<std::ptrdiff_t>(at),
                 in.begin() + static_cast<std::ptrdiff_t>(at) + len);
      at += static_cast<size_t>(len);
      ASSERT_EQ(OndravaCompConfigALL(&block, buf.data(), len, rate, gains[f]), 0);
      ASSERT_EQ(OndravaCompExe(&block), 0);
      digest.add(buf);
    }
  }
  EXPECT_EQ(digest.value(), 0x65f5156b612dee68ull) << std::hex << digest.value();
}

}  // namespace
