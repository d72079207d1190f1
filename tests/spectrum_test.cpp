// Spectrum view: the block layout, the twiddle tables, the FFT and the band
// levels against a plain restatement written here in 64-bit arithmetic, the
// sounds the levels are measured from (impulses, silence, constants, sines),
// the bars' rise and fall call after call, the refused calls, and a
// cross-processor digest.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "glm.h"
#include "glm_state.h"
#include "ondravaglm.h"
#include "ondravaglm_state.h"
#include "reference.h"
#include "stream.h"

// The block as a C host sees it.
constexpr size_t kPtr = sizeof(void *);
static_assert(std::is_standard_layout_v<GLMStruct> && std::is_trivially_copyable_v<GLMStruct>);
static_assert(offsetof(GLMStruct, pcm) == 0);
static_assert(offsetof(GLMStruct, vslData) == kPtr);
static_assert(offsetof(GLMStruct, bandOrder) == 2 * kPtr);
static_assert(offsetof(GLMStruct, numOfBand) == 2 * kPtr + 40);
static_assert(sizeof(GLMStruct) == (kPtr == 8 ? 64 : 52));

namespace {

namespace glm = ondrava::glm;
using Block = std::vector<int16_t>;  // 256 mono samples
using Levels = std::array<int16_t, ONDRAVA_GLM_BANDS>;

constexpr int16_t kBands[ONDRAVA_GLM_BANDS + 1] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                   11, 14, 18, 23, 31, 42, 57, 76, 98, 128};
constexpr double kPi = 3.14159265358979323846;

// ---- A plain restatement in 64-bit arithmetic. ----

using ondrava_test::floor_div;
using ondrava_test::sat32;

struct Cx {
  int64_t re, im;  // 32-bit words
};

struct RefFft {
  // a + 2 b, the doubling and the sum each saturated.
  static int64_t add(int64_t a, int64_t b) { return sat32(a + sat32(2 * b)); }

  // Recursive decimation in time: the transform of the even and of the odd
  // samples, combined with twiddles of the n-point transform.
  std::vector<Cx> run(const std::vector<Cx> &x) {
    const size_t n = x.size();
    if (n == 1) return x;
    std::vector<Cx> even, odd;
    for (size_t i = 0; i < n; i += 2) {
      even.push_back(x[i]);
      odd.push_back(x[i + 1]);
    }
    const std::vector<Cx> e = run(even), o = run(odd);
    std::vector<Cx> out(n);
    for (size_t t = 0; t < n / 2; ++t) {
      const int64_t c = glm::addr_twiddle_cos[t * 256 / n];
      const int64_t s = glm::addr_twiddle_sin[t * 256 / n];
      const int64_t br = o[t].re >> 16, bi = o[t].im >> 16;
      const auto trunc = [](int64_t p) { return (p >> 15) * 32768; };
      const int64_t tr = sat32(trunc(br * c) + trunc(bi * s));
      const int64_t ti = sat32(trunc(bi * c) - trunc(br * s));
      out[t] = {add(e[t].re, tr), add(e[t].im, ti)};
      out[t + n / 2] = {add(e[t].re, -tr), add(e[t].im, -ti)};
    }
    return out;
  }

  // Bins 0 to 127 as real, imaginary pairs.
  Block transform(const Block &samples) {
    std::vector<Cx> x(256);
    for (size_t i = 0; i < 256; ++i) x[i] = {(samples[i] >> 8) * int64_t{65536}, 0};
    const std::vector<Cx> y = run(x);
    Block out(256);
    for (size_t k = 0; k < 128; ++k) {
      out[2 * k] = static_cast<int16_t>(y[k].re >> 16);
      out[2 * k + 1] = static_cast<int16_t>(y[k].im >> 16);
    }
    return out;
  }
};

std::vector<int16_t> ref_levels(const Block &samples, const int16_t *bands, int count) {
  const Block bins = RefFft().transform(samples);
  std::vector<int16_t> out;
  for (int j = 0; j < count; ++j) {
    int64_t e = 0;
    for (int k = bands[j]; k < bands[j + 1]; ++k) {
      const int64_t re = bins[2 * size_t(k)], im = bins[2 * size_t(k) + 1];
      e = sat32(e + sat32(re * re + im * im));
    }
    int64_t log2 = 0;
    while (e >> (log2 + 1)) ++log2;
    const int64_t v = 5 * floor_div(10 * log2 - 100, 8);
    out.push_back(static_cast<int16_t>(std::clamp<int64_t>(v, 0, 79)));
  }
  return out;
}

// The meter's animation, restated.
struct RefMeter {
  Levels real_old{}, view_old{};

  Levels call(const int16_t *stereo) {
    Block mono(256);
    for (size_t i = 0; i < 256; ++i) {
      mono[i] = static_cast<int16_t>(floor_div(stereo[2 * i], 2) + floor_div(stereo[2 * i + 1], 2));
    }
    const std::vector<int16_t> v = ref_levels(mono, kBands, ONDRAVA_GLM_BANDS);
    bool same = true;
    for (size_t j = 0; j < v.size(); ++j) same = same && v[j] == real_old[j];
    Levels heights{};
    for (size_t j = 0; j < v.size(); ++j) {
      int h;
      if (same) {
        h = v[j] + 1;
      } else {
        real_old[j] = v[j];
        const int n = v[j] + 1, o = view_old[j];
        h = n > o + 5 ? n : (o > 2 ? o - 3 : 0);
      }
      view_old[j] = static_cast<int16_t>(h);
      heights[j] = static_cast<int16_t>(h / 5);
    }
    return heights;
  }
};

// ---- Material ----

Block sine(double periods, double amplitude, double phase = 0) {
  Block b(256);
  for (size_t n = 0; n < 256; ++n) {
    b[n] = static_cast<int16_t>(
        std::lround(amplitude * std::sin(2 * kPi * periods * double(n) / 256 + phase)));
  }
  return b;
}

Block impulse(int height) {
  Block b(256, 0);
  b[0] = static_cast<int16_t>(height);
  return b;
}

// Mono material as the same stereo pair on both channels.
Block stereo_of(const Block &mono) {
  Block s(512);
  for (size_t i = 0; i < 256; ++i) s[2 * i] = s[2 * i + 1] = mono[i];
  return s;
}

Block random_block(std::mt19937 &rng) {
  Block b(256);
  std::uniform_int_distribution<int> d(-32768, 32767);
  const int kind = int(rng() % 4);
  const size_t period = 1 + rng() % 16;
  for (size_t i = 0; i < 256; ++i) {
    switch (kind) {
      case 0:  // noise
        b[i] = int16_t(d(rng));
        break;
      case 1:  // full-scale square wave
        b[i] = (i / period) % 2 ? int16_t{32767} : int16_t{-32768};
        break;
      case 2:  // noise at varied levels
        b[i] = int16_t(d(rng) >> (rng() % 12));
        break;
      default:  // mostly at the lower rail
        b[i] = (rng() % 3) ? int16_t{-32768} : int16_t{32767};
        break;
    }
  }
  return b;
}

Levels levels(const Block &mono) {
  Levels out{};
  EXPECT_EQ(exeGLM(mono.data(), out.data(), kBands, ONDRAVA_GLM_BANDS), 0);
  return out;
}

int loudest_band(const Levels &v) { return int(std::max_element(v.begin(), v.end()) - v.begin()); }

// ---- Tables ----

TEST(SpectrumTables, TwiddlesFollowTheirFormulaWithTheFourNudgedEntries) {
  const int cos_nudged[] = {61, 67, 189, 195}, sin_nudged[] = {3, 125, 131, 253};
  for (int n = 0; n < 256; ++n) {
    const double c = 32767 * std::cos(2 * kPi * n / 256), s = 32767 * std::sin(2 * kPi * n / 256);
    const bool nc =
        std::find(std::begin(cos_nudged), std::end(cos_nudged), n) != std::end(cos_nudged);
    const bool ns =
        std::find(std::begin(sin_nudged), std::end(sin_nudged), n) != std::end(sin_nudged);
    EXPECT_EQ(glm::addr_twiddle_cos[n], nc ? (c > 0 ? 2411 : -2411) : std::lround(c)) << n;
    EXPECT_EQ(glm::addr_twiddle_sin[n], ns ? (s > 0 ? 2411 : -2411) : std::lround(s)) << n;
    if (nc) {
      EXPECT_NEAR(std::fabs(c), 2410.49, 0.01) << n;
    }
    if (ns) {
      EXPECT_NEAR(std::fabs(s), 2410.49, 0.01) << n;
    }
  }
  EXPECT_EQ(glm::addr_twiddle_cos[0], 32767);
  EXPECT_EQ(glm::addr_twiddle_cos[64], 0);
  EXPECT_EQ(glm::addr_twiddle_cos[128], -32767);
  EXPECT_EQ(glm::addr_twiddle_sin[64], 32767);
  EXPECT_EQ(glm::addr_twiddle_sin[192], -32767);
  EXPECT_EQ(glm::maskForMult, int32_t(0xFFFF8000u));
}

// ---- FFT ----

TEST(SpectrumFft, ImpulseGivesItsHeightInEveryBin) {
  // The load drops the low 8 bits (a floor), so 256 v + 255 is still v.
  for (int v : {-128, -77, -1, 1, 2, 100, 127}) {
    for (int low : {0, 255}) {
      Block x = impulse(256 * v + low);
      ASSERT_EQ(FFT_DIT_BRI(x.data()), 0);
      for (int k = 0; k < 128; ++k) {
        ASSERT_EQ(x[2 * size_t(k)], v) << "v " << v << " bin " << k;
        ASSERT_EQ(x[2 * size_t(k) + 1], 0) << "v " << v << " bin " << k;
      }
    }
  }
}

TEST(SpectrumFft, MatchesTheRestatement) {
  std::mt19937 rng(13);
  std::vector<Block> blocks = {Block(256, 0),   Block(256, 32767), Block(256, -32768),
                               sine(20, 16000), sine(127, 32767),  sine(1, 32767, 0.3)};
  for (int i = 0; i < 300; ++i) blocks.push_back(random_block(rng));
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block want = RefFft().transform(blocks[i]);
    Block x = blocks[i];
    ASSERT_EQ(FFT_DIT_BRI(x.data()), 0);
    ASSERT_EQ(x, want) << "block " << i;
  }
}

TEST(SpectrumFft, EightBitsOfHeadroomHoldTheLargestBins) {
  // The most negative constant reaches the bottom of the range exactly; the
  // largest positive one stays below the top (each truncation rounds down).
  Block x(256, -32768);
  FFT_DIT_BRI(x.data());
  EXPECT_EQ(x[0], -32768);
  EXPECT_EQ(glm::addr_FFT_DIT_BRI_data_img[0], INT32_MIN);
  x.assign(256, 32767);
  FFT_DIT_BRI(x.data());
  EXPECT_GT(x[0], 32000);
  EXPECT_LT(x[0], 32767);
}

TEST(SpectrumFft, SineAtAnIntegerBinLandsInThatBin) {
  // Amplitude A over 256 samples, scaled down by 256: |bin| is about A / 2.
  for (int k : {1, 5, 20, 64, 100, 127}) {
    Block x = sine(k, 16000);
    FFT_DIT_BRI(x.data());
    for (int b = 0; b < 128; ++b) {
      const double mag = std::hypot(x[2 * size_t(b)], x[2 * size_t(b) + 1]);
      if (b == k) {
        EXPECT_NEAR(mag, 8000, 80) << k;
      } else if (b != 0) {
        EXPECT_LT(mag, 80) << "sine at bin " << k << ", bin " << b;
      }
    }
  }
}

TEST(SpectrumFft, NullBlockIsRefused) { EXPECT_EQ(FFT_DIT_BRI(nullptr), -1); }

// ---- Band levels ----

TEST(SpectrumLevels, SilenceFullScaleConstantAndTheTwentyPeriodSine) {
  EXPECT_EQ(levels(Block(256, 0)), Levels{});

  Levels dc{};
  dc[0] = 79;
  EXPECT_EQ(levels(Block(256, 32767)), dc);

  // 20 periods: bin 20, in band 12 (bins 18 to 22). Band 0 holds the small
  // offset that the floor shifts leave.
  const Levels v = levels(sine(20, 16000));
  EXPECT_EQ(v[12], 79);
  for (int j = 1; j < ONDRAVA_GLM_BANDS; ++j) {
    if (j != 12) {
      EXPECT_EQ(v[size_t(j)], 0) << j;
    }
  }
}

TEST(SpectrumLevels, EachDoublingOfTheBandPowerAboveTwoToTheTenth) {
  // An impulse of height 256 v puts v in every bin, so a band of w bins sums
  // to exactly w v^2.
  struct Case {
    int v, first, end;  // band of bins first .. end - 1
    int level;
  } cases[] = {
      {0, 0, 1, 0},       {1, 0, 1, 0},         {32, 0, 1, 0},   // 2^10: still 0
      {45, 0, 1, 0},      {46, 0, 1, 5},                         // 2025 < 2^11 <= 2116
      {64, 0, 1, 10},     {-64, 0, 2, 15},      {64, 0, 4, 25},  // 2^12, 2^13, 2^14
      {127, 0, 128, 60},  {-128, 0, 128, 65},                    // 2^20.98, 2^21
      {-128, 10, 74, 60}, {-128, 127, 128, 25},                  // 2^20, 2^14
  };
  for (const Case &c : cases) {
    const int16_t bands[] = {0, int16_t(c.first == 0 ? c.end : c.first), int16_t(c.end)};
    const int count = c.first == 0 ? 1 : 2;
    std::array<int16_t, 3> out{-7, -7, -7};
    ASSERT_EQ(exeGLM(impulse(256 * c.v).data(), out.data(), bands, count), 0);
    EXPECT_EQ(out[size_t(count - 1)], c.level) << c.v << " bins " << c.first << ".." << c.end;
    EXPECT_EQ(out[size_t(count)], -7) << "only numBands levels are written";
  }
}

TEST(SpectrumLevels, EveryBandHearsItsOwnFrequencies) {
  // A sine at bin k: the loudest band is the one whose bins hold k, at 79.
  // Band 18 reaches bin 127, just below half the sampling rate.
  const struct {
    int bin, band;
  } cases[] = {{1, 1},   {4, 4},   {8, 8},   {9, 9},   {10, 9},  {11, 10}, {13, 10},  {14, 11},
               {17, 11}, {18, 12}, {22, 12}, {23, 13}, {30, 13}, {31, 14}, {41, 14},  {42, 15},
               {56, 15}, {57, 16}, {75, 16}, {76, 17}, {97, 17}, {98, 18}, {113, 18}, {127, 18}};
  for (const auto &c : cases) {
    const Levels v = levels(sine(c.bin, 16000, 0.7));
    EXPECT_EQ(loudest_band(v), c.band) << "bin " << c.bin;
    EXPECT_EQ(v[size_t(c.band)], 79) << "bin " << c.bin;
  }
  EXPECT_EQ(loudest_band(levels(Block(256, -20000))), 0);
}

TEST(SpectrumLevels, MatchTheRestatementForAnyValidBandTable) {
  std::mt19937 rng(1913);
  const int16_t one[] = {0, 128};
  const int16_t bins[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const int16_t low[] = {0, 3, 40};
  struct Table {
    const int16_t *edges;
    int count;
  } tables[] = {{kBands, 19}, {one, 1}, {bins, 16}, {low, 2}};
  for (int i = 0; i < 200; ++i) {
    const Block b = random_block(rng);
    for (const Table &t : tables) {
      std::vector<int16_t> out(size_t(t.count), -1);
      ASSERT_EQ(exeGLM(b.data(), out.data(), t.edges, t.count), 0);
      ASSERT_EQ(out, ref_levels(b, t.edges, t.count))
          << "block " << i << ", " << t.count << " bands";
    }
  }
}

TEST(SpectrumLevels, InputIsOnlyReadAndBadTablesWriteNothing) {
  const Block in = sine(20, 16000);
  Block copy = in;
  Levels out{};
  ASSERT_EQ(exeGLM(copy.data(), out.data(), kBands, ONDRAVA_GLM_BANDS), 0);
  EXPECT_EQ(copy, in);

  // Each table breaks one rule: start at 0, at least one bin per band, end at 128 at most.
  const int16_t from1[] = {1, 5, 9};
  const int16_t empty_band[] = {0, 5, 5, 9};
  const int16_t falling[] = {0, 9, 5};
  const int16_t past_end[] = {0, 64, 129};
  const int16_t negative[] = {0, -3, 9};
  struct Bad {
    const int16_t *edges;
    int count;
  } bad[] = {{from1, 2},    {empty_band, 3}, {falling, 2}, {past_end, 2},
             {negative, 2}, {kBands, 0},     {kBands, -1}, {nullptr, 19}};
  for (const Bad &b : bad) {
    Levels o;
    o.fill(-9);
    EXPECT_EQ(exeGLM(in.data(), o.data(), b.edges, b.count), -1) << b.count;
    for (int16_t x : o) EXPECT_EQ(x, -9);
  }
  std::vector<int16_t> wide(130);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = int16_t(i);
  std::vector<int16_t> o(129, -9);
  EXPECT_EQ(exeGLM(in.data(), o.data(), wide.data(), 129), -1);  // 129 bands cannot fit
  EXPECT_EQ(exeGLM(in.data(), o.data(), wide.data(), 128), 0);   // one band per bin
  EXPECT_EQ(exeGLM(nullptr, o.data(), kBands, 19), -1);
  EXPECT_EQ(exeGLM(in.data(), nullptr, kBands, 19), -1);
}

// ---- The meter ----

class SpectrumMeter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The animation as at load.
    std::memset(glm::GLMRealOld, 0, sizeof glm::GLMRealOld);
    std::memset(glm::GLMViewOld, 0, sizeof glm::GLMViewOld);
    ASSERT_EQ(OndravaGLMInit(&block_), 0);
  }
  // One call over `stereo` (512 values); returns the heights.
  Levels call(Block stereo) {
    Levels out;
    out.fill(-5);
    EXPECT_EQ(OndravaGLMIoConfig(&block_, stereo.data(), out.data()), 0);
    EXPECT_EQ(OndravaGLMExe(&block_), 0);
    return out;
  }
  static Levels view() {
    Levels v;
    std::copy(std::begin(glm::GLMViewOld), std::end(glm::GLMViewOld), v.begin());
    return v;
  }

  GLMStruct block_{};
};

TEST_F(SpectrumMeter, InitAndIoConfigFillTheBlock) {
  int16_t pcm[512], bars[19], other[512];
  GLMStruct b;
  std::memset(&b, 0x55, sizeof b);
  b.pcm = other;
  b.vslData = other;
  ASSERT_EQ(OndravaGLMInit(&b), 0);
  EXPECT_EQ(b.numOfBand, 19);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(b.bandOrder[i], kBands[i]) << i;
  EXPECT_EQ(b.pcm, other);  // Init leaves the buffers
  EXPECT_EQ(b.vslData, other);
  ASSERT_EQ(OndravaGLMIoConfig(&b, pcm, bars), 0);
  EXPECT_EQ(b.pcm, pcm);
  EXPECT_EQ(b.vslData, bars);
  EXPECT_EQ(b.numOfBand, 19);
  EXPECT_EQ(OndravaGLMInit(nullptr), -1);
  EXPECT_EQ(OndravaGLMIoConfig(nullptr, pcm, bars), -1);
}

TEST_F(SpectrumMeter, MonoMixHalvesEachChannelFirst) {
  Block stereo(512, 0);
  const int16_t pairs[][3] = {{1, 1, 0},
                              {-1, -1, -2},
                              {3, -3, -1},
                              {32767, 32767, 32766},
                              {-32768, -32768, -32768},
                              {-32768, 32767, -1}};
  for (size_t i = 0; i < std::size(pairs); ++i) {
    stereo[2 * i] = pairs[i][0];
    stereo[2 * i + 1] = pairs[i][1];
  }
  stereo[510] = 1000;
  stereo[511] = 2001;
  call(stereo);
  for (size_t i = 0; i < std::size(pairs); ++i) EXPECT_EQ(glm::LeftPCM[i], pairs[i][2]) << i;
  EXPECT_EQ(glm::LeftPCM[255], 1500);
}

TEST_F(SpectrumMeter, ReadsTheFirst256PairsOnlyAndChangesNoAudio) {
  // A buffer of exactly 512 values (the sanitizer build catches a read past it),
  // and a longer one whose tail is loud: the same bars, and both left as they were.
  const Block tone = stereo_of(sine(20, 16000));
  Block exact = tone;
  const Levels a = call(exact);
  EXPECT_EQ(exact, tone);
  SetUp();
  Block longer = tone;
  longer.resize(4096, 32767);
  const Block before = longer;
  Levels out;
  OndravaGLMIoConfig(&block_, longer.data(), out.data());
  ASSERT_EQ(OndravaGLMExe(&block_), 0);
  EXPECT_EQ(out, a);
  EXPECT_EQ(longer, before);
}

TEST_F(SpectrumMeter, SilenceOnTheFirstCallShowsNothing) {
  EXPECT_EQ(call(Block(512, 0)), Levels{});
  for (int16_t v : view()) EXPECT_EQ(v, 1);  // level 0 plus one
}

TEST_F(SpectrumMeter, SuddenToneJumpsAndHolds) {
  const Block tone = stereo_of(sine(20, 16000));
  const Levels first = call(tone);
  EXPECT_EQ(first[12], 16);
  EXPECT_EQ(glm::GLMViewOld[12], 80);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(call(tone), first) << "call " << i;
}

TEST_F(SpectrumMeter, StoppedToneFallsThreeStepsPerCallWhileOthersChange) {
  // Band 12 carries a tone that stops; band 5 carries one whose level swaps
  // between two values every call, so some band always changes.
  const Block quiet5 = sine(5, 300), loud5 = sine(5, 16000);
  Block with12 = loud5;
  const Block t12 = sine(20, 16000);
  for (size_t i = 0; i < 256; ++i) with12[i] = int16_t(with12[i] / 2 + t12[i] / 2);
  EXPECT_EQ(call(stereo_of(with12))[12], 16);

  // Shown 77, 74, 71, 68, ... 5, 2, then 0 for good.
  const int first_heights[] = {15, 14, 14, 13, 13, 12};
  int shown = 80;
  for (size_t i = 0; i < 30; ++i) {
    const Levels h = call(stereo_of(i % 2 ? loud5 : quiet5));
    shown = shown > 2 ? shown - 3 : 0;
    EXPECT_EQ(glm::GLMViewOld[12], shown) << "call " << i;
    EXPECT_EQ(h[12], i < std::size(first_heights) ? first_heights[i] : shown / 5) << "call " << i;
  }
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(glm::GLMRealOld[12], 0);
}

TEST_F(SpectrumMeter, JumpNeedsMoreThanFiveStepsAboveTheShownValue) {
  // The tone's level is 79, so it shows as 80; state set as a falling bar
  // would leave it, with a recorded level that differs so that the call counts
  // as a change.
  const Block tone = stereo_of(sine(20, 16000));
  const struct { int shown, after; } cases[] = {{74, 80}, {75, 72}, {79, 76}, {3, 80}, {80, 77}};
  for (const auto &c : cases) {
    SetUp();
    call(tone);
    glm::GLMRealOld[12] = 0;
    glm::GLMViewOld[12] = int16_t(c.shown);
    EXPECT_EQ(call(tone)[12], c.after / 5) << c.shown;
    EXPECT_EQ(glm::GLMViewOld[12], c.after) << c.shown;
    EXPECT_EQ(glm::GLMRealOld[12], 79);
  }
  // Falling stops at zero: from 2 or less straight to 0.
  for (int shown : {0, 1, 2, 3, 4, 5}) {
    SetUp();
    glm::GLMRealOld[3] = 50;  // forces a change
    glm::GLMViewOld[7] = int16_t(shown);
    call(Block(512, 0));
    EXPECT_EQ(glm::GLMViewOld[7], shown > 2 ? shown - 3 : 0) << shown;
  }
}

TEST_F(SpectrumMeter, NoChangeAnywhereSnapsEveryBar) {
  const Block tone = stereo_of(sine(20, 16000));
  call(tone);
  call(Block(512, 0));  // the tone stops: 80 falls to 77
  EXPECT_EQ(glm::GLMViewOld[12], 77);
  // The same silence again: no band changes, so every bar snaps to its level.
  EXPECT_EQ(call(Block(512, 0)), Levels{});
  for (int16_t v : view()) EXPECT_EQ(v, 1);
  EXPECT_EQ(glm::GLMRealOld[12], 0);
}

TEST_F(SpectrumMeter, BarsFollowTheRestatementCallAfterCall) {
  // Music-like material with loud and quiet stretches, the meter called
  // every 1024 values as a display would; a refused call between two good
  // ones leaves the animation where it was.
  const Block stream = ondrava_test::synthetic_stream(1024 * 300, 5);
  RefMeter ref;
  std::mt19937 rng(7);
  for (size_t at = 0; at + 512 <= stream.size(); at += 1024) {
    Block part(stream.begin() + long(at), stream.begin() + long(at) + 512);
    if (at % 7168 == 0) {  // now and then a quiet or a clipped block
      for (int16_t &v : part) v = int16_t(rng() % 2 ? v / 64 : (v < 0 ? -32768 : 32767));
    }
    const Levels want = ref.call(part.data());
    ASSERT_EQ(call(part), want) << "call at " << at;
    for (size_t j = 0; j < 19; ++j) {
      ASSERT_EQ(glm::GLMViewOld[j], ref.view_old[j]);
      ASSERT_EQ(glm::GLMRealOld[j], ref.real_old[j]);
    }
  }
}

TEST_F(SpectrumMeter, RefusedCallsReadAndWriteNothing) {
  const Block tone = stereo_of(sine(20, 16000));
  call(tone);
  const Levels view_before = view();
  Levels bars;
  bars.fill(-3);
  Block pcm = tone;

  const auto refused = [&](GLMStruct *b, const char *what) {
    EXPECT_EQ(OndravaGLMExe(b), ONDRAVA_GLM_REFUSED) << what;
    for (int16_t v : bars) EXPECT_EQ(v, -3) << what;
    EXPECT_EQ(view(), view_before) << what;
    EXPECT_EQ(glm::GLMRealOld[12], 79) << what;
  };
  refused(nullptr, "null block");

  GLMStruct never_configured{};
  OndravaGLMInit(&never_configured);
  refused(&never_configured, "no buffers");
  OndravaGLMIoConfig(&never_configured, nullptr, bars.data());
  refused(&never_configured, "null pcm");
  OndravaGLMIoConfig(&never_configured, pcm.data(), nullptr);
  refused(&never_configured, "null bars");

  GLMStruct never_initialised{};  // buffers set, Init forgotten: no bands
  OndravaGLMIoConfig(&never_initialised, pcm.data(), bars.data());
  refused(&never_initialised, "no init");

  GLMStruct b;
  OndravaGLMInit(&b);
  OndravaGLMIoConfig(&b, pcm.data(), bars.data());
  b.numOfBand = 20;
  refused(&b, "20 bands");
  b.numOfBand = 18;
  refused(&b, "18 bands");
  b.numOfBand = 19;
  b.bandOrder[19] = 200;
  refused(&b, "edge past bin 128");
  b.bandOrder[19] = 128;
  b.bandOrder[4] = 2;
  refused(&b, "edges out of order");
  b.bandOrder[4] = 4;
  EXPECT_EQ(OndravaGLMExe(&b), 0);
  EXPECT_EQ(bars[12], 16);
}

TEST(SpectrumDigest, MatchesCommittedValue) {
  std::memset(glm::GLMRealOld, 0, sizeof glm::GLMRealOld);
  std::memset(glm::GLMViewOld, 0, sizeof glm::GLMViewOld);
  GLMStruct b;
  OndravaGLMInit(&b);
  const Block stream = ondrava_test::synthetic_stream(512 * 200, 9);
  ondrava_test::Digest digest;
  Levels bars;
  for (size_t at = 0; at + 512 <= stream.size(); at += 512) {
    Block part(stream.begin() + long(at), stream.begin() + long(at) + 512);
    // Every third block at a quarter of the level, so the bars move both ways.
    if ((at / 512) % 3 == 2) {
      for (int16_t &v : part) v = int16_t(v >> 2);
    }
    OndravaGLMIoConfig(&b, part.data(), bars.data());
    ASSERT_EQ(OndravaGLMExe(&b), 0);
    digest.add(bars.data(), bars.size());
    digest.add(glm::GLMViewOld, 19);
    Block x(part.begin(), part.begin() + 256);
    FFT_DIT_BRI(x.data());
    digest.add(x);
  }
  EXPECT_EQ(digest.value(), 0x8b56fa19fb5d16deull) << std::hex << digest.value();
}

}  // namespace
