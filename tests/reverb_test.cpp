// Room reverb: record layouts, the tables, the network set-up, the kernel
// against a plain restatement written here in 64-bit arithmetic, the module's
// frames against that restatement followed by the compressor, its handling of
// bad calls, and the decay times and first arrivals heard at its output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "OndravaReverbFunc.h"
#include "OndravaReverb_New.h"
#include "OndravaReverbtable.h"
#include "ondravacomp.h"
#include "reverb_network.h"
#include "reverb_new_arm9e.h"
#include "reverb_reference.h"
#include "stream.h"

using namespace ondrava::reverb;
using ondrava_test::clamp;
using ondrava_test::loud_stream;
using ondrava_test::RefNetwork;
using ondrava_test::sat32;

// Record layouts as a C host sees them.
constexpr size_t kPtr = sizeof(void *);
// The tests below copy, memset and memcmp these records whole, which is only defined for trivially
// copyable types, and the offsetof checks need standard layout. A constructor, a virtual function
// or a private member added to a record would stop the build here before any layout check is
// reached.
static_assert(std::is_standard_layout_v<sLatePara> && std::is_trivially_copyable_v<sLatePara>);
static_assert(std::is_standard_layout_v<sRevbPara> && std::is_trivially_copyable_v<sRevbPara>);
static_assert(std::is_standard_layout_v<OndravaREVERBMemStruct> &&
              std::is_trivially_copyable_v<OndravaREVERBMemStruct>);
static_assert(offsetof(sLatePara, DLline) == 0);
static_assert(offsetof(sLatePara, DLpos) == kPtr);
static_assert(offsetof(sLatePara, Alline) == 2 * kPtr);
static_assert(offsetof(sLatePara, Allpos) == 3 * kPtr);
static_assert(offsetof(sLatePara, a) == 4 * kPtr);
static_assert(offsetof(sLatePara, b) == 4 * kPtr + 2);
// Four pointers and two 16-bit gains: 32 + 4 = 36 bytes rounded up to 40 where pointers are 8
// bytes wide, and 16 + 4 = 20 with no padding where they are 4.
static_assert(sizeof(sLatePara) == (kPtr == 8 ? 40 : 20));
static_assert(offsetof(sRevbPara, d) == 0);
static_assert(offsetof(sRevbPara, r) == 2);
static_assert(offsetof(sRevbPara, lpf_b) == 4);
static_assert(offsetof(sRevbPara, lpf_a) == 8);
// The four 16-bit items before the channel array end at byte 12. With 8-byte pointers the array
// must start at a multiple of 8, so 4 bytes of padding push it to 16.
static_assert(offsetof(sRevbPara, revb) == (kPtr == 8 ? 16 : 12));
static_assert(offsetof(sRevbPara, top_d0) == offsetof(sRevbPara, revb) + 4 * sizeof(sLatePara));
static_assert(offsetof(sRevbPara, top_d3) == offsetof(sRevbPara, top_d0) + 3 * kPtr);
static_assert(offsetof(sRevbPara, top_a0) == offsetof(sRevbPara, top_d0) + 4 * kPtr);
static_assert(offsetof(sRevbPara, top_a3) == offsetof(sRevbPara, top_d0) + 7 * kPtr);
static_assert(offsetof(sRevbPara, lpf_out) == offsetof(sRevbPara, top_d0) + 8 * kPtr);
static_assert(offsetof(sRevbPara, h_1) == offsetof(sRevbPara, lpf_out) + 8);
static_assert(offsetof(sRevbPara, d_1) == offsetof(sRevbPara, h_1) + 8);
static_assert(offsetof(sRevbPara, t_1) == offsetof(sRevbPara, d_1) + 4);
// With 8-byte pointers the sum is 16 + 4 * 40 = 176 for the head and the channels, 64 for eight
// end pointers, then 8 + 8 + 4 + 4 for the filter and delay states, giving 264. With 4-byte
// pointers it is 12 + 80 + 32 + 24 = 148.
static_assert(sizeof(sRevbPara) == (kPtr == 8 ? 264 : 148));
static_assert(offsetof(OndravaREVERBMemStruct, OndravaREVERBInBuf) == 0);
static_assert(offsetof(OndravaREVERBMemStruct, OndravaREVERBOutBuf) == kPtr);
static_assert(offsetof(OndravaREVERBMemStruct, OndravaREVERBFrameLength) == 2 * kPtr);
static_assert(offsetof(OndravaREVERBMemStruct, OndravaREVERBSamplingRate) == 2 * kPtr + 2);
static_assert(offsetof(OndravaREVERBMemStruct, OndravaREVERBMode) == 2 * kPtr + 4);
static_assert(sizeof(OndravaREVERBMemStruct) == (kPtr == 8 ? 24 : 16));
// RefNetwork sizes its pool and apool with the same two numbers. The kernel tests fill and compare
// the pools over that whole length, so a change on one side has to be made on the other as well.
static_assert(sizeof Delay_Buffer / sizeof Delay_Buffer[0] == 12798);
static_assert(sizeof ADelay_Buffer / sizeof ADelay_Buffer[0] == 1222);

namespace {

// Indexed by rate code, so the order must follow the rows of DL, ADL, RT60_A and RT60_B. Code 1,
// 44100 Hz, is the one that the decay tests treat apart.
constexpr int kRateHz[kRateCodes] = {48000, 44100, 32000, 24000, 22050, 16000};

// Runs the library's kernel through the exported entry point.
void kernel_run(std::vector<int16_t> &buf, size_t first_pair, int pairs) {
  // Samples are interleaved left and right, so pair k starts at value 2 * k. The same pointer is
  // given as input and output, and the state stays in ReverbPara, so successive calls continue one
  // stream.
  LateReverb(buf.data() + 2 * first_pair, buf.data() + 2 * first_pair, pairs, &ReverbPara);
}

// ---- Tables ----

TEST(ReverbTables, QuotedRowsHold) {
  const int16_t dl0[4][3] = {
      {1189, 2327, 3461}, {1189, 2327, 3461}, {2141, 3157, 4171}, {2623, 3533, 4451}};
  for (int m = 0; m < 4; ++m)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(DL[0][m][j], dl0[m][j]) << m << j;
  // Modes 0 and 1 share their delay lengths except at 16000 Hz.
  for (int fs = 0; fs < 5; ++fs)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(DL[fs][0][j], DL[fs][1][j]);
  // At this rate the first two modes differ by a sample or two, so the equality loop above stops
  // before rate code 5 and these four values are checked one by one.
  EXPECT_EQ(DL[5][0][0], 396);
  EXPECT_EQ(DL[5][1][0], 397);
  EXPECT_EQ(DL[5][0][1], 775);
  EXPECT_EQ(DL[5][1][1], 773);
  // 44100 Hz has gains of its own in the rooms.
  const int16_t a1[3][3] = {{17789, 9258, 4566}, {15600, 10553, 7011}, {16632, 12849, 9827}};
  // Mode 0 has no row in these two arrays, so mode m is found at index m - 1.
  const int16_t b1[3][3] = {{9104, 16594, 22296}, {10799, 15278, 19106}, {9985, 13127, 16005}};
  for (int m = 1; m < 4; ++m) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(RT60_A[1][m][j], a1[m - 1][j]);
      EXPECT_EQ(RT60_B[1][m][j], b1[m - 1][j]);
    }
  }
  EXPECT_EQ(RT60_A[5][3][2], 16640);
  EXPECT_EQ(RT60_B[5][3][2], 4357);
  const int16_t adl[6][3] = {{247, 361, 431}, {277, 331, 397}, {163, 241, 287},
                             {127, 181, 217}, {113, 167, 197}, {83, 121, 143}};
  for (int fs = 0; fs < 6; ++fs)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(ADL[fs][j], adl[fs][j]);
  // The output stage multiplies by 8 and keeps the high 16 bits, so a weight counts as weight /
  // 8192: 8192 is 1.0, 7373 about 0.9, 6554 about 0.8 and 5734 about 0.7. Mode 0 is dry only, and
  // modes 4 to 6 have no weight on either part, which is what makes them silent.
  const int16_t dw[7] = {8192, 8192, 6554, 5734, 0, 0, 0}, lw[7] = {0, 5734, 7373, 8192, 0, 0, 0};
  for (int m = 0; m < 7; ++m) {
    EXPECT_EQ(Dw[m], dw[m]);
    EXPECT_EQ(Lw[m], lw[m]);
  }
  for (int j = 0; j < 3; ++j) {
    // In 15-bit fractions these are 0.375 and 0.4375. The restatement writes them as literals,
    // 12288 for the low-pass output and 14336 for the all-pass line, so a change to the tables has
    // to be carried over there by hand.
    EXPECT_EQ(AGAIN[j], 12288);
    EXPECT_EQ(AGAIN_TMP[j], 14336);
  }
  // Zero lengths make the three lines of a silent mode share one slot, and zero gains keep their
  // low-pass outputs at 0.
  for (int fs = 0; fs < 6; ++fs) {
    for (int m = 4; m < 7; ++m) {
      for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(DL[fs][m][j], 0);
        EXPECT_EQ(RT60_A[fs][m][j], 0);
        EXPECT_EQ(RT60_B[fs][m][j], 0);
      }
    }
  }
}

// Works from the tables alone and runs no audio, so a failure here points at a table entry and not
// at the kernel.
TEST(ReverbTables, LoopGainsGiveEachRoomOneDecayTime) {
  // Each circuit of DL + ADL + 1 samples scales a low tone by a / (32768 - b):
  // every channel of a room, at every rate, decays by 60 dB in about the
  // room's time. This catches a mistyped length or gain anywhere in the rows.
  const double stated[2][3] = {{0.6, 0.9, 1.3}, {0.7, 1.0, 1.3}};
  for (int fs = 0; fs < kRateCodes; ++fs) {
    for (int mode = 1; mode <= 3; ++mode) {
      for (int j = 0; j < 3; ++j) {
        // The line stores its input divided by 16 (>> 4) and the low-pass multiplies by a / 2048
        // (>> 11), which together make a / 32768. The feedback b / 32768 raises the gain at 0 Hz
        // by 1 / (1 - b / 32768), and the product is a / (32768 - b). For a = 17789 and b = 9104
        // that is 17789 / 23664, about 0.752.
        const double g = RT60_A[fs][mode][j] / (32768.0 - RT60_B[fs][mode][j]);
        const double circuit = (DL[fs][mode][j] + ADL[fs][j] + 1.0) / kRateHz[fs];
        // A fall of 60 dB is a factor of 0.001, whose log10 is -3, so -3 / log10(g) is the number
        // of trips round the loop. A gain of 0.752 needs about 24.2 of them.
        const double t60 = circuit * -3.0 / std::log10(g);
        // The comparison yields 0 or 1 and picks the row: 1 for 44100 Hz, 0 for the other rates.
        // Modes start at 1, hence mode - 1.
        const double want = stated[fs == 1][mode - 1];
        EXPECT_NEAR(t60, want, 0.1 * want) << "rate " << fs << " mode " << mode << " ch " << j;
      }
    }
  }
}

// ---- Set-up ----

class ReverbSetUp : public ::testing::Test {
 protected:
  // Fills both pools and the record with non-zero patterns, so that a cleared value, a loaded one
  // and an untouched one can be told apart. The record's pointers are meaningless until
  // Set_Late_Channel has run, so nothing may follow them before that.
  void SetUp() override {
    std::fill(std::begin(Delay_Buffer), std::end(Delay_Buffer), int16_t{0x5A5A});
    std::fill(std::begin(ADelay_Buffer), std::end(ADelay_Buffer), int16_t{0x3C3C});
    std::memset(&para_, 0x7B, sizeof para_);  // every field, reserved ones included
  }
  sRevbPara para_;
};

TEST_F(ReverbSetUp, LaysOutClearsAndLoadsEveryModeAtEveryRate) {
  for (int fs = 0; fs < kRateCodes; ++fs) {
    for (int mode = 0; mode < kModes; ++mode) {
      SCOPED_TRACE("rate " + std::to_string(fs) + " mode " + std::to_string(mode));
      // The fixture's set-up runs once per test, not once per loop turn. Without this call the
      // zeros left by one combination would hide a line that the next one fails to clear, and the
      // check for writes past the lines would fail on old data.
      SetUp();
      const sRevbPara before = para_;
      Set_Late_Channel(&para_, static_cast<int16_t>(mode), static_cast<int16_t>(fs));
      int16_t *const tops_d[3] = {para_.top_d0, para_.top_d1, para_.top_d2};
      int16_t *const tops_a[3] = {para_.top_a0, para_.top_a1, para_.top_a2};
      // These cursors follow the expected layout: the lines lie back to back, each starting where
      // the one before it ends. In the silent modes n is 0, p stays at the start of the pool and
      // the three channels get the same address.
      int16_t *p = Delay_Buffer, *q = ADelay_Buffer;
      for (int j = 0; j < 3; ++j) {
        const int n = DL[fs][mode][j], m = ADL[fs][j];
        EXPECT_EQ(para_.revb[j].DLline, p);
        EXPECT_EQ(para_.revb[j].DLpos, p);
        // A line of length 0 is a one-slot line at its first element.
        EXPECT_EQ(tops_d[j], p + std::max(n, 1) - 1);
        EXPECT_EQ(para_.revb[j].Alline, q);
        EXPECT_EQ(para_.revb[j].Allpos, q);
        // No std::max is needed here, since the all-pass lengths depend on the rate only and are
        // above 0 at every rate.
        EXPECT_EQ(tops_a[j], q + m - 1);
        EXPECT_EQ(para_.revb[j].a, RT60_A[fs][mode][j]);
        EXPECT_EQ(para_.revb[j].b, RT60_B[fs][mode][j]);
        p += n;
        q += m;
      }
      const auto used_d = p - Delay_Buffer, used_a = q - ADelay_Buffer;
      EXPECT_TRUE(std::all_of(Delay_Buffer, p, [](int16_t v) { return v == 0; }));
      // In the silent modes p is still the start of the pool, so this demands that even the shared
      // slot keeps its old value: set-up clears only as many values as the lengths add up to.
      EXPECT_TRUE(std::all_of(p, std::end(Delay_Buffer), [](int16_t v) { return v == 0x5A5A; }))
          << "cleared past the " << used_d << " values of the lines";
      EXPECT_TRUE(std::all_of(ADelay_Buffer, q, [](int16_t v) { return v == 0; }));
      EXPECT_TRUE(std::all_of(q, std::end(ADelay_Buffer), [](int16_t v) { return v == 0x3C3C; }))
          << used_a;
      EXPECT_EQ(para_.d, Dw[mode]);
      EXPECT_EQ(para_.r, Lw[mode]);
      // Four entries are checked although three channels run. The filter states are cleared over
      // their full arrays, whereas the fourth channel record and its two end pointers are left as
      // they were, as the checks further down demand.
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(para_.lpf_out[i], 0);
        EXPECT_EQ(para_.h_1[i], 0);
      }
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(para_.d_1[i], 0);
        EXPECT_EQ(para_.t_1[i], 0);
      }
      // Reserved fields keep what they held.
      EXPECT_EQ(std::memcmp(para_.lpf_b, before.lpf_b, sizeof para_.lpf_b), 0);
      EXPECT_EQ(std::memcmp(para_.lpf_a, before.lpf_a, sizeof para_.lpf_a), 0);
      EXPECT_EQ(std::memcmp(&para_.revb[3], &before.revb[3], sizeof(sLatePara)), 0);
      EXPECT_EQ(para_.top_d3, before.top_d3);
      EXPECT_EQ(para_.top_a3, before.top_a3);
    }
  }
  // The space taken at 48000 Hz by mode 3 and by the all-pass lines, against pools of 12798 and
  // 1222 values. Longer lines would have to stay within those sizes.
  EXPECT_EQ(DL[0][3][0] + DL[0][3][1] + DL[0][3][2], 10607);
  EXPECT_EQ(ADL[0][0] + ADL[0][1] + ADL[0][2], 1039);
}

TEST_F(ReverbSetUp, TwiceIsOnceAndOutOfRangeChangesNothing) {
  Set_Late_Channel(&para_, 3, 0);
  const sRevbPara once = para_;
  std::vector<int16_t> pool_once(std::begin(Delay_Buffer), std::end(Delay_Buffer));
  Set_Late_Channel(&para_, 3, 0);
  EXPECT_EQ(std::memcmp(&para_, &once, sizeof para_), 0);
  EXPECT_TRUE(std::equal(pool_once.begin(), pool_once.end(), Delay_Buffer));

  // The lines hold zeros after a valid set-up, so a rejected call that still cleared them would go
  // unnoticed. With 77 everywhere, any clearing shows up in the check at the end.
  std::fill(std::begin(Delay_Buffer), std::end(Delay_Buffer), int16_t{77});
  // Each pair has at least one value outside its range. 7 and 6 are the first values past the last
  // mode and the last rate code, and the 16-bit extremes would show a check that overflows or
  // tests one end only.
  const struct {
    int16_t mode, fs;
  } bad[] = {{-1, 0}, {7, 0}, {1, -1}, {1, 6}, {-32768, 32767}, {32767, 2}};
  for (const auto &c : bad) {
    Set_Late_Channel(&para_, c.mode, c.fs);
    EXPECT_EQ(std::memcmp(&para_, &once, sizeof para_), 0) << c.mode << " " << c.fs;
  }
  Set_Late_Channel(nullptr, 1, 0);
  EXPECT_TRUE(std::all_of(std::begin(Delay_Buffer), std::end(Delay_Buffer),
                          [](int16_t v) { return v == 77; }));
}

// ---- Kernel ----

struct KernelCase {
  int fs, mode;
};

TEST(ReverbKernel, EveryModeAndRateMatchesTheRestatementInPieces) {
  // Random piece sizes also check that the output does not depend on where
  // one call ends and the next begins.
  std::mt19937 rng(55);
  // One object serves every combination, so its path counters add up over the whole test and are
  // judged once at the end. Its setup clears the lines and, as keep_filters is false, the filter
  // states, so no tail carries over.
  RefNetwork ref;
  for (int fs = 0; fs < kRateCodes; ++fs) {
    for (int mode = 1; mode < kModes; ++mode) {
      SCOPED_TRACE("rate " + std::to_string(fs) + " mode " + std::to_string(mode));
      Set_Late_Channel(&ReverbPara, static_cast<int16_t>(mode), static_cast<int16_t>(fs));
      ref.setup(mode, fs);
      const size_t pairs = 12000;
      std::vector<int16_t> got = loud_stream(2 * pairs, static_cast<uint32_t>(fs * 10 + mode));
      std::vector<int16_t> want = got;
      for (size_t k = 0; k < pairs;) {
        // Pieces are 1 to 900 pairs long, and the last is cut to what remains. The restatement
        // gets the whole stream in one call, so any dependence on the piece boundaries appears as
        // a difference.
        const int n = std::min<int>(1 + static_cast<int>(rng() % 900), static_cast<int>(pairs - k));
        kernel_run(got, k, n);
        k += static_cast<size_t>(n);
      }
      ref.run(want.data(), static_cast<int>(pairs));
      ASSERT_EQ(got, want);
      // Matching sound alone could hide a state that has started to drift, so filter states and
      // positions are compared too. Positions are turned into offsets from the pool start, the
      // form RefNetwork keeps them in. In the silent modes both sides are back at offset 0 after
      // each pair.
      for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(ReverbPara.lpf_out[j], ref.lpf[j]);
        EXPECT_EQ(ReverbPara.h_1[j], ref.h[j]);
        EXPECT_EQ(ReverbPara.revb[j].DLpos - Delay_Buffer, ref.pos[j]);
        EXPECT_EQ(ReverbPara.revb[j].Allpos - ADelay_Buffer, ref.apos[j]);
      }
    }
  }
  // The loud stretches reached every saturating and wrapping path.
  EXPECT_GT(ref.out_saturated, 0);
  EXPECT_GT(ref.w_wrapped, 0);
  EXPECT_GT(ref.feed_past_16_bits, 0);
}

TEST(ReverbKernel, WrapsTheLowPassFromAnyState) {
  // The rooms' gains keep the low-pass output inside 16 bits, so its wrapping
  // store (and that of v = D + h) is only reached from other states: random
  // line contents, filter states, gains and weights over the full 16-bit range.
  std::mt19937 rng(808);
  // Keeps the low 16 bits of a draw and reads them as a signed value, so -32768 and 32767 are as
  // likely as any other value. The generator is captured by reference, which lets each call
  // advance it.
  const auto any16 = [&] { return static_cast<int16_t>(rng() & 0xFFFF); };
  RefNetwork ref;
  for (int trial = 0; trial < 40; ++trial) {
    const int fs = static_cast<int>(rng() % kRateCodes), mode = static_cast<int>(rng() % kModes);
    Set_Late_Channel(&ReverbPara, static_cast<int16_t>(mode), static_cast<int16_t>(fs));
    ref.setup(mode, fs);
    // Must come after both set-ups, which clear the lines and load the gains. The whole pool is
    // filled, not just the lines, so the comparison at the end of the trial also catches a write
    // outside them.
    for (size_t i = 0; i < ref.pool.size(); ++i) ref.pool[i] = Delay_Buffer[i] = any16();
    for (size_t i = 0; i < ref.apool.size(); ++i) ref.apool[i] = ADelay_Buffer[i] = any16();
    // The assignment runs from right to left, so one random value lands in the library's record
    // and then, widened to 64 bits, in the restatement. Both sides start from the same state.
    ref.d = ReverbPara.d = any16();
    ref.r = ReverbPara.r = any16();
    for (int j = 0; j < 3; ++j) {
      ref.a[j] = ReverbPara.revb[j].a = any16();
      ref.b[j] = ReverbPara.revb[j].b = any16();
      ref.lpf[j] = ReverbPara.lpf_out[j] = any16();
      ref.h[j] = ReverbPara.h_1[j] = any16();
    }
    std::vector<int16_t> got(2 * 1500);
    for (auto &v : got) v = any16();
    std::vector<int16_t> want = got;
    kernel_run(got, 0, 700);
    kernel_run(got, 700, 800);
    ref.run(want.data(), 1500);
    ASSERT_EQ(got, want) << "trial " << trial;
    for (int j = 0; j < 3; ++j) {
      ASSERT_EQ(ReverbPara.lpf_out[j], ref.lpf[j]);
      ASSERT_EQ(ReverbPara.h_1[j], ref.h[j]);
    }
    // Compares the stored lines as well as the output. A wrong value written late in the run would
    // not be read back within 1500 pairs if its line is longer than what is left.
    ASSERT_TRUE(std::equal(ref.pool.begin(), ref.pool.end(), Delay_Buffer));
    ASSERT_TRUE(std::equal(ref.apool.begin(), ref.apool.end(), ADelay_Buffer));
  }
  // Shows that the wrapping store was reached at all; without it the test could pass while
  // covering only the ordinary path.
  EXPECT_GT(ref.lpf_wrapped, 0);
}

TEST(ReverbKernel, OneCallEqualsEvenPieces) {
  const size_t pairs = 9000;
  const std::vector<int16_t> input = loud_stream(2 * pairs, 9);
  std::vector<int16_t> whole = input, pieces = input;
  Set_Late_Channel(&ReverbPara, 2, 1);
  kernel_run(whole, 0, static_cast<int>(pairs));
  const sRevbPara after_whole = ReverbPara;
  Set_Late_Channel(&ReverbPara, 2, 1);
  // 9000 pairs make eight pieces of 1024 and a last one of 808. Set-up is repeated beforehand so
  // that the second run starts from the same cleared state as the first.
  for (size_t k = 0; k < pairs; k += 1024)
    kernel_run(pieces, k, std::min<int>(1024, int(pairs - k)));
  EXPECT_EQ(whole, pieces);
  EXPECT_EQ(std::memcmp(&ReverbPara, &after_whole, sizeof ReverbPara), 0);
}

TEST(ReverbKernel, PlainSumFeedDiffersOnlyWhereTheSumLeaves16Bits) {
  // The feed shared with the externalization's copy: identical output while
  // every m_j + mono fits 16 bits, different once a full-scale burst arrives.
  Set_Late_Channel(&ReverbPara, 2, 0);
  RefNetwork ref;
  // Drops the clamp from the restatement's line input. A sum of 40000 then enters the line as
  // 40000 >> 4 = 2500, where the clamped feed would store 32767 >> 4 = 2047.
  ref.plain_feed = true;
  ref.setup(2, 0);
  std::vector<int16_t> quiet = ondrava_test::synthetic_stream(2 * 6000, 3);
  // A quarter of the level leaves headroom for the feedback on top of the mono sum. The zero count
  // expected after the run confirms that no sum left 16 bits, and the comparison with the clamped
  // kernel depends on that.
  for (auto &v : quiet) v = static_cast<int16_t>(v / 4);
  std::vector<int16_t> got = quiet, want = quiet, clamped = quiet;
  late_reverb<LineFeed::kPlainSum>(got.data(), 6000, ReverbPara, late_scratch);
  ref.run(want.data(), 6000);
  EXPECT_EQ(got, want);
  EXPECT_EQ(ref.feed_past_16_bits, 0);
  Set_Late_Channel(&ReverbPara, 2, 0);
  // The default kernel runs the same quiet input from a fresh set-up. With no sum to clamp, it
  // must give the same output and leave the same state as the plain feed, which is why the loud
  // part can go on from here without another set-up.
  kernel_run(clamped, 0, 6000);
  EXPECT_EQ(got, clamped);

  std::vector<int16_t> loud = loud_stream(2 * 6000, 4);
  got = want = clamped = loud;
  late_reverb<LineFeed::kPlainSum>(got.data(), 6000, ReverbPara, late_scratch);
  ref.run(want.data(), 6000);
  EXPECT_EQ(got, want);
  EXPECT_GT(ref.feed_past_16_bits, 0);
}

// After set-up the lines and filter states are zero, so the wet part of the first pair is zero and
// the dry weight and its rounding can be checked alone. Opposite full-scale values try both ends
// of the saturation.
TEST(ReverbKernel, FirstPairIsTheDryPartAlone) {
  const int16_t pairs[][2] = {{32767, -32768}, {-32768, 32767}, {12345, -7}, {1, -1}};
  for (int mode = 1; mode <= 3; ++mode) {
    for (const auto &p : pairs) {
      Set_Late_Channel(&ReverbPara, static_cast<int16_t>(mode), 0);
      int16_t buf[2] = {p[0], p[1]};
      LateReverb(buf, buf, 1, &ReverbPara);
      for (int c = 0; c < 2; ++c) {
        // For 12345 in mode 1 the weight 8192 gives 12345 * 65536, and the result is 12345 again.
        // In mode 2 the weight 6554 gives 647273040; adding 32768 and shifting gives 9877, where
        // the shift alone would give 9876.
        const int64_t want = sat32(sat32(8 * int64_t{p[c]} * Dw[mode]) + 32768) >> 16;
        EXPECT_EQ(buf[c], want) << mode << " " << p[c];
      }
    }
  }
}

TEST(ReverbKernel, EachChannelFirstArrivesAfterItsDelayWithItsSigns) {
  // With the other two channels' low-pass gains at 0, a pulse reaches the
  // output only through channel j, DL + 1 pairs later: channel 0 on both
  // sides with opposite signs, channel 1 on the left at weight 2, channel 2 on
  // the right at weight -2.
  const KernelCase cases[] = {{0, 1}, {0, 3}, {1, 2}, {5, 1}, {4, 3}};
  for (const KernelCase &c : cases) {
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE("rate " + std::to_string(c.fs) + " mode " + std::to_string(c.mode) +
                   " channel " + std::to_string(j));
      Set_Late_Channel(&ReverbPara, static_cast<int16_t>(c.mode), static_cast<int16_t>(c.fs));
      // Has to follow Set_Late_Channel, which reloads the gains. A zero gain holds that channel's
      // low-pass output at 0, so its all-pass line, cleared by set-up, stays empty too.
      for (int k = 0; k < 3; ++k)
        if (k != j) ReverbPara.revb[k].a = 0;
      // The pulse is written to slot 0 at pair 0. That slot comes round again at pair dl, where
      // the low-pass reads it before it is overwritten, and the low-pass output is used one pair
      // later, at dl + 1. The buffer holds dl + 3 pairs to take that in.
      const int dl = DL[c.fs][c.mode][j];
      std::vector<int16_t> buf(2 * static_cast<size_t>(dl + 3), 0);
      buf[0] = 20000;
      buf[1] = 12000;
      kernel_run(buf, 0, dl + 3);
      for (int n = 1; n <= dl; ++n) {
        ASSERT_EQ(buf[2 * static_cast<size_t>(n)], 0) << n;
        ASSERT_EQ(buf[2 * static_cast<size_t>(n) + 1], 0) << n;
      }
      // Each side is halved before the sum, so the mono value is 16000 and the line holds 1000.
      const int64_t line = (10000 + 6000) >> 4;
      const int64_t lpf = (RT60_A[c.fs][c.mode][j] * line) >> 11;
      // The all-pass line is still empty, so only the low-pass term counts. At 44100 Hz, mode 2,
      // channel 0, the gain 15600 gives lpf = 7617 and y = -2856.375, rounded down to -2857. With
      // r = 7373 the left output is -2571 and the right one 2571.
      const int64_t y = (lpf * -12288) >> 15;
      const int64_t wl = (j == 0) ? y : (j == 1 ? 2 * y : 0);
      const int64_t wr = (j == 0) ? -y : (j == 2 ? -2 * y : 0);
      const int64_t r = Lw[c.mode];
      const size_t at = 2 * static_cast<size_t>(dl + 1);
      EXPECT_EQ(buf[at], sat32(sat32(8 * wl * r) + 32768) >> 16);
      EXPECT_EQ(buf[at + 1], sat32(sat32(8 * wr * r) + 32768) >> 16);
      // Guards against a match of zero with zero. Channel 2 is heard on the right only, so that
      // side is looked at for it, and the left side for the other two.
      EXPECT_NE(buf[at + (j == 2 ? 1 : 0)], 0);
    }
  }
}

TEST(ReverbKernel, SilentModesUseOneSlotAndGiveSilence) {
  for (int mode = 4; mode < kModes; ++mode) {
    std::fill(std::begin(Delay_Buffer), std::end(Delay_Buffer), int16_t{0x5A5A});
    Set_Late_Channel(&ReverbPara, static_cast<int16_t>(mode), 0);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(ReverbPara.revb[j].DLline, Delay_Buffer);
    std::vector<int16_t> buf = loud_stream(4000, 2);
    kernel_run(buf, 0, 2000);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](int16_t v) { return v == 0; }));
    // The kernel still writes its feed in a silent mode, but only into the shared first element.
    // The rest of the pool must keep the pattern.
    EXPECT_TRUE(std::all_of(Delay_Buffer + 1, std::end(Delay_Buffer),
                            [](int16_t v) { return v == 0x5A5A; }));
    // The end pointer of a one-slot line is the slot itself, so the position steps past it and
    // returns to the start after every pair.
    for (int j = 0; j < 3; ++j) EXPECT_EQ(ReverbPara.revb[j].DLpos, Delay_Buffer);
  }
}

TEST(ReverbKernel, NothingToProcessLeavesEverythingAlone) {
  Set_Late_Channel(&ReverbPara, 1, 0);
  std::vector<int16_t> buf(64, 1234);
  kernel_run(buf, 0, 8);  // some tail in the lines
  const sRevbPara before = ReverbPara;
  const std::vector<int16_t> frame = buf;
  // Zero and negative counts must return before anything is written; the calls after this one try
  // missing buffers and a missing record in the same way.
  for (int n : {0, -1, -65536}) LateReverb(buf.data(), buf.data(), n, &ReverbPara);
  LateReverb(nullptr, nullptr, 4, &ReverbPara);
  LateReverb(buf.data(), buf.data(), 4, nullptr);
  // A zeroed record has null line pointers. The kernel is expected to turn it away before
  // following them and to leave the frame as it was.
  sRevbPara never_set_up{};
  LateReverb(buf.data(), buf.data(), 4, &never_set_up);
  EXPECT_EQ(buf, frame);
  EXPECT_EQ(std::memcmp(&ReverbPara, &before, sizeof before), 0);
}

// ---- Module ----

// The module restated: the halving, the network restatement, and a compressor
// block of its own run with out-gain 6 (the compressor has its own tests).
struct RefModule {
  // The network and the compressor keep their state from frame to frame, as in the module, so
  // frames have to be passed in the same order on both sides.
  RefNetwork net;
  CompMemStruct comp{};
  // Neither value is a valid setting, so the first call of set counts as a change and makes the
  // first frame set the network up.
  int mode = -1, rate = -1;
  bool pending = false;

  RefModule() { OndravaCompInit(&comp); }
  // Compares before storing. Repeating the current rate and mode raises nothing, and an earlier
  // request that is still waiting is not lost.
  void set(int new_rate, int new_mode) {
    if (new_rate != rate || new_mode != mode) pending = true;
    rate = new_rate;
    mode = new_mode;
  }
  std::vector<int16_t> frame(const std::vector<int16_t> &in, int len) {
    // Set-up waits for the next frame and comes before the bypass test, so a frame in mode 0 also
    // uses up the request and clears the lines.
    if (pending) {
      net.setup(mode, rate);
      pending = false;
    }
    std::vector<int16_t> out(in.begin(), in.begin() + len);
    if (mode == 0) return out;
    // The halving covers the whole frame, while the network takes len / 2 pairs. With an odd
    // length the last value is therefore halved and goes no further through the network.
    for (auto &v : out) v = static_cast<int16_t>(v >> 1);
    net.run(out.data(), len / 2);
    // Configured again for each frame that gets this far, because the samples sit in a new vector
    // every time. The gain state in comp carries over.
    OndravaCompConfigALL(&comp, out.data(), len, rate, 6);
    OndravaCompExe(&comp);
    return out;
  }
};

class ReverbModule : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(OndravaREVERBInit(), 0); }
  // Output buffer with a canary tail; the input is separate or the same.
  struct Buffers {
    std::vector<int16_t> in, out;
  };
};

TEST_F(ReverbModule, EveryModeAtEveryRateFollowsTheRestatement) {
  std::mt19937 rng(5150);
  RefModule ref;
  std::vector<std::pair<int, int>> combos;
  for (int fs = 0; fs < kRateCodes; ++fs)
    for (int mode = 0; mode < kModes; ++mode) combos.emplace_back(fs, mode);
  // Each combination comes up once and in mixed order, so every step to a new one is a real change
  // of rate, mode or both, including steps into and out of bypass and the silent modes.
  std::shuffle(combos.begin(), combos.end(), rng);
  const std::vector<int16_t> stream = loud_stream(400000, 77);
  size_t at = 0;
  int frames = 0;
  for (const auto &[fs, mode] : combos) {
    SCOPED_TRACE("rate " + std::to_string(fs) + " mode " + std::to_string(mode));
    for (int f = 0; f < 4; ++f) {
      // Lengths from 2 to 1100 values, some odd; the same mode and rate
      // configured again now and then, which must not restart the tail.
      const int len = 2 + static_cast<int>(rng() % 1099);
      const bool in_place = rng() % 2 == 0;
      if (at + static_cast<size_t>(len) > stream.size()) at = 0;
      std::vector<int16_t> in(stream.begin() + static_cast<std::ptrdiff_t>(at),
                              stream.begin() + static_cast<std::ptrdiff_t>(at) + len);
      at += static_cast<size_t>(len);
      // The eight extra values hold a pattern that must survive, which catches a write past the
      // frame length.
      std::vector<int16_t> out(static_cast<size_t>(len) + 8, 0x5A5A);
      // For an in-place frame the module reads and overwrites out, while in keeps the untouched
      // input for the restatement and for the bypass check.
      if (in_place) std::copy(in.begin(), in.end(), out.begin());
      int16_t *inp = in_place ? out.data() : in.data();
      // The first frame of a combination has to set rate and mode. Later ones may pass only the
      // buffers and the length, but must pass those, since both vectors are new in each turn.
      if (f == 0 || rng() % 3 == 0) {
        ASSERT_EQ(OndravaREVERBConfigAll(inp, out.data(), static_cast<int16_t>(fs),
                                         static_cast<int16_t>(len), static_cast<int16_t>(mode)),
                  0);
      } else {
        OndravaREVERBInOutConfig(inp, out.data());
        OndravaREVERBFrameLengthConfig(static_cast<int16_t>(len));
      }
      ref.set(fs, mode);
      // Taken before the frame runs, so the bypass branch can show that the compressor's gain and
      // envelope did not move.
      const sCompParameter comp_before = REVERB_Compstr.stCompParameter;
      const std::vector<int16_t> want = ref.frame(in, len);
      ASSERT_EQ(OndravaREVERB_Exe(), 0);
      ++frames;
      ASSERT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << "frame " << frames;
      ASSERT_TRUE(std::all_of(out.begin() + len, out.end(), [](int16_t v) { return v == 0x5A5A; }));
      EXPECT_EQ(reverb_init_flag, 0);
      if (mode == 0) {
        // Bypass: the input exactly, and the compressor left alone.
        EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
        EXPECT_EQ(REVERB_Compstr.stCompParameter.l_gain, comp_before.l_gain);
        EXPECT_EQ(REVERB_Compstr.stCompParameter.env, comp_before.env);
      } else if (len % 2 == 1) {
        // The last value of an odd frame is halved and left there.
        EXPECT_EQ(out[static_cast<size_t>(len) - 1], in.back() >> 1);
      }
    }
  }
}

TEST_F(ReverbModule, ModesFourToSixAreSilent) {
  std::vector<int16_t> in = loud_stream(2048, 6), out(2048);
  for (int mode = 4; mode < kModes; ++mode) {
    ASSERT_EQ(OndravaREVERBConfigAll(in.data(), out.data(), 2, 2048, static_cast<int16_t>(mode)),
              0);
    for (int f = 0; f < 3; ++f) {
      ASSERT_EQ(OndravaREVERB_Exe(), 0);
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; })) << mode;
    }
  }
}

TEST_F(ReverbModule, OnlyARealChangeRestartsTheTail) {
  std::vector<int16_t> in(2048, 0), out(2048);
  // Sums over the last frame only, because each call overwrites out. The sum is 64 bits wide, as a
  // few full-scale squares already exceed 32 bits.
  const auto tail_energy = [&] {
    int64_t e = 0;
    for (int16_t v : out) e += int64_t{v} * v;
    return e;
  };
  // A pulse, then frames of silence until its echoes are well under way.
  const auto pulse_and_tail = [&] {
    in[0] = in[1] = 20000;
    ASSERT_EQ(OndravaREVERB_Exe(), 0);
    // The input buffer is used again for the next frames, so the pulse has to be taken out or it
    // would sound once per frame. At 48000 Hz in mode 3 the first echo comes at pair 2624; the
    // fourth silent frame covers pairs 4096 to 5119, well past it.
    in[0] = in[1] = 0;
    for (int f = 0; f < 4; ++f) ASSERT_EQ(OndravaREVERB_Exe(), 0);
    ASSERT_GT(tail_energy(), 0);
  };
  ASSERT_EQ(OndravaREVERBConfigAll(in.data(), out.data(), 0, 2048, 3), 0);
  pulse_and_tail();
  // The same rate and mode again: no set-up, the tail goes on.
  ASSERT_EQ(OndravaREVERBConfigAll(in.data(), out.data(), 0, 2048, 3), 0);
  EXPECT_EQ(reverb_init_flag, 0);
  ASSERT_EQ(OndravaREVERB_Exe(), 0);
  EXPECT_GT(tail_energy(), 0);
  // A new frame length or buffer pair does not raise the flag either.
  std::vector<int16_t> in2(1024, 0), out2(1024);
  OndravaREVERBInOutConfig(in2.data(), out2.data());
  OndravaREVERBFrameLengthConfig(1024);
  EXPECT_EQ(reverb_init_flag, 0);
  OndravaREVERBInOutConfig(in.data(), out.data());
  OndravaREVERBFrameLengthConfig(2048);
  // Bypass and back: the room starts from silence.
  ASSERT_EQ(OndravaREVERBModeConfig(0), 0);
  EXPECT_EQ(reverb_init_flag, 1);
  // This bypass frame carries out the waiting set-up and so clears the lines. Returning to mode 3
  // is a second change, and with zero input any remaining energy could only come from the old
  // tail.
  ASSERT_EQ(OndravaREVERB_Exe(), 0);
  ASSERT_EQ(OndravaREVERBModeConfig(3), 0);
  ASSERT_EQ(OndravaREVERB_Exe(), 0);
  EXPECT_EQ(tail_energy(), 0);
  // A rate change restarts it too.
  pulse_and_tail();
  ASSERT_EQ(OndravaREVERBSamplingRateConfig(2), 0);
  EXPECT_EQ(reverb_init_flag, 1);
  ASSERT_EQ(OndravaREVERB_Exe(), 0);
  EXPECT_EQ(tail_energy(), 0);
}

TEST_F(ReverbModule, BypassWithNoValuesStillSetsTheNetworkUp) {
  std::vector<int16_t> in = loud_stream(8192, 1), out(8192, 0x5A5A);
  ASSERT_EQ(OndravaREVERBConfigAll(in.data(), out.data(), 0, 8192, 2), 0);
  ASSERT_EQ(OndravaREVERB_Exe(), 0);
  // Makes sure that the network holds something; otherwise the zero expected after the bypass
  // set-up would prove nothing.
  ASSERT_NE(ReverbPara.lpf_out[0], 0);
  std::fill(out.begin(), out.end(), int16_t{0x5A5A});
  // In bypass an empty or negative length is accepted and returns 0, unlike in the rooms, and the
  // waiting set-up is still carried out. The output pattern shows that no sample was written.
  for (int16_t len : {int16_t{0}, int16_t{-6}}) {
    ASSERT_EQ(OndravaREVERBConfigAll(in.data(), out.data(), 1, len, 0), 0);
    EXPECT_EQ(reverb_init_flag, 1);
    EXPECT_EQ(OndravaREVERB_Exe(), 0);
    EXPECT_EQ(reverb_init_flag, 0);
    EXPECT_EQ(ReverbPara.d, 8192);
    EXPECT_EQ(ReverbPara.r, 0);
    EXPECT_EQ(ReverbPara.revb[0].a, RT60_A[1][0][0]);
    EXPECT_EQ(ReverbPara.lpf_out[0], 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0x5A5A; }));
    // Moves the rate away from code 1 so that the next turn's configuration is again a real
    // change. Without it the second length would find rate and mode unchanged and the flag would
    // stay down.
    ASSERT_EQ(OndravaREVERBSamplingRateConfig(0), 0);
  }
}

TEST_F(ReverbModule, InitResetsTheSettingsAndTheCompressorOnly) {
  std::vector<int16_t> in = loud_stream(1024, 3), out(1024);
  ASSERT_EQ(OndravaREVERBConfigAll(in.data(), out.data(), 4, 1024, 1), 0);
  ASSERT_EQ(OndravaREVERB_Exe(), 0);
  const sRevbPara network = ReverbPara;
  // Changes the mode without running a frame, so a set-up is waiting when the init call comes. The
  // flag and the network are both expected to outlast that call.
  ASSERT_EQ(OndravaREVERBModeConfig(2), 0);
  ASSERT_EQ(OndravaREVERBInit(), 0);
  EXPECT_EQ(OndravaREVERBMem, &OndravaREVERBMemStr);
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBInBuf, nullptr);
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBOutBuf, nullptr);
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBFrameLength, -1);
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBSamplingRate, -1);
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBMode, -1);
  EXPECT_EQ(REVERB_CompMem, &REVERB_Compstr);
  EXPECT_EQ(REVERB_Compstr.CompInOutBuf, nullptr);
  EXPECT_EQ(REVERB_Compstr.CompOutGain, 6);
  EXPECT_EQ(REVERB_Compstr.stCompParameter.l_gain, 0);
  EXPECT_EQ(reverb_init_flag, 1) << "the pending set-up is kept";
  EXPECT_EQ(std::memcmp(&ReverbPara, &network, sizeof network), 0);
}

TEST_F(ReverbModule, OutOfRangeCodesAndModesAreRejected) {
  std::vector<int16_t> in(64), out(64);
  ASSERT_EQ(OndravaREVERBConfigAll(in.data(), out.data(), 3, 64, 2), 0);
  ASSERT_EQ(OndravaREVERB_Exe(), 0);
  const CompMemStruct comp = REVERB_Compstr;
  for (int16_t code : {int16_t{-1}, int16_t{6}, int16_t{7}, int16_t{-32768}, int16_t{32767}}) {
    EXPECT_EQ(OndravaREVERBSamplingRateConfig(code), -1) << code;
  }
  for (int16_t mode : {int16_t{-1}, int16_t{7}, int16_t{-32768}, int16_t{32767}}) {
    EXPECT_EQ(OndravaREVERBModeConfig(mode), -1) << mode;
  }
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBSamplingRate, 3);
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBMode, 2);
  // The frame above cleared the flag, so this shows that a rejected code or mode does not ask for
  // a set-up either.
  EXPECT_EQ(reverb_init_flag, 0);
  EXPECT_EQ(std::memcmp(&REVERB_Compstr, &comp, sizeof comp), 0);

  // All at once: the valid parts are applied, the rejected ones leave their
  // settings (and the compressor's rate) as they were.
  std::vector<int16_t> in2(32), out2(32);
  EXPECT_EQ(OndravaREVERBConfigAll(in2.data(), out2.data(), 9, 32, 1), -1);
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBInBuf, in2.data());
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBOutBuf, out2.data());
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBFrameLength, 32);
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBSamplingRate, 3);
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBMode, 1);
  // The compressor still receives the new buffer and length, but keeps rate code 3 because 9 was
  // refused. It works in place on the output, which is why its buffer is out2.
  EXPECT_EQ(REVERB_Compstr.CompSamplingrate, 3);
  EXPECT_EQ(REVERB_Compstr.CompInOutBuf, out2.data());
  EXPECT_EQ(REVERB_Compstr.CompFrameLength, 32);
  EXPECT_EQ(REVERB_Compstr.CompOutGain, 6);
  // The reverse case: the rate is valid and reaches the compressor, the mode is not and stays at
  // 1. The settings left behind are complete, so the frame that follows succeeds.
  EXPECT_EQ(OndravaREVERBConfigAll(in2.data(), out2.data(), 5, 32, 8), -1);
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBSamplingRate, 5);
  EXPECT_EQ(OndravaREVERBMemStr.OndravaREVERBMode, 1);
  EXPECT_EQ(REVERB_Compstr.CompSamplingrate, 5);
  EXPECT_EQ(OndravaREVERB_Exe(), 0);
}

TEST_F(ReverbModule, FramesThatCannotBeProcessedTouchNothing) {
  std::vector<int16_t> in = loud_stream(64, 8), out(64, 0x5A5A);
  const std::vector<int16_t> in_before = in, out_before = out;
  struct Case {
    const char *what;
    bool in_null, out_null;
    int16_t rate, len, mode;  // -1: never set
  };
  const Case cases[] = {
      {"null input", true, false, 0, 64, 1},
      {"null output", false, true, 0, 64, 1},
      {"null bypass", true, true, 0, 64, 0},
      {"mode never set", false, false, 0, 64, -1},
      {"rate never set", false, false, -1, 64, 2},
      {"bypass, rate never set", false, false, -1, 64, 0},
      {"one value", false, false, 0, 1, 3},
      {"no values", false, false, 0, 0, 1},
      {"negative length", false, false, 1, -8, 2},
      {"length never set", false, false, 0, -1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    OndravaREVERBInit();
    // Gives the network a known state directly, without touching the module's settings or its
    // flag, so there is a fixed state for the refused frame to leave alone.
    Set_Late_Channel(&ReverbPara, 2, 0);
    const sRevbPara network = ReverbPara;
    const std::vector<int16_t> pool(std::begin(Delay_Buffer), std::end(Delay_Buffer));
    OndravaREVERBInOutConfig(c.in_null ? nullptr : in.data(), c.out_null ? nullptr : out.data());
    if (c.rate >= 0) OndravaREVERBSamplingRateConfig(c.rate);
    // Tests for -1 itself, not for a negative value, because 0 and -8 are cases that have to reach
    // the setter. Rate and mode have no such cases, so for them any negative value means that the
    // setter is skipped.
    if (c.len != -1) OndravaREVERBFrameLengthConfig(c.len);
    if (c.mode >= 0) OndravaREVERBModeConfig(c.mode);
    // Taken after the setters, which may have raised the flag. A refused frame must leave a
    // waiting set-up waiting, for a later frame that can be processed.
    const int16_t flag = reverb_init_flag;
    const sCompParameter comp = REVERB_Compstr.stCompParameter;
    EXPECT_EQ(OndravaREVERB_Exe(), -1);
    EXPECT_EQ(in, in_before);
    EXPECT_EQ(out, out_before);
    EXPECT_EQ(std::memcmp(&ReverbPara, &network, sizeof network), 0);
    EXPECT_TRUE(std::equal(pool.begin(), pool.end(), Delay_Buffer));
    EXPECT_EQ(reverb_init_flag, flag);
    EXPECT_EQ(std::memcmp(&REVERB_Compstr.stCompParameter, &comp, sizeof comp), 0);
  }
}

// ---- What the rooms sound like ----

// Runs the module on one room and returns its response, left and right, to a
// short full-scale pulse: 2 ms wide, so that below 200 Hz it is an impulse
// with enough energy to stand above the tail's rounding floor. The
// compressor's gain settles on silence first.
struct Response {
  // One entry per pair, so an index is a time in sample periods counted from the start of the
  // pulse.
  std::vector<double> left, right;
  int pulse_pairs;
};
Response room_response(int fs, int mode, double seconds) {
  const int len = 1024;
  std::vector<int16_t> in(len, 0), out(len);
  OndravaREVERBInit();
  OndravaREVERBConfigAll(in.data(), out.data(), static_cast<int16_t>(fs), len,
                         static_cast<int16_t>(mode));
  // Forty frames of 512 pairs are 20480 pairs of silence, about 0.43 s at 48000 Hz and 1.28 s at
  // 16000 Hz.
  for (int f = 0; f < 40; ++f) OndravaREVERB_Exe();
  Response r;
  // A five-hundredth of a second, rounded down: 96 pairs at 48000 Hz and 44 at 22050 Hz. It fits
  // into the first frame of 512 pairs, the only one that carries the pulse.
  r.pulse_pairs = kRateHz[fs] / 500;
  // Whole frames only, so the response can be up to one frame short of the time asked for: 4 s at
  // 48000 Hz is exactly 375 frames, while 0.2 s gives 18 frames or 9216 pairs.
  const int frames = static_cast<int>(seconds * kRateHz[fs]) / (len / 2);
  for (int f = 0; f < frames; ++f) {
    std::fill(in.begin(), in.end(), int16_t{0});
    if (f == 0) std::fill(in.begin(), in.begin() + 2 * r.pulse_pairs, int16_t{16384});
    OndravaREVERB_Exe();
    for (int i = 0; i < len; i += 2) {
      r.left.push_back(out[static_cast<size_t>(i)]);
      r.right.push_back(out[static_cast<size_t>(i) + 1]);
    }
  }
  return r;
}

// Second-order Butterworth low-pass.
struct LowPass {
  double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
  // The coefficients are already divided by 1 + al, so the recursion needs no further scaling. At
  // 0 Hz the gain is 2 * (1 - c) / (2 - 2 * c) = 1. The cutoff fc has to lie below half of fs.
  LowPass(double fc, double fs) {
    const double w = 2 * M_PI * fc / fs, c = std::cos(w), al = std::sin(w) / std::sqrt(2.0);
    b0 = b2 = (1 - c) / 2 / (1 + al);
    b1 = (1 - c) / (1 + al);
    a1 = -2 * c / (1 + al);
    a2 = (1 - al) / (1 + al);
  }
  // Filters one sample and keeps two state values. z1 has to be updated first, since it needs the
  // z2 of the previous sample.
  double operator()(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// Decay time of the response below 200 Hz: the energy of both channels in
// 20 ms blocks, in dB, fitted with a line from 3 dB to 25 dB below its peak.
// The tail settles into a small constant offset from the rounding in the
// loop; it is measured at the end and taken off first.
double low_decay_time(const Response &r, int rate) {
  std::vector<double> energy(r.left.size(), 0.0);
  for (const auto *ch : {&r.left, &r.right}) {
    std::vector<double> x = *ch;
    std::fill(x.begin(), x.begin() + r.pulse_pairs, 0.0);  // the dry pulse
    double offset = 0;
    // Averages the second half of the response. In the 4 s used here that starts at 2 s, where a
    // tail of 1.3 s has dropped by about 90 dB and only the offset remains. A much shorter
    // response would count part of the tail as offset.
    for (size_t i = x.size() / 2; i < x.size(); ++i) offset += x[i];
    offset /= static_cast<double>(x.size() - x.size() / 2);
    // Two filters in a row give a steeper cut, 6 dB down at 200 Hz. They are made anew for each
    // channel so that the left tail does not run on into the right one.
    LowPass f1(200, rate), f2(200, rate);
    for (size_t i = 0; i < x.size(); ++i) {
      const double y = f2(f1(x[i] - offset));
      energy[i] += y * y;
    }
  }
  const size_t block = static_cast<size_t>(rate / 50);
  std::vector<double> db;
  for (size_t s = 0; s + block <= energy.size(); s += block) {
    double e = 0;
    for (size_t i = s; i < s + block; ++i) e += energy[i];
    // The small constant keeps the logarithm finite for a block of pure silence.
    db.push_back(10 * std::log10(e / static_cast<double>(block) + 1e-12));
  }
  const size_t peak = static_cast<size_t>(std::max_element(db.begin(), db.end()) - db.begin());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int n = 0;
  // Starts at the loudest block and stops at the first one more than 25 dB below it, so later
  // ripples cannot re-enter the fit. Blocks within 3 dB of the peak are skipped, which leaves out
  // the build-up around it.
  for (size_t i = peak; i < db.size() && db[i] >= db[peak] - 25; ++i) {
    if (db[i] > db[peak] - 3) continue;
    const double t = static_cast<double>(i) * 0.02;
    sx += t;
    sy += db[i];
    sxx += t * t;
    sxy += t * db[i];
    ++n;
  }
  // The least-squares slope in dB per second. It needs at least two blocks, as the denominator is
  // 0 with one; a room of 0.6 s falls by 22 dB in 0.22 s, which gives about eleven. A slope of
  // -100 then yields -60 / -100 = 0.6 s.
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  return -60.0 / slope;
}

TEST(ReverbRooms, DecayTimesAtLowFrequencies) {
  // About 0.6, 0.9 and 1.3 s (0.7, 1.0 and 1.3 s at 44100 Hz) by the loop
  // gains alone. Near 0 Hz the all-pass sections delay the signal by more than
  // their line length, so the network rings a little longer than that.
  const double stated[2][3] = {{0.6, 0.9, 1.3}, {0.7, 1.0, 1.3}};
  for (int fs = 0; fs < kRateCodes; ++fs) {
    for (int mode = 1; mode <= 3; ++mode) {
      const double t60 = low_decay_time(room_response(fs, mode, 4.0), kRateHz[fs]);
      const double want = stated[fs == 1][mode - 1];
      std::printf("  %5d Hz room %d: %.2f s (stated %.1f s)\n", kRateHz[fs], mode, t60, want);
      // The margins are uneven because the ringing is expected to exceed the loop-gain figure: a
      // stated 0.6 s may measure between 0.54 and 0.75 s.
      EXPECT_GT(t60, 0.9 * want) << "rate " << fs << " room " << mode;
      EXPECT_LT(t60, 1.25 * want) << "rate " << fs << " room " << mode;
    }
  }
}

TEST(ReverbRooms, FirstEchoArrivesThroughChannelZeroWithOppositeSigns) {
  for (int fs = 0; fs < kRateCodes; ++fs) {
    for (int mode = 1; mode <= 3; ++mode) {
      SCOPED_TRACE("rate " + std::to_string(fs) + " room " + std::to_string(mode));
      const Response r = room_response(fs, mode, 0.2);
      const size_t first = static_cast<size_t>(r.pulse_pairs + 1);
      // The pulse starts at pair 0 and channel 0 is heard DL + 1 pairs later, at pair 1190 for
      // 48000 Hz in mode 1. The other two channels must still be silent then, or the signs would
      // no longer be those of channel 0 alone.
      const size_t echo = static_cast<size_t>(DL[fs][mode][0] + 1);
      for (size_t i = first; i < echo; ++i) {
        ASSERT_EQ(r.left[i], 0) << i;
        ASSERT_EQ(r.right[i], 0) << i;
      }
      ASSERT_NE(r.left[echo], 0);
      // Compares two truth values, so a negative left side with a right side of 0 would pass as
      // well. The check on the right side that follows rules that out.
      EXPECT_EQ(r.left[echo] > 0, r.right[echo] < 0);
      EXPECT_NE(r.right[echo], 0);
    }
  }
}

// ---- Digest ----

TEST(ReverbDigest, MatchesCommittedValue) {
  // Every room and silent mode, rate changes, bypass and back, the same
  // settings again, odd and changing frame lengths, separate and shared buffers.
  struct Step {
    int16_t rate, mode, len;
    bool in_place;
  };
  // The order is part of the test, since lines and compressor state carry over from step to step.
  // A repeated rate and mode continues the tail and a changed one restarts it, so inserting or
  // moving a step alters the outputs that follow.
  const Step steps[] = {
      {0, 1, 2048, false}, {0, 1, 2048, false}, {0, 1, 1000, true},  {0, 2, 2048, false},
      {1, 2, 1764, false}, {1, 2, 1764, true},  {1, 0, 1764, false}, {1, 3, 1764, false},
      {2, 3, 1281, false}, {2, 3, 1024, true},  {3, 1, 960, false},  {3, 4, 960, false},
      {4, 5, 882, true},   {4, 6, 882, false},  {4, 3, 882, false},  {5, 1, 640, false},
      {5, 0, 640, true},   {5, 1, 640, false},  {5, 2, 641, false},  {0, 3, 4096, false},
      {0, 3, 4096, true},  {1, 1, 2, false},    {1, 1, 3, false},    {2, 2, 2048, false},
  };
  const std::vector<int16_t> stream = ondrava_test::synthetic_stream(60000, 11);
  ondrava_test::Digest digest;
  // Puts the settings back to -1 and resets the compressor, so the first step is a real change
  // that sets the network up. The digest then does not depend on which tests ran earlier.
  OndravaREVERBInit();
  size_t at = 0;
  for (const Step &s : steps) {
    if (at + static_cast<size_t>(s.len) > stream.size()) at = 0;
    std::vector<int16_t> in(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(at) + s.len);
    at += static_cast<size_t>(s.len);
    std::vector<int16_t> out(static_cast<size_t>(s.len));
    // For a shared buffer the input is copied into out, and the same pointer is then passed as
    // input and output.
    if (s.in_place) out = in;
    ASSERT_EQ(OndravaREVERBConfigAll(s.in_place ? out.data() : in.data(), out.data(), s.rate, s.len,
                                     s.mode),
              0);
    ASSERT_EQ(OndravaREVERB_Exe(), 0);
    digest.add(out);
  }
  // Depends on the stream's seed and length, on the step list and on every output value, so a
  // change to any of them calls for a new constant. On a mismatch the actual value is printed in
  // hexadecimal.
  EXPECT_EQ(digest.value(), 0x71e16e2ecd9bd36aull) << std::hex << digest.value();
}

}  // namespace
