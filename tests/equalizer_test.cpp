// Equalizer: record layouts, the biquad kernel against a plain 64-bit
// restatement, coefficient selection and its codes, and the module's frame
// function and settings rules, ending in a cross-processor digest.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "eq8_arm9e.h"
#include "eq8_presets.h"
#include "eq_tables.h"
#include "ondrava_mod.h"
#include "ondravacomp.h"
#include "ondravaeq8.h"
#include "ondravaeq8_state.h"
#include "reference.h"
#include "stream.h"

// Record layouts as a C host sees them.
static_assert(std::is_standard_layout_v<sEqFilterCoefficients_fixed> &&
              std::is_trivially_copyable_v<sEqFilterCoefficients_fixed>);
// Five 16-bit words with no padding: the tables are flat arrays of these records, so any other
// size would shift each later row for a host that reads them.
static_assert(sizeof(sEqFilterCoefficients_fixed) == 10);
static_assert(offsetof(sEqFilterCoefficients_fixed, b0) == 0);
static_assert(offsetof(sEqFilterCoefficients_fixed, b1) == 2);
static_assert(offsetof(sEqFilterCoefficients_fixed, b2) == 4);
static_assert(offsetof(sEqFilterCoefficients_fixed, a1) == 6);
static_assert(offsetof(sEqFilterCoefficients_fixed, a2) == 8);
// The inputs sit at byte 0, the outputs at 4 and the carried rounding error at 8, 12 bytes in all;
// a change of member order or width stops the build here.
static_assert(std::is_standard_layout_v<sEqBuffer_fixed>);
static_assert(offsetof(sEqBuffer_fixed, x) == 0);
static_assert(offsetof(sEqBuffer_fixed, y_hi) == 4);
static_assert(offsetof(sEqBuffer_fixed, roundErr) == 8);
static_assert(sizeof(sEqBuffer_fixed) == 12);
static_assert(std::is_standard_layout_v<EQintStruct>);
static_assert(offsetof(EQintStruct, psEQ8DataHistory_fixed) == 0);
// The coefficient rows follow the histories of 2 channels by 8 bands: 16 records of 12 bytes put
// them at byte 192, and 8 rows of 10 bytes end the struct at 272.
static_assert(offsetof(EQintStruct, pEQ8FilterCoeff_fixed) == 2 * 8 * 12);
static_assert(sizeof(EQintStruct) == 2 * 8 * 12 + 8 * 10);
static_assert(std::is_standard_layout_v<EQMemStruct> && std::is_trivially_copyable_v<EQMemStruct>);
// Written in terms of the pointer size, so the same offsets are checked on 32-bit and 64-bit
// hosts.
constexpr size_t kPtr = sizeof(void *);
static_assert(offsetof(EQMemStruct, EQInBuf) == 0);
static_assert(offsetof(EQMemStruct, EQOutBuf) == kPtr);
static_assert(offsetof(EQMemStruct, EQPCMNum) == 2 * kPtr);
static_assert(offsetof(EQMemStruct, EQSampleRate) == 2 * kPtr + 4);
static_assert(offsetof(EQMemStruct, EQMode) == 2 * kPtr + 8);
static_assert(offsetof(EQMemStruct, EQModeOutput) == 2 * kPtr + 12);
static_assert(offsetof(EQMemStruct, EQMaxMode) == 2 * kPtr + 16);
static_assert(offsetof(EQMemStruct, EQInfo) == 2 * kPtr + 20);
// With 8-byte pointers the members end at 16 + 20 + 16 = 52 bytes, and pointer alignment pads that
// to 56; with 4-byte pointers they end at 44 and need no padding.
static_assert(sizeof(EQMemStruct) == (kPtr == 8 ? 56 : 44));

namespace {

using Gains = std::array<int16_t, 8>;

// Takes signed values so that rows can be written as they are meant, and stores them modulo 65536:
// -32234 becomes the word 33302, which signed16 turns back.
sEqFilterCoefficients_fixed coefs(int b0, int b1, int b2, int a1, int a2) {
  return {static_cast<uint16_t>(b0), static_cast<uint16_t>(b1), static_cast<uint16_t>(b2),
          static_cast<uint16_t>(a1), static_cast<uint16_t>(a2)};
}
// Compares member by member, since the record has no equality operator for the checks to use.
bool same(const sEqFilterCoefficients_fixed &a, const sEqFilterCoefficients_fixed &b) {
  return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}
bool same(const sEqBuffer_fixed &a, const sEqBuffer_fixed &b) {
  return a.x[0] == b.x[0] && a.x[1] == b.x[1] && a.y_hi[0] == b.y_hi[0] && a.y_hi[1] == b.y_hi[1] &&
         a.roundErr == b.roundErr;
}

// ---- A plain restatement of one biquad section, in 64-bit arithmetic. ----
using ondrava_test::sat32;
using ondrava_test::wrap32;
// Reads a stored word as two's complement: 33302 is at least 32768, so it becomes 33302 - 65536 =
// -32234.
int64_t signed16(uint16_t w) { return w >= 32768 ? w - 65536 : w; }

// State of one band of one channel: the last two inputs, the last two rounded outputs and the
// rounding error. It persists between calls of run, so consecutive frames continue one signal just
// as the kernel's history record does.
struct RefSection {
  int64_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, e = 0;

  // One channel, samples at p[0], p[2], ...
  void run(int16_t *p, size_t pairs, const sEqFilterCoefficients_fixed &c) {
    const int64_t b0 = signed16(c.b0), b1 = signed16(c.b1), b2 = signed16(c.b2);
    const int64_t a1 = signed16(c.a1), a2 = signed16(c.a2);
    // The step of two leaves the other channel's samples untouched; the caller picks the channel
    // by the pointer it passes.
    for (size_t n = 0; n < pairs; ++n) {
      const int64_t s = p[2 * n];
      // Five products of up to 2^30 can exceed 32 bits, so the sum is formed in 64 bits and then
      // wrapped. One wrap at the end equals wrapping after each addition; saturating here instead
      // would give other results for the extreme coefficient sets.
      const int64_t acc = wrap32(s * b0 + x1 * b1 + x2 * b2 + y1 * a1 + y2 * a2);
      // A coefficient of 16384 stands for 1.0, so two doublings put the result in the upper 16
      // bits: 1000 * 16384 * 4 = 1000 * 65536. Each doubling saturates by itself, and so does
      // adding the error of the previous sample.
      const int64_t t = sat32(e + sat32(2 * sat32(2 * acc)));
      // Half of the upper word's unit is added for rounding. The addition saturates, so a value at
      // the top gives 32767 and does not wrap to a negative sample.
      int64_t y = sat32(t + 32768);
      // Plain division truncates toward zero, so the remainder is first made non-negative: for -1
      // it is 65535, and (-1 - 65535) / 65536 gives -1.
      y = (y - ((y % 65536 + 65536) % 65536)) / 65536;  // floor division
      // What the rounding dropped is carried to the next sample. It lies between -32768 and 32767
      // unless the rounding addition saturated, when it can reach 65535.
      e = wrap32(t - y * 65536);
      p[2 * n] = static_cast<int16_t>(y);
      // The older values must be moved before the newer ones are overwritten. The feedback uses
      // the rounded 16-bit output; the lost fraction returns only through e.
      x2 = x1, x1 = s, y2 = y1, y1 = y;
    }
  }
  // Index 0 of the kernel's history is the newest sample and index 1 the one before; the rounding
  // error has to agree as well, or a later frame would drift apart.
  bool matches(const sEqBuffer_fixed &h) const {
    return h.x[0] == x1 && h.x[1] == x2 && h.y_hi[0] == y1 && h.y_hi[1] == y2 && h.roundErr == e;
  }
};

// The cascade of eight sections over a stereo frame, left then right per band.
struct RefCascade {
  // Indexed by channel, then band, in the same order as the module's history array.
  RefSection s[2][8];
  void run(std::vector<int16_t> &buf, size_t len, const sEqFilterCoefficients_fixed *c) {
    // Each band filters the whole frame in place before the next starts, so band b + 1 reads the
    // output of band b. The order matters to the bit, because every section rounds its output.
    for (int b = 0; b < 8; ++b) {
      // The integer division drops an unpaired last value, which therefore passes through all
      // bands unfiltered.
      s[0][b].run(buf.data(), len / 2, c[b]);
      s[1][b].run(buf.data() + 1, len / 2, c[b]);
    }
  }
};

// Random frames with a full-scale value about every 61st.
std::vector<int16_t> random_frame(std::mt19937 &rng, size_t len, int shift) {
  return ondrava_test::random_frame(rng, len, shift, 61);
}

// ---- iir_fixed2 ----

TEST(IirFixed2, MatchesTheRestatementForAnyCoefficientsAndBand) {
  // A fixed seed makes the draws repeatable, so a failing set and frame can be found again.
  std::mt19937 rng(33);
  // Designed rows, and raw words that overflow the accumulator and saturate.
  std::vector<sEqFilterCoefficients_fixed> sets = {
      eqiircf_48000_fixed[150], eqiircf_16000_fixed[55], eqiircf_44100_fixed_ROCK[144],
      coefs(32767, 32767, 32767, 32767, -32768), coefs(-32768, -32768, -32768, -32768, 32767)};
  for (int i = 0; i < 6; ++i) {
    // The casts keep the low 16 bits of each draw, so all word values can occur, including rows
    // that make an unstable filter; kernel and restatement must still agree on those.
    sets.push_back(coefs(static_cast<int16_t>(rng()), static_cast<int16_t>(rng()),
                         static_cast<int16_t>(rng()), static_cast<int16_t>(rng()),
                         static_cast<int16_t>(rng())));
  }
  for (size_t k = 0; k < sets.size(); ++k) {
    // Declared outside the frame loop: five frames run on one history, so an error in the state
    // saved at the end of a frame shows in the next one.
    sEqBuffer_fixed hist[2][8] = {};
    RefSection ref[2];
    // The eleven sets take bands 0 to 7 and then 0 to 2. The band only chooses the history record;
    // the kernel gets the address of a single row.
    const int band = static_cast<int>(k % 8);
    for (int frame = 0; frame < 5; ++frame) {
      SCOPED_TRACE("set " + std::to_string(k) + " frame " + std::to_string(frame));
      // Lengths run from 2 to 600 values, and frame 3 gets one more to make it odd. The
      // restatement works on len / 2 pairs, so the comparison demands that the unpaired value
      // stays as it was.
      const size_t len = 2 * (1 + rng() % 300) + (frame == 3 ? 1 : 0);
      std::vector<int16_t> buf = random_frame(rng, len, static_cast<int>(rng() % 10));
      buf.push_back(0x5A5A);  // canary
      std::vector<int16_t> want = buf;
      ref[0].run(want.data(), len / 2, sets[k]);
      ref[1].run(want.data() + 1, len / 2, sets[k]);
      // The kernel receives the first record of the array and finds the right channel's history
      // eight records after the left one.
      ASSERT_EQ(iir_fixed2(buf.data(), &hist[0][0], &sets[k], band, static_cast<int>(len)), 0);
      ASSERT_EQ(buf, want);
      ASSERT_TRUE(ref[0].matches(hist[0][band]));
      ASSERT_TRUE(ref[1].matches(hist[1][band]));
      // A wrong band or channel offset would write into a neighbouring record, so all the others
      // must still be zero.
      for (int other = 0; other < 8; ++other) {
        if (other == band) continue;
        ASSERT_TRUE(same(hist[0][other], sEqBuffer_fixed{}));
        ASSERT_TRUE(same(hist[1][other], sEqBuffer_fixed{}));
      }
    }
  }
}

TEST(IirFixed2, IdentityCoefficientsPassTheFrameUnchanged) {
  // Band 3 at 0 dB, 48000 Hz: the poles cancel the zeros exactly.
  const sEqFilterCoefficients_fixed c = coefs(16384, -31067, 14950, 31067, -14950);
  std::mt19937 rng(7);
  sEqBuffer_fixed hist[2][8] = {};
  // From zero histories the past outputs equal the past inputs, so the b1 and a1 terms cancel, as
  // do b2 and a2, and y = x. That keeps the histories equal for the next sample, and the result is
  // exact, so no rounding error arises.
  for (int frame = 0; frame < 3; ++frame) {
    const std::vector<int16_t> in = random_frame(rng, 512, frame * 4);
    std::vector<int16_t> buf = in;
    iir_fixed2(buf.data(), &hist[0][0], &c, 3, 512);
    ASSERT_EQ(buf, in);
    EXPECT_EQ(hist[0][3].roundErr, 0);
    EXPECT_EQ(hist[1][3].roundErr, 0);
  }
}

// The first call covers three pairs, the second continues with the fourth. Left gets the positive
// values and right the negative ones, so both limits are reached.
TEST(IirFixed2, FullScaleThroughAGainOfTwoSaturatesWithoutWrapping) {
  const sEqFilterCoefficients_fixed c = coefs(32767, 0, 0, 0, 0);
  sEqBuffer_fixed hist[2][8] = {};
  int16_t buf[8] = {32767, -32768, 32767, -32768, 20000, -20000, 16383, -16384};
  iir_fixed2(buf, &hist[0][0], &c, 0, 6);
  // The gain is 32767 / 16384, just below two: 20000 would become about 39999 and is held at
  // 32767, and -20000 is held at -32768.
  const int16_t want[6] = {32767, -32768, 32767, -32768, 32767, -32768};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(buf[i], want[i]) << i;
  // A saturated top leaves an error of 65535 (INT32_MAX - 32767 * 65536),
  // which lifts the next output: 16383 * 32767 / 16384 alone rounds to 32765.
  EXPECT_EQ(hist[0][0].roundErr, 65535);
  // The lower limit leaves nothing over, because INT32_MIN is exactly -32768 * 65536.
  EXPECT_EQ(hist[1][0].roundErr, 0);
  iir_fixed2(buf + 6, &hist[0][0], &c, 0, 2);
  EXPECT_EQ(buf[6], 32766);
  EXPECT_EQ(buf[7], -32767);
  // The product 16383 * 32767 * 4 is 2147287044, or 32765 * 65536 + 4. With the carried 65535 it
  // becomes 32766 * 65536 + 3, so the output 32766 leaves an error of 3.
  EXPECT_EQ(hist[0][0].roundErr, 3);
}

TEST(IirFixed2, AFrameInTwoPiecesGivesTheSameSamplesAsWhole) {
  std::mt19937 rng(11);
  const std::vector<int16_t> in = random_frame(rng, 1000, 1);
  for (int b = 0; b < 8; ++b) {
    // Rows at +7 dB, each run with the history of its own band; entry (7 + 12) * 8 is the first of
    // them.
    const sEqFilterCoefficients_fixed &c = eqiircf_22050_fixed[(7 + 12) * 8 + b];
    sEqBuffer_fixed whole[2][8] = {}, split[2][8] = {};
    std::vector<int16_t> a = in, s = in;
    iir_fixed2(a.data(), &whole[0][0], &c, b, 1000);
    iir_fixed2(s.data(), &split[0][0], &c, b, 334);
    // The cut at 334 is even, so the second piece starts on a left sample; an odd cut would swap
    // the channels and their histories.
    iir_fixed2(s.data() + 334, &split[0][0], &c, b, 666);
    EXPECT_EQ(a, s) << "band " << b;
    EXPECT_TRUE(same(whole[0][b], split[0][b]) && same(whole[1][b], split[1][b]));
  }
}

// The kernel returns 0 for refused calls too, so the return value cannot tell them apart from
// filtering; the buffer and the histories have to show that nothing happened.
TEST(IirFixed2, UnusableArgumentsTouchNothing) {
  const sEqFilterCoefficients_fixed c = coefs(20000, 1000, 1000, 1000, -1000);
  sEqBuffer_fixed hist[2][8] = {};
  // A nonzero marker, so that clearing the history on a refused call would be noticed as well as
  // filtering into it.
  hist[0][0].roundErr = 5;
  int16_t buf[4] = {1000, 2000, 3000, 4000};
  EXPECT_EQ(iir_fixed2(nullptr, &hist[0][0], &c, 0, 4), 0);
  EXPECT_EQ(iir_fixed2(buf, nullptr, &c, 0, 4), 0);
  EXPECT_EQ(iir_fixed2(buf, &hist[0][0], nullptr, 0, 4), 0);
  for (int band : {-1, 8, 1 << 30}) EXPECT_EQ(iir_fixed2(buf, &hist[0][0], &c, band, 4), 0);
  // A length of 1 holds no whole pair and counts as unusable, like zero and negative lengths.
  for (int len : {1, 0, -4}) EXPECT_EQ(iir_fixed2(buf, &hist[0][0], &c, 0, len), 0);
  EXPECT_EQ(buf[0], 1000);
  EXPECT_EQ(buf[3], 4000);
  EXPECT_EQ(hist[0][0].roundErr, 5);
  EXPECT_TRUE(same(hist[1][0], sEqBuffer_fixed{}));
}

// ---- ModCoeff ----

// Twelve fake tables whose every word names its table and entry.
struct FakeTables {
  // 200 entries are 25 gains, from -12 to +12, times 8 bands.
  std::array<std::array<sEqFilterCoefficients_fixed, 200>, 12> t;
  FakeTables() {
    for (int k = 0; k < 12; ++k)
      for (int i = 0; i < 200; ++i) t[k][i] = coefs(k, i, 0, 0, 0);
  }
  // Calls ModCoeff with the fake tables in order, with null in place of the one numbered
  // null_table; the default of -1 matches no table, so all twelve are given.
  int call(const EQMemStruct *m, EQintStruct *s, int null_table = -1) {
    const sEqFilterCoefficients_fixed *p[12];
    for (int k = 0; k < 12; ++k) p[k] = k == null_table ? nullptr : t[k].data();
    return ModCoeff(m, s, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]);
  }
};

EQMemStruct settings(int rate, int mode, Gains g) {
  EQMemStruct m{};
  m.EQSampleRate = rate;
  m.EQMode = mode;
  for (int b = 0; b < 8; ++b) m.EQInfo[b] = g[b];
  return m;
}

// The checks run in a fixed order: rate code (-6), then the gains from band 0 up (-7 minus the
// band number), then mode (-15). A gain of 13 in band 3 therefore gives -10, and with bad gains in
// bands 2 and 5 the lower band decides, giving -9.
TEST(ModCoeff, RejectsInTheStatedOrderAndWritesNothing) {
  struct Case {
    const char *what;
    int rate, mode;
    Gains g;
    int code;
  };
  const Case cases[] = {
      {"rate 7", 7, 0, {}, -6},
      {"rate -1", -1, 3, {}, -6},
      {"rate before gain", 7, 3, {-13, 0, 0, 0, 0, 0, 0, 0}, -6},
      {"gain 13 in band 3", 0, 15, {0, 0, 0, 13, 0, 0, 0, 0}, -10},
      {"band 0 low", 0, 15, {-13, 0, 0, 0, 0, 0, 0, 0}, -7},
      {"band 7", 0, 15, {0, 0, 0, 0, 0, 0, 0, 32767}, -14},
      {"first band decides", 0, 15, {0, 0, 20, 0, 0, -20, 0, 0}, -9},
      {"gain before mode", 0, 16, {0, 0, 0, 0, 0, 0, -13, 0}, -13},
      {"mode 16", 0, 16, {}, -15},
      {"mode -1", 6, -1, {}, -15},
  };
  FakeTables ft;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EQintStruct s{};
    // Marker rows: a call that copied some bands before finding the bad setting would overwrite
    // them.
    for (auto &r : s.pEQ8FilterCoeff_fixed) r = coefs(1, 2, 3, 4, 5);
    const EQMemStruct m = settings(c.rate, c.mode, c.g);
    EXPECT_EQ(ft.call(&m, &s), c.code);
    for (auto &r : s.pEQ8FilterCoeff_fixed) EXPECT_TRUE(same(r, coefs(1, 2, 3, 4, 5)));
  }
  EQintStruct s{};
  // Rate, gain and mode are all out of range here, so the codes below show that the null checks
  // come before any look at the settings.
  const EQMemStruct bad = settings(9, 99, {99});
  EXPECT_EQ(ft.call(nullptr, nullptr), -3);
  EXPECT_EQ(ft.call(&bad, nullptr), -4);
  // A null table is refused only where it would be read.
  const EQMemStruct ok = settings(0, 1, {});
  // Rate 0 with mode 1 reads table 6, the first of the second set. A null there is refused, while
  // a null table 0 goes unnoticed in the next call.
  EXPECT_EQ(ft.call(&ok, &s, 6), ONDRAVA_EQ_ERR_NULL_TABLE);
  EXPECT_EQ(ft.call(&ok, &s, 0), 0);
}

TEST(ModCoeff, PicksTheTableOfRateAndModeAndTheEntryOfEachGain) {
  FakeTables ft;
  // Includes both ends of the range: -12 in band 0 selects entry 0, and +12 in band 7 selects
  // entry 24 * 8 + 7 = 199, the last one.
  const Gains g = {-12, -6, -1, 0, 1, 5, 7, 12};
  for (int rate = 0; rate <= 6; ++rate) {
    for (int mode : {0, 1, 2, 14, 15}) {
      SCOPED_TRACE("rate " + std::to_string(rate) + " mode " + std::to_string(mode));
      EQintStruct s{};
      const EQMemStruct m = settings(rate, mode, g);
      ASSERT_EQ(ft.call(&m, &s), 0);
      // Code 6 (8000 Hz) takes the 44100 Hz table of its set.
      const int table = (rate == 6 ? 1 : rate) + (mode == 1 ? 6 : 0);
      for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(s.pEQ8FilterCoeff_fixed[b].b0, table) << b;
        EXPECT_EQ(s.pEQ8FilterCoeff_fixed[b].b1, (g[b] + 12) * 8 + b) << b;
      }
    }
  }
}

// ---- The module ----

constexpr int kFrame = 1024;

// The module keeps its settings, histories, compressor and flags in globals shared by all tests,
// so each test starts by initializing them again. block_ is the caller's own settings block,
// distinct from the module's copy inEQMem.
class Equalizer : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = EQMemStruct{};
    block_.EQModeOutput = 1;
    // Init leaves the output path as it is in both copies, so it is set by hand here; otherwise
    // the path of the previous test would carry over.
    inEQMem.EQModeOutput = 1;
    ASSERT_EQ(OndravaMp3EQInit(&block_), 0);
    in_.assign(kFrame + 8, 0x1357);
    out_.assign(kFrame + 8, 0x5A5A);  // canary tail after the frame
  }
  // Sets everything in one call and points the module back at in_ and out_, which undoes any
  // buffer swap made by a test. A failed assertion here ends only this helper; the calling test
  // goes on.
  void configure(int rate, int mode, int path, Gains g = {}, int len = kFrame) {
    ASSERT_EQ(OndravaMp3EQConfigAll(&block_, in_.data(), out_.data(), len, rate, mode, path, 15,
                                    g.data()),
              0);
  }
  // Writes only the first kFrame values; the tail of in_ keeps its marker.
  void fill(uint32_t seed, int shift = 1) {
    std::mt19937 rng(seed);
    const std::vector<int16_t> f = random_frame(rng, kFrame, shift);
    std::copy(f.begin(), f.end(), in_.begin());
  }
  // Reads the module's copy, since configuring everything at once does not store the gains in
  // block_.
  Gains gains() const {
    Gains g;
    for (int b = 0; b < 8; ++b) g[b] = inEQMem.EQInfo[b];
    return g;
  }
  EQMemStruct block_{};
  std::vector<int16_t> in_, out_;
};

TEST_F(Equalizer, InitClearsSettingsAndHistoriesOnly) {
  configure(0, 5, 1);
  fill(1);
  ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
  // Saved before the second init to show that the coefficient rows survive it, unlike the
  // histories.
  const sEqFilterCoefficients_fixed band0 = stEQinternal.pEQ8FilterCoeff_fixed[0];
  // These go into block_ alone. After init it still holds them while inEQMem keeps path 1, so init
  // neither resets the path nor copies it between the blocks.
  block_.EQModeOutput = 7;
  block_.EQMaxMode = 9;
  ASSERT_EQ(OndravaMp3EQInit(&block_), 0);
  for (const EQMemStruct *m : {&block_, &inEQMem}) {
    EXPECT_EQ(m->EQInBuf, nullptr);
    EXPECT_EQ(m->EQOutBuf, nullptr);
    EXPECT_EQ(m->EQPCMNum, -1);
    EXPECT_EQ(m->EQSampleRate, -1);
    EXPECT_EQ(m->EQMode, -1);
    for (int16_t g : m->EQInfo) EXPECT_EQ(g, -1);
  }
  EXPECT_EQ(block_.EQModeOutput, 7);
  EXPECT_EQ(block_.EQMaxMode, 9);
  EXPECT_EQ(inEQMem.EQModeOutput, 1);
  EXPECT_EQ(ModifyFlag, -1);
  for (auto &channel : stEQinternal.psEQ8DataHistory_fixed)
    for (auto &h : channel) EXPECT_TRUE(same(h, sEqBuffer_fixed{}));
  EXPECT_TRUE(same(stEQinternal.pEQ8FilterCoeff_fixed[0], band0));
  EXPECT_EQ(CompMem_EQ8.CompOutGain, 6);
  EXPECT_EQ(CompMem_EQ8.stCompParameter.l_gain, 0);
  EXPECT_EQ(CompMem_EQ8.CompInOutBuf, nullptr);
}

TEST_F(Equalizer, EveryFunctionRefusesANullBlock) {
  int16_t b[2] = {};
  const Gains g{};
  EXPECT_EQ(OndravaMp3EQInit(nullptr), -1);
  EXPECT_EQ(OndravaMp3EQConfigInBuf(nullptr, b), -1);
  EXPECT_EQ(OndravaMp3EQConfigOutBuf(nullptr, b), -1);
  EXPECT_EQ(OndravaMp3EQConfigPCMNum(nullptr, 2), -1);
  EXPECT_EQ(OndravaMp3EQConfigSampleRate(nullptr, 0), -1);
  EXPECT_EQ(OndravaMp3EQConfigModeOutput(nullptr, 1), -1);
  EXPECT_EQ(OndravaMp3EQConfigMaxMode(nullptr, 1), -1);
  EXPECT_EQ(OndravaMp3EQConfigMode(nullptr, 1, g.data()), -1);
  EXPECT_EQ(OndravaMp3EQConfigAll(nullptr, b, b, 2, 0, 1, 1, 1, g.data()), -1);
  EXPECT_EQ(OndravaMp3EQExe(nullptr), -1);
  // Still at its value from init: a refused call returns before it marks the coefficients stale.
  EXPECT_EQ(ModifyFlag, -1);
}

TEST_F(Equalizer, FrameCodesComeInOrderAndRefusedFramesWriteNothing) {
  fill(2);
  const std::vector<int16_t> untouched = out_;
  // Fresh after init: no length, no rate.
  EXPECT_EQ(OndravaMp3EQExe(&block_), -2);
  // Each step repairs the setting that was refused last, so the next check in line answers: length
  // (-2), rate never set (-18), rate code out of range (-6), mode (-15). The gains of -1 left by
  // init are in range and do not get in the way.
  OndravaMp3EQConfigPCMNum(&block_, kFrame);
  EXPECT_EQ(OndravaMp3EQExe(&block_), -18);
  OndravaMp3EQConfigInBuf(&block_, in_.data());
  OndravaMp3EQConfigOutBuf(&block_, out_.data());
  OndravaMp3EQConfigSampleRate(&block_, 7);
  EXPECT_EQ(OndravaMp3EQExe(&block_), -6);
  OndravaMp3EQConfigSampleRate(&block_, 0);
  EXPECT_EQ(OndravaMp3EQExe(&block_), -15) << "no mode set yet";
  EXPECT_EQ(OndravaMp3EQExe(&block_), -15) << "still stale, tried again";
  // A failed selection leaves the flag set, so the next frame selects again and does not run on
  // old rows.
  EXPECT_EQ(ModifyFlag, 1);
  // The frame-length check reads the given block; 0 and negative are refused.
  for (int len : {0, -2}) {
    OndravaMp3EQConfigPCMNum(&block_, len);
    EXPECT_EQ(OndravaMp3EQExe(&block_), -2);
  }
  OndravaMp3EQConfigPCMNum(&block_, kFrame);
  OndravaMp3EQConfigMode(&block_, 3, nullptr);
  // Null buffers: a code of their own, after the selection.
  OndravaMp3EQConfigOutBuf(&block_, nullptr);
  EXPECT_EQ(OndravaMp3EQExe(&block_), ONDRAVA_EQ_ERR_NULL_BUFFER);
  // The selection succeeded before the buffers were checked, so the flag is cleared although the
  // frame was refused.
  EXPECT_EQ(ModifyFlag, 0);
  OndravaMp3EQConfigOutBuf(&block_, out_.data());
  OndravaMp3EQConfigInBuf(&block_, nullptr);
  EXPECT_EQ(OndravaMp3EQExe(&block_), ONDRAVA_EQ_ERR_NULL_BUFFER);
  EXPECT_EQ(out_, untouched);
  // The compressor state is still the one from init, so none of the refused frames reached it.
  EXPECT_EQ(CompMem_EQ8.stCompParameter.l_gain, 0);
  OndravaMp3EQConfigInBuf(&block_, in_.data());
  EXPECT_EQ(OndravaMp3EQExe(&block_), 0);
  EXPECT_NE(out_, untouched);
}

TEST_F(Equalizer, BypassIsBitIdenticalAndLeavesTheCompressorAlone) {
  // Warm the compressor on a filtered frame first.
  configure(1, 4, 1);
  fill(3);
  ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
  // A state that differs from the one after init: both a run of the compressor and a reset of it
  // during bypass would show.
  const sCompParameter warm = CompMem_EQ8.stCompParameter;
  struct Case {
    const char *what;
    int mode, path;
    Gains g;
  };
  const Case cases[] = {{"mode 0", 0, 1, {}},
                        {"mode 0 path 0", 0, 0, {}},
                        {"all-zero user curve", 15, 1, {}},
                        {"all-zero user curve path 2", 15, 2, {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    configure(1, c.mode, c.path, c.g);
    fill(4, 0);
    ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
    // Bit identity also means that bypass skips the halving which filtered frames get at their
    // input.
    EXPECT_TRUE(std::equal(in_.begin(), in_.begin() + kFrame, out_.begin()));
    EXPECT_EQ(out_[kFrame], 0x5A5A);
    // In place too.
    std::vector<int16_t> io(in_.begin(), in_.begin() + kFrame);
    OndravaMp3EQConfigInBuf(&block_, io.data());
    OndravaMp3EQConfigOutBuf(&block_, io.data());
    ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
    EXPECT_TRUE(std::equal(io.begin(), io.end(), in_.begin()));
    EXPECT_EQ(CompMem_EQ8.stCompParameter.l_gain, warm.l_gain);
    EXPECT_EQ(CompMem_EQ8.stCompParameter.env, warm.env);
  }
  // One band at +1 dB: the filters and the compressor run.
  configure(1, 15, 1, {0, 0, 0, 0, 0, 0, 0, 1});
  ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
  EXPECT_FALSE(std::equal(in_.begin(), in_.begin() + kFrame, out_.begin()));
  EXPECT_NE(CompMem_EQ8.stCompParameter.l_gain, warm.l_gain);
}

// Kernel, coefficient choice, order of the stages and carried state are checked together, so a
// mismatch in any of them fails this test.
TEST_F(Equalizer, FollowsTheFilterCascadeAndCompressorBitForBitAt48000Hz) {
  // Gains of -6, 0 and +6 dB at code 0 use only the quoted rows, written out
  // here; the frames pass the halving, the restated cascade and a compressor
  // block of their own configured as the module's.
  const sEqFilterCoefficients_fixed rows[3][8] = {
      {coefs(16305, -32234, 15933, 32232, -15857), coefs(16112, -31668, 15566, 31668, -15295),
       coefs(16001, -31169, 15234, 31169, -14852), coefs(15700, -29771, 14327, 29771, -13643),
       coefs(15020, -26381, 12281, 26381, -10917), coefs(14000, -20234, 9211, 20234, -6828),
       coefs(12439, -9656, 4512, 9656, -567), coefs(10688, -3002, 1983, 10802, -4087)},
      {coefs(16384, -32388, 16009, 32388, -16009), coefs(16384, -32202, 15829, 32202, -15829),
       coefs(16384, -31913, 15597, 31913, -15597), coefs(16384, -31067, 14950, 31067, -14950),
       coefs(16384, -28776, 13395, 28776, -13395), coefs(16384, -23678, 10779, 23678, -10779),
       coefs(16384, -12718, 5943, 12718, -5943), coefs(16384, -4603, 3040, 4603, -3040)},
      {coefs(16462, -32386, 15933, 32388, -16009), coefs(16660, -32202, 15553, 32202, -15829),
       coefs(16775, -31913, 15206, 31913, -15597), coefs(17097, -31067, 14237, 31067, -14950),
       coefs(17871, -28776, 11908, 28776, -13395), coefs(19172, -23678, 7990, 23678, -10779),
       coefs(21579, -12718, 747, 12718, -5943), coefs(25114, -16559, 6266, 4603, -3040)},
  };
  const Gains curves[] = {{6, -6, 0, 6, -6, 0, 6, -6},
                          {-6, 6, 6, -6, 0, 6, -6, 6},
                          {6, 6, 6, 6, 6, 6, 6, 6},
                          {-6, -6, -6, -6, -6, -6, -6, -6},
                          {0, 0, 6, 0, 0, 0, 0, 0}};
  // One cascade and one compressor serve all fifteen frames: a change of curve replaces the
  // coefficients but must not clear the histories.
  RefCascade ref;
  static CompMemStruct comp;
  std::vector<int16_t> want(kFrame);
  OndravaCompInit(&comp);
  // The compressor works in place on want, so the vector must keep its storage; the loop below
  // only overwrites its elements.
  OndravaCompConfigALL(&comp, want.data(), kFrame, 0, 6);
  int frame = 0;
  for (const Gains &g : curves) {
    configure(0, 15, 1, g);
    for (int k = 0; k < 3; ++k, ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      fill(100 + static_cast<uint32_t>(frame), frame % 3);
      sEqFilterCoefficients_fixed c[8];
      // Maps the gains -6, 0 and 6 to the row sets 0, 1 and 2; other gains have no row here.
      for (int b = 0; b < 8; ++b) c[b] = rows[g[b] / 6 + 1][b];
      for (int i = 0; i < kFrame; ++i)
        want[static_cast<size_t>(i)] = static_cast<int16_t>(in_[static_cast<size_t>(i)] >> 1);
      // The order of the stages is fixed: halve, filter, compress. Filters and compressor round
      // and saturate, so another order would give other samples.
      ref.run(want, kFrame, c);
      OndravaCompExe(&comp);
      ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), out_.begin()));
      ASSERT_EQ(out_[kFrame], 0x5A5A);
    }
  }
}

TEST_F(Equalizer, OddFrameHalvesTheLastValueAndFiltersWholePairs) {
  configure(0, 3, 1, {}, 7);
  // Runs from -9001 to 8999, so the unpaired value in the last place is 8999 and must come out as
  // 4499: halved, but neither filtered nor compressed.
  for (int i = 0; i < 7; ++i) in_[static_cast<size_t>(i)] = static_cast<int16_t>(-9001 + 3000 * i);
  ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
  EXPECT_EQ(out_[6], in_[6] >> 1);
  EXPECT_EQ(out_[7], 0x5A5A);
}

// Gains are limited to -6 to +6, and on path 0 bands 0 and 1 are then held at zero or below. So
// {9, -9} is stored as {0, -6} there and as {6, -6} on the other paths.
TEST_F(Equalizer, UserCurveIsClampedAndPathZeroOnlyCutsTheLowBands) {
  struct Case {
    int path;
    Gains given, stored;
    int16_t all_zero;
  };
  const Case cases[] = {
      {1, {9, -9, 0, 0, 0, 0, 0, 0}, {6, -6, 0, 0, 0, 0, 0, 0}, 0},
      {0, {9, -9, 0, 0, 0, 0, 0, 0}, {0, -6, 0, 0, 0, 0, 0, 0}, 0},
      {2, {9, -9, 0, 0, 0, 0, 0, 0}, {6, -6, 0, 0, 0, 0, 0, 0}, 0},
      {1, {6, -6, 5, -5, 7, -7, 32767, -32768}, {6, -6, 5, -5, 6, -6, 6, -6}, 0},
      {0, {3, 2, 3, 0, 0, 0, 0, 0}, {0, 0, 3, 0, 0, 0, 0, 0}, 0},
      {1, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("path " + std::to_string(c.path) + " band0 " + std::to_string(c.given[0]));
    // The path has to be set first, because the mode call reads it while storing the curve.
    OndravaMp3EQConfigModeOutput(&block_, c.path);
    ASSERT_EQ(OndravaMp3EQConfigMode(&block_, 15, c.given.data()), 0);
    EXPECT_EQ(gains(), c.stored);
    for (int b = 0; b < 8; ++b) EXPECT_EQ(block_.EQInfo[b], c.stored[b]);
    EXPECT_EQ(IsAllZeroEQ, c.all_zero);
  }
  // The flag looks at the gains as given: on path 0 a bass-only boost stores
  // all zeros, yet the filters and the compressor still run.
  configure(0, 15, 0, {4, 0, 0, 0, 0, 0, 0, 0});
  fill(5);
  EXPECT_EQ(IsAllZeroEQ, 0);
  ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
  EXPECT_FALSE(std::equal(in_.begin(), in_.begin() + kFrame, out_.begin()));
  // Presets leave the flag alone; a null user curve is refused and changes nothing.
  OndravaMp3EQConfigMode(&block_, 15, Gains{}.data());
  OndravaMp3EQConfigMode(&block_, 4, nullptr);
  EXPECT_EQ(IsAllZeroEQ, 1);
  const Gains before = gains();
  EXPECT_EQ(OndravaMp3EQConfigMode(&block_, 15, nullptr), -1);
  EXPECT_EQ(inEQMem.EQMode, 4);
  EXPECT_EQ(gains(), before);
}

// Only path 1 takes the first plane of a preset; paths 0, 2 and -1 take the second. User curves
// differ: there path 2 behaves like path 1. Preset 6 keeps its +7, so the limit of 6 holds for
// user curves alone.
TEST_F(Equalizer, PresetsTakeTheirPlaneAndPreset1TheRockTables) {
  struct Case {
    int mode, path;
    Gains g;
  };
  const Case cases[] = {
      {1, 0, {0, 0, -5, 0, 1, 2, 4, 4}},     {1, 1, {6, 0, -5, 0, 1, 2, 4, 4}},
      {2, 1, {0, 3, 1, 0, -1, -1, -1, -1}},  {2, 0, {0, 0, 0, 0, -1, -1, -1, -1}},
      {5, 2, {0, 0, -1, -1, -1, -1, -1, 0}}, {6, 1, {7, 2, -6, -2, -1, 1, 3, 6}},
      {9, 0, {-5, -1, 0, 0, 1, 2, 5, 5}},    {14, -1, {0, 0, 0, -1, -2, -3, 0, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " path " + std::to_string(c.path));
    configure(1, c.mode, c.path);
    EXPECT_EQ(gains(), c.g);
    fill(6);
    ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
    const sEqFilterCoefficients_fixed *t =
        c.mode == 1 ? eqiircf_44100_fixed_ROCK : eqiircf_44100_fixed;
    for (int b = 0; b < 8; ++b)
      EXPECT_TRUE(same(stEQinternal.pEQ8FilterCoeff_fixed[b], t[(c.g[b] + 12) * 8 + b])) << b;
  }
  // Preset 1 at 8000 Hz also runs the 44100 Hz ROCK table.
  configure(6, 1, 1);
  ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
  // Entry 144 is (6 + 12) * 8, band 0 at +6 dB.
  EXPECT_TRUE(same(stEQinternal.pEQ8FilterCoeff_fixed[0], eqiircf_44100_fixed_ROCK[144]));
}

// The output gain is 4 for preset 2 on any tested path but 1, and 6 otherwise. Going from {2, 3}
// to {2, 1} shows that the lowered value is put back.
TEST_F(Equalizer, Preset2LowersTheOutGainOffPath1) {
  struct Case {
    int mode, path, out_gain;
  };
  const Case cases[] = {{2, 0, 4}, {2, 3, 4}, {2, 1, 6}, {3, 0, 6}, {15, 0, 6}};
  for (const Case &c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " path " + std::to_string(c.path));
    // The curve counts only for mode 15, where its +1 dB keeps the frame from being bypassed.
    configure(0, c.mode, c.path, {0, 0, 0, 1, 0, 0, 0, 0});
    fill(7);
    ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
    EXPECT_EQ(CompMem_EQ8.CompOutGain, c.out_gain);
  }
}

TEST_F(Equalizer, OutputPathChangeMarksStaleButKeepsTheGainsUntilTheNextModeCall) {
  configure(0, 5, 1);
  fill(8);
  ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
  EXPECT_EQ(ModifyFlag, 0);
  const Gains plane0 = {6, 4, -1, -1, -1, -1, -1, 0};
  const Gains plane1 = {0, 0, -1, -1, -1, -1, -1, 0};
  OndravaMp3EQConfigModeOutput(&block_, 0);
  EXPECT_EQ(ModifyFlag, 1);
  EXPECT_EQ(gains(), plane0);
  ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
  // The path change made the module select again, but from the gains still stored, so band 0 stays
  // at +6 dB.
  EXPECT_TRUE(same(stEQinternal.pEQ8FilterCoeff_fixed[0], eqiircf_48000_fixed[(6 + 12) * 8]));
  // The same preset again loads plane 1 but marks nothing, so band 0 stays at +6 dB.
  OndravaMp3EQConfigMode(&block_, 5, nullptr);
  EXPECT_EQ(gains(), plane1);
  EXPECT_EQ(ModifyFlag, 0);
  ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
  EXPECT_TRUE(same(stEQinternal.pEQ8FilterCoeff_fixed[0], eqiircf_48000_fixed[(6 + 12) * 8]));
  // The same path again marks nothing; the same rate code neither.
  OndravaMp3EQConfigModeOutput(&block_, 0);
  // Passes the module's own copy because the call compares with the block it is given: block_
  // still holds -1, so the same code would count as a change there.
  OndravaMp3EQConfigSampleRate(&inEQMem, 0);
  EXPECT_EQ(ModifyFlag, 0);
  // The user curve marks the coefficients stale even when it is already chosen.
  OndravaMp3EQConfigMode(&block_, 15, plane1.data());
  // Runs a frame to clear the flag, so that the second identical curve has to set it itself.
  ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
  OndravaMp3EQConfigMode(&block_, 15, plane1.data());
  EXPECT_EQ(ModifyFlag, 1);
  // All in one call sets the path before the mode: plane 1 is selected at once.
  configure(0, 5, 1);
  ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
  configure(0, 5, 0);
  EXPECT_EQ(gains(), plane1);
  ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
  // Entry 96 is band 0 at 0 dB, the second plane's gain.
  EXPECT_TRUE(same(stEQinternal.pEQ8FilterCoeff_fixed[0], eqiircf_48000_fixed[12 * 8]));
}

TEST_F(Equalizer, BadModeIsRefusedAloneAndIgnoredInsideConfigAll) {
  configure(0, 4, 1);
  ASSERT_EQ(OndravaMp3EQExe(&block_), 0);
  const Gains before = gains();
  for (int mode : {16, -1, 1 << 20}) {
    EXPECT_EQ(OndravaMp3EQConfigMode(&block_, mode, Gains{}.data()), -1);
    EXPECT_EQ(inEQMem.EQMode, 4);
    EXPECT_EQ(gains(), before);
    EXPECT_EQ(ModifyFlag, 0);
  }
  // The helper also asserts a return of 0, so the combined call reports success with mode 16 while
  // preset 4 stays selected.
  configure(0, 16, 1);
  EXPECT_EQ(inEQMem.EQMode, 4);
  EXPECT_EQ(OndravaMp3EQExe(&block_), 0);
}

// Pointers, length and mode limit land in the given block, while rate, mode, path and gains go to
// inEQMem; a caller that reads its own block still sees the values from init.
TEST_F(Equalizer, ConfigAllWritesSettingsIntoTheModuleCopyOnly) {
  configure(2, 7, 0);
  EXPECT_EQ(block_.EQInBuf, in_.data());
  EXPECT_EQ(block_.EQOutBuf, out_.data());
  EXPECT_EQ(block_.EQPCMNum, kFrame);
  EXPECT_EQ(block_.EQMaxMode, 15);
  EXPECT_EQ(block_.EQSampleRate, -1);
  EXPECT_EQ(block_.EQMode, -1);
  EXPECT_EQ(block_.EQInfo[0], -1);
  EXPECT_EQ(inEQMem.EQSampleRate, 2);
  EXPECT_EQ(inEQMem.EQMode, 7);
  EXPECT_EQ(inEQMem.EQModeOutput, 0);
  // The compressor receives its rate, buffer and length at configuration time, before any frame
  // has run.
  EXPECT_EQ(CompMem_EQ8.CompSamplingrate, 2);
  EXPECT_EQ(CompMem_EQ8.CompInOutBuf, out_.data());
  EXPECT_EQ(CompMem_EQ8.CompFrameLength, kFrame);
  // A single rate call compares with the given block, which still holds -1.
  OndravaMp3EQConfigSampleRate(&block_, 2);
  EXPECT_EQ(block_.EQSampleRate, 2);
}

// All steps run on one module state, so histories and compressor carry over from step to step, and
// adding, removing or reordering a step changes the digest.
TEST(EqualizerDigest, MatchesCommittedValue) {
  struct Step {
    int rate, mode, path;
    Gains g;
  };
  const Step steps[] = {
      {0, 1, 1, {}},
      {0, 2, 0, {}},
      {1, 1, 1, {}},
      {1, 3, 1, {}},
      {2, 5, 0, {}},
      {3, 6, 1, {}},
      {4, 9, 2, {}},
      {5, 12, 1, {}},
      {6, 14, 0, {}},
      {0, 15, 1, {6, -6, 3, -3, 0, 2, -2, 6}},
      {1, 15, 0, {9, 5, -9, 1, 1, 1, 1, 1}},
      {5, 15, 1, {-6, -6, -6, -6, -6, -6, -6, -6}},
      {0, 0, 1, {}},
      {0, 2, 1, {}},
      {3, 1, 0, {}},
      {0, 15, 1, {}},
      {2, 10, 1, {}},
  };
  constexpr size_t kLen = 2048;
  // One stretch of 2048 values per step, 17 * 2048 = 34816 in all, so the input follows the number
  // of steps.
  const std::vector<int16_t> stream =
      ondrava_test::synthetic_stream(kLen * (sizeof steps / sizeof steps[0]));
  static EQMemStruct block;
  OndravaMp3EQInit(&block);
  std::vector<int16_t> in(kLen), out(kLen);
  ondrava_test::Digest digest;
  size_t at = 0;
  for (const Step &s : steps) {
    std::copy(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + kLen),
              in.begin());
    at += kLen;
    OndravaMp3EQConfigAll(&block, in.data(), out.data(), static_cast<int>(kLen), s.rate, s.mode,
                          s.path, 15, s.g.data());
    ASSERT_EQ(OndravaMp3EQExe(&block), 0);
    digest.add(out);
  }
  // The arithmetic is all integer, so every processor must reach this value; a single differing
  // output sample, table word or rounding step is meant to show here.
  EXPECT_EQ(digest.value(), 8622321299935472807ull);
}

}  // namespace
