// Effect box: record layouts; the modulated-delay, tremolo and wah-wah kernels
// against plain restatements written here in 64-bit arithmetic; the documented
// output levels; frames whole and in pieces; the refused calls; and the sweeps,
// gains and resonances measured at the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "eq8_arm9e.h"
#include "flange.h"
#include "fxbox_arm9e.h"
#include "reference.h"
#include "stream.h"
#include "tremolo.h"
#include "vibrato.h"
#include "whawha.h"
#include "whawha_state.h"

// Record layouts as a C host sees them.
constexpr size_t kPtr = sizeof(void *);
// offsetof is defined only for standard-layout types, so this has to hold before the offset checks
// below mean anything. Being trivially copyable is what lets a later test fill whole records with
// memset and compare the fields afterwards.
static_assert(std::is_standard_layout_v<sFlangeParameter> &&
              std::is_trivially_copyable_v<sFlangeParameter>);
static_assert(std::is_standard_layout_v<sVibratoParameter> &&
              std::is_trivially_copyable_v<sVibratoParameter>);
static_assert(offsetof(sFlangeParameter, delay) == 0);
static_assert(offsetof(sFlangeParameter, width) == 2);
static_assert(offsetof(sFlangeParameter, delayLineLength) == 4);
// Three 16-bit fields, then the first pointer at its alignment.
static_assert(offsetof(sFlangeParameter, delayLine) == 8);
static_assert(offsetof(sFlangeParameter, samplingrate) == 8 + kPtr);
static_assert(offsetof(sFlangeParameter, modRate) == 12 + kPtr);
// With 8-byte pointers modRate sits at 20 and the record ends at 24; with 4-byte pointers it sits
// at 16 and the record ends at 20. Either way nothing follows modRate.
static_assert(sizeof(sFlangeParameter) == (kPtr == 8 ? 24 : 20));
static_assert(offsetof(sVibratoParameter, delay) == 0);
static_assert(offsetof(sVibratoParameter, width) == 2);
static_assert(offsetof(sVibratoParameter, delayLineLength) == 4);
static_assert(offsetof(sVibratoParameter, delayLine_L) == 8);
static_assert(offsetof(sVibratoParameter, delayLine_R) == 8 + kPtr);
static_assert(offsetof(sVibratoParameter, delayLine) == 8 + 2 * kPtr);
static_assert(offsetof(sVibratoParameter, samplingrate) == 8 + 3 * kPtr);
static_assert(offsetof(sVibratoParameter, modFreq) == 12 + 3 * kPtr);
static_assert(sizeof(sVibratoParameter) == (kPtr == 8 ? 40 : 28));
static_assert(sizeof(sWhawhaParameter) == 2 && offsetof(sWhawhaParameter, SamplingRate) == 0);
// The wah-wah history is the equaliser's history type, not a lookalike. At 12 bytes, two 16-bit
// pairs and a 32-bit error leave no padding, which the memcmp of histories further down depends
// on.
static_assert(std::is_same_v<sIIR_3tab_Buffer_fixed, sEqBuffer_fixed>);
static_assert(offsetof(sIIR_3tab_Buffer_fixed, x) == 0);
static_assert(offsetof(sIIR_3tab_Buffer_fixed, y_hi) == 4);
static_assert(offsetof(sIIR_3tab_Buffer_fixed, roundErr) == 8);
static_assert(sizeof(sIIR_3tab_Buffer_fixed) == 12);
// Sizes are in 16-bit values, two to a pair. The flanger's 512 pairs fill its 1024 values; the
// other array is sized for the chorus's 2048 pairs, and the vibrato uses only the first 532 values
// of it.
static_assert(sizeof frange_DlyBuf / sizeof frange_DlyBuf[0] == 1024);
static_assert(sizeof vib_DlyBuf / sizeof vib_DlyBuf[0] == 4096);
// The tests take the addresses of these globals through int32_t and int16_t pointers, so their
// exact types matter as well as their values.
static_assert(std::is_same_v<decltype(flange_mod_L), int32_t> &&
              std::is_same_v<decltype(lin_slop_L), int32_t> &&
              std::is_same_v<decltype(tf_L), int32_t> &&
              std::is_same_v<decltype(deline_point_fla_L), int16_t>);
static_assert(std::is_same_v<decltype(vibrato_mod_L), int32_t> &&
              std::is_same_v<decltype(vibrato_slop_L), int32_t> &&
              std::is_same_v<decltype(tn_L), int32_t> &&
              std::is_same_v<decltype(deline_point_L), int16_t>);

namespace {

namespace fxb = ondrava::fxbox;

// ---- Plain arithmetic for the restatements ----
using ondrava_test::low16;
using ondrava_test::sat32;
using ondrava_test::wrap32;
// The % operator takes the sign of the dividend, so a plain remainder would give a negative index
// when a read position falls before pair 0. Adding n folds it back: mod(-1, 266) is 265, the last
// pair of the vibrato's line.
int64_t mod(int64_t a, int64_t n) { return ((a % n) + n) % n; }

// ---- The modulated delay restated ----
enum Fx { kFlanger, kChorus, kVibrato };
const char *const kFxName[] = {"flanger", "chorus", "vibrato"};

// Everything in which the three effects differ. period counts the pairs between two reversals of
// the LFO, so a full up-and-down takes twice that. base and depth are in 65536ths of a pair: the
// delay is base + depth * m for the LFO value m, halved where halve is set. delay and width are
// only what init writes into the record; the arithmetic does not use them.
struct DelayConstants {
  int64_t period, shift, base, depth;
  bool halve;
  int64_t length, tap;  // tap 0: none
  int64_t mod0, slop0;
  int16_t delay, width;
};
// For every 16-bit LFO value the read stays inside the line. The vibrato's shortest delay is 89 *
// 65536 - 176 * 32768 = 65536, one pair; its longest, just under 177, still leaves room in 266
// pairs for the older neighbour. The chorus stays between 1712 and 1818 of its 2048 pairs. A
// change to base, depth or length must keep this true.
const DelayConstants kDelay[3] = {
    {131072, 2, 89 * 65536, 176, true, 512, 88, -131068, 2, 88, 88},
    {52429, 2, 1765 * 65536, 106, false, 2048, 1764, -131072, 5, 1764, 53},
    {2048, 0, 89 * 65536, 176, false, 266, 0, -16368, 16, 88, 88},
};

// State is held in 64 bits and cut to the kernels' widths explicitly with wrap32, sat32 and low16,
// so that each place where the kernels wrap or saturate is spelled out instead of left to the
// integer types.
struct RefDelay {
  Fx fx;
  DelayConstants c;
  int64_t acc, st, cnt, w;
  std::vector<int64_t> line;  // 2 values a pair

  // The constructor gives the state that init is expected to leave: start values from the table, a
  // counter of 1 and a cleared line. Tests that start elsewhere overwrite the members before
  // calling run.
  explicit RefDelay(Fx f) : fx(f), c(kDelay[f]) {
    acc = c.mod0;
    st = c.slop0;
    cnt = 1;
    w = 0;
    line.assign(2 * static_cast<size_t>(c.length), 0);
  }
  int64_t at(int64_t pair, int ch) const { return line[static_cast<size_t>(2 * pair + ch)]; }

  void run(const int16_t *in, int16_t *out, int pairs) {
    for (int k = 0; k < pairs; ++k) {
      // The test is for equality, so a counter already past the period keeps counting until it
      // wraps. Because it starts at 1, the first climb is one step short: the vibrato goes from
      // -16368 to 16384 in 2047 steps, turns on pair 2047, and from then on moves 2048 steps each
      // way.
      if (cnt == c.period) {
        cnt = 0;
        st = wrap32(-st);
      }
      cnt = wrap32(cnt + 1);
      acc = wrap32(acc + st);
      const int64_t m = low16(acc >> c.shift);
      // First flanger pair: the accumulator becomes -131066, shifted right by 2 it is -32767, and
      // 89 * 65536 - 176 * 32767 = 65712. Halved to 32856, that is a delay of 0 whole pairs and a
      // fraction of 16428, about half a pair.
      int64_t r = wrap32(c.base + c.depth * m);
      if (c.halve) r >>= 1;
      // The 16-bit fraction loses its lowest bit so that it lies in 0..32767. The two
      // interpolation weights below then add up to 32767, not 32768, which is why a constant 10000
      // comes back from the line as 9999.
      const int64_t d = r >> 16, frac = (r - d * 65536) >> 1;
      // Both inputs are read before anything is written to out, so a shared buffer works. They go
      // into the line before the reads, since a delay of 0 whole pairs has to find the current
      // pair there.
      const int64_t x[2] = {in[2 * k], in[2 * k + 1]};
      line[static_cast<size_t>(2 * w)] = x[0];
      line[static_cast<size_t>(2 * w + 1)] = x[1];
      const int64_t newer = mod(w - d, c.length), older = mod(newer - 1, c.length);
      const int64_t tap = mod(w - c.tap, c.length);
      w = (w + 1) % c.length;
      for (int ch = 0; ch < 2; ++ch) {
        // A longer delay means an earlier pair, so the fraction weighs the older neighbour. With
        // frac 0 the newer pair takes the full 32767.
        const int64_t v = sat32(2 * (at(older, ch) * frac + at(newer, ch) * (32767 - frac))) >> 16;
        int64_t y = v;
        // The inner sum cannot leave 32 bits, as 2 * 32768 * 22937 is below 2^31; it is the
        // doubling that saturates. The same holds for the chorus, whose three weights add up to
        // 49151.
        if (fx == kFlanger) y = sat32(2 * wrap32(v * 22937 + at(tap, ch) * 22937)) >> 16;
        if (fx == kChorus) {
          y = sat32(2 * wrap32(v * 9830 + x[ch] * 22937 + at(tap, ch) * 16384)) >> 16;
        }
        out[2 * k + ch] = static_cast<int16_t>(y);
      }
    }
  }
};

// The library's kernel with the test's own state and line.
struct KernelState {
  int32_t acc, st, cnt;
  int16_t w;
  std::vector<int16_t> line;
};

// The three kernels share one signature, which lets a single pointer stand for any of them. State
// goes in by address and comes back updated, so consecutive calls with the same KernelState
// continue one stream.
void run_kernel(Fx fx, const int16_t *in, int16_t *out, int pairs, KernelState &s) {
  auto *const kernel = fx == kFlanger  ? lin_flange_asm
                       : fx == kChorus ? lin_chorus_asm
                                       : lin_vibrato_asm;
  kernel(in, out, pairs, &s.acc, &s.st, &s.cnt, &s.w, s.line.data());
}

// The library through its exported init and exe functions.
struct Lib {
  sFlangeParameter fl{};
  sVibratoParameter vb{};
  void init(Fx fx) {
    const int rc = fx == kFlanger  ? init_flange_para(&fl)
                   : fx == kChorus ? init_chorus_para(&vb)
                                   : init_vibrato_para(&vb);
    EXPECT_EQ(rc, 0);
  }
  int exe(Fx fx, const int16_t *in, int16_t *out, int pairs) {
    // The exported functions take a 16-bit length. Callers must keep each piece at 32767 pairs or
    // fewer, or the count changes here; longer runs are fed in pieces.
    const auto n = static_cast<int16_t>(pairs);
    if (fx == kFlanger) return exe_lin_flange(in, out, n, &fl);
    if (fx == kChorus) return exe_chorus(in, out, n, &vb);
    return exe_lin_vibrato(in, out, n, &vb);
  }
};

// Test input: the synthetic stream with full-scale stretches, which drive the
// mixes into saturation.
std::vector<int16_t> loud_stream(size_t values, uint32_t seed) {
  std::vector<int16_t> v = ondrava_test::synthetic_stream(values, seed);
  for (size_t i = 0; i + 1 < values; i += 2) {
    if ((i / 2) % 5000 < 1500) {
      const int16_t s = ((i / 2) / 300 % 2) ? int16_t{32767} : int16_t{-32768};
      v[i] = s;
      // On every seventh pair the right channel is opposite to the left, so a kernel that mixed up
      // its channels would show. The opposite is -1 - s because -(-32768) does not fit in 16 bits;
      // this form maps -32768 to 32767 and back.
      v[i + 1] = static_cast<int16_t>((i / 2) % 7 == 0 ? -1 - s : s);
    }
  }
  return v;
}

// ---- Modulated delay: kernel ----

TEST(ModulatedDelay, EachEffectFollowsTheRestatementOverTwoLfoCycles) {
  // Two whole LFO cycles (the flanger's is 262144 pairs), in random pieces, in
  // place half of the time; the state stored back matches after every piece.
  std::mt19937 rng(15);
  for (Fx fx : {kFlanger, kChorus, kVibrato}) {
    SCOPED_TRACE(kFxName[fx]);
    Lib lib;
    lib.init(fx);
    RefDelay ref(fx);
    // period is the distance between reversals, so 2 * period is one full up-and-down of the LFO.
    // The extra 3000 pairs carry the run past the second reversal, where the slope is back to its
    // first sign.
    const size_t pairs = 2 * static_cast<size_t>(kDelay[fx].period) + 3000;
    const std::vector<int16_t> input = loud_stream(2 * pairs, 3 + fx);
    std::vector<int16_t> got(input.size()), want(input.size());
    // The restatement runs in one call and the library in pieces, so any state lost or repeated at
    // a piece boundary shows up as a difference in the output.
    ref.run(input.data(), want.data(), static_cast<int>(pairs));
    for (size_t k = 0; k < pairs;) {
      const int n = std::min(1 + static_cast<int>(rng() % 3000), static_cast<int>(pairs - k));
      const int16_t *src = input.data() + 2 * k;
      int16_t *dst = got.data() + 2 * k;
      // For an in-place piece the input is first copied to the output position and then read from
      // there. input itself is never overwritten, since it feeds the later pieces.
      if (rng() % 2) {
        std::copy(src, src + 2 * n, dst);
        src = dst;
      }
      ASSERT_EQ(lib.exe(fx, src, dst, n), 0);
      k += static_cast<size_t>(n);
    }
    ASSERT_EQ(got, want);
    // The flanger has globals of its own, while the chorus and the vibrato use the same four. They
    // are compared once, after the last piece.
    const int32_t *acc = fx == kFlanger ? &flange_mod_L : &vibrato_mod_L;
    const int32_t *st = fx == kFlanger ? &lin_slop_L : &vibrato_slop_L;
    const int32_t *cnt = fx == kFlanger ? &tf_L : &tn_L;
    const int16_t *w = fx == kFlanger ? &deline_point_fla_L : &deline_point_L;
    EXPECT_EQ(*acc, ref.acc);
    EXPECT_EQ(*st, ref.st);
    EXPECT_EQ(*cnt, ref.cnt);
    EXPECT_EQ(*w, ref.w);
  }
}

TEST(ModulatedDelay, AnyStateAndLineFollowTheRestatement) {
  // Random LFO states over the whole 32-bit range (steps that wrap, counters
  // past the reversal, every 16-bit LFO value), any line contents.
  std::mt19937 rng(1515);
  for (int trial = 0; trial < 120; ++trial) {
    const Fx fx = static_cast<Fx>(trial % 3);
    SCOPED_TRACE(std::string(kFxName[fx]) + " trial " + std::to_string(trial));
    const DelayConstants &c = kDelay[fx];
    RefDelay ref(fx);
    KernelState s;
    s.acc = static_cast<int32_t>(rng());
    // INT32_MIN is its own negative in 32 bits, so a reversal has to leave it as it is. The other
    // trials shift a random word by 0 to 31 bits, which spreads the step sizes over all
    // magnitudes. As 4 and 5 share no factor with the 3 effects, each effect meets every kind of
    // start state.
    s.st = trial % 4 == 0 ? INT32_MIN : static_cast<int32_t>(rng() >> (rng() % 32));
    // Most trials stay in 0..period; the upper end is included because a counter equal to the
    // period must turn the LFO on the very first pair.
    s.cnt = trial % 5 == 0 ? static_cast<int32_t>(rng())
                           : static_cast<int32_t>(rng() % static_cast<uint32_t>(c.period + 1));
    s.w = static_cast<int16_t>(rng() % static_cast<uint32_t>(c.length));
    s.line.resize(2 * static_cast<size_t>(c.length));
    for (size_t i = 0; i < s.line.size(); ++i) {
      s.line[i] = static_cast<int16_t>(rng());
      ref.line[i] = s.line[i];
    }
    ref.acc = s.acc;
    ref.st = s.st;
    ref.cnt = s.cnt;
    ref.w = s.w;
    const std::vector<int16_t> in = loud_stream(2 * 700, static_cast<uint32_t>(trial));
    std::vector<int16_t> got(in.size()), want(in.size());
    // Two calls of 300 and 400 pairs, 600 being the offset in values, are set against one run of
    // 700. The state and the line in s are what join them.
    run_kernel(fx, in.data(), got.data(), 300, s);
    run_kernel(fx, in.data() + 600, got.data() + 600, 400, s);
    ref.run(in.data(), want.data(), 700);
    ASSERT_EQ(got, want);
    ASSERT_EQ(s.acc, ref.acc);
    ASSERT_EQ(s.st, ref.st);
    ASSERT_EQ(s.cnt, ref.cnt);
    ASSERT_EQ(s.w, ref.w);
    // The output alone could miss a wrong write to a part of the line that is not read back within
    // 700 pairs, so the whole line is compared too.
    ASSERT_TRUE(std::equal(s.line.begin(), s.line.end(), ref.line.begin()));
  }
}

TEST(ModulatedDelay, WritePositionOutsideTheLineStartsAtPairZero) {
  // Chorus to vibrato without the vibrato's init leaves a position past the
  // vibrato's 266 pairs: the vibrato starts its line over at pair 0.
  for (int16_t w : {int16_t{266}, int16_t{2047}, int16_t{-1}, int16_t{-32768}, int16_t{32767}}) {
    // Apart from w this is the vibrato's start state, so a fresh RefDelay, whose w is 0, is the
    // right expectation. After 400 pairs both positions must be 400 - 266 = 134. 266 is the first
    // position outside the line.
    KernelState s{-16368, 16, 1, w, std::vector<int16_t>(2 * 266, 0)};
    RefDelay ref(kVibrato);
    const std::vector<int16_t> in = loud_stream(2 * 400, 2);
    std::vector<int16_t> got(in.size()), want(in.size());
    run_kernel(kVibrato, in.data(), got.data(), 400, s);
    ref.run(in.data(), want.data(), 400);
    EXPECT_EQ(got, want) << w;
    EXPECT_EQ(s.w, ref.w);
  }
}

TEST(ModulatedDelay, KernelsLeaveEverythingAloneWithNothingToDo) {
  for (Fx fx : {kFlanger, kChorus, kVibrato}) {
    // The line is given the chorus's 2048 pairs, the longest of the three, and filled with 77, so
    // that a stray write by whichever kernel is running can be seen.
    KernelState s{123, 4, 5, 6, std::vector<int16_t>(2 * 2048, 77)};
    std::vector<int16_t> in(64, 1000), out(64, 0x5A5A);
    // The low 16 bits of -65536 are 0, so it asks for nothing whether a kernel looks at the full
    // count or only at its low half.
    for (int n : {0, -1, -65536}) run_kernel(fx, in.data(), out.data(), n, s);
    auto *const kernel = fx == kFlanger  ? lin_flange_asm
                         : fx == kChorus ? lin_chorus_asm
                                         : lin_vibrato_asm;
    // One pointer is null in each of these calls while the rest are valid and the length is
    // positive, so each argument has to be checked on its own.
    kernel(nullptr, out.data(), 4, &s.acc, &s.st, &s.cnt, &s.w, s.line.data());
    kernel(in.data(), nullptr, 4, &s.acc, &s.st, &s.cnt, &s.w, s.line.data());
    kernel(in.data(), out.data(), 4, nullptr, &s.st, &s.cnt, &s.w, s.line.data());
    kernel(in.data(), out.data(), 4, &s.acc, nullptr, &s.cnt, &s.w, s.line.data());
    kernel(in.data(), out.data(), 4, &s.acc, &s.st, nullptr, &s.w, s.line.data());
    kernel(in.data(), out.data(), 4, &s.acc, &s.st, &s.cnt, nullptr, s.line.data());
    kernel(in.data(), out.data(), 4, &s.acc, &s.st, &s.cnt, &s.w, nullptr);
    EXPECT_EQ(out, std::vector<int16_t>(64, 0x5A5A)) << kFxName[fx];
    EXPECT_EQ(s.acc, 123);
    EXPECT_EQ(s.st, 4);
    EXPECT_EQ(s.cnt, 5);
    EXPECT_EQ(s.w, 6);
    EXPECT_EQ(s.line, std::vector<int16_t>(2 * 2048, 77));
  }
}

// ---- Modulated delay: the effects ----

TEST(ModulatedDelay, InitFillsTheRecordClearsTheLineAndStartsTheLfo) {
  for (Fx fx : {kFlanger, kChorus, kVibrato}) {
    SCOPED_TRACE(kFxName[fx]);
    int16_t *const line = fx == kFlanger ? frange_DlyBuf : vib_DlyBuf;
    const size_t size = fx == kFlanger ? 1024 : 4096;
    // Marks the line so that clearing is visible and so is its extent. Only the vibrato leaves a
    // tail, from value 532 on; for the flanger and the chorus the second range below is empty.
    std::fill(line, line + size, int16_t{0x5A5A});
    Lib lib;
    // A recognisable byte pattern goes into the records before init. The fields that init does not
    // own must still hold it, which is checked against the copy in before; the pointers in it are
    // only compared, never followed.
    std::memset(&lib.fl, 0x7B, sizeof lib.fl);
    std::memset(&lib.vb, 0x7B, sizeof lib.vb);
    const Lib before = lib;
    lib.init(fx);
    const DelayConstants &c = kDelay[fx];
    const size_t used = 2 * static_cast<size_t>(c.length);
    EXPECT_TRUE(std::all_of(line, line + used, [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(line + used, line + size, [](int16_t v) { return v == 0x5A5A; }));
    if (fx == kFlanger) {
      EXPECT_EQ(lib.fl.delay, c.delay);
      EXPECT_EQ(lib.fl.width, c.width);
      EXPECT_EQ(lib.fl.delayLineLength, c.length);
      EXPECT_EQ(lib.fl.delayLine, frange_DlyBuf);
      EXPECT_EQ(lib.fl.samplingrate, before.fl.samplingrate);
      EXPECT_EQ(lib.fl.modRate, before.fl.modRate);
      EXPECT_EQ(flange_mod_L, c.mod0);
      EXPECT_EQ(lin_slop_L, c.slop0);
      EXPECT_EQ(tf_L, 1);
      EXPECT_EQ(deline_point_fla_L, 0);
    } else {
      EXPECT_EQ(lib.vb.delay, c.delay);
      EXPECT_EQ(lib.vb.width, c.width);
      EXPECT_EQ(lib.vb.delayLineLength, c.length);
      EXPECT_EQ(lib.vb.delayLine, vib_DlyBuf);
      EXPECT_EQ(lib.vb.delayLine_L, before.vb.delayLine_L);
      EXPECT_EQ(lib.vb.delayLine_R, before.vb.delayLine_R);
      EXPECT_EQ(lib.vb.samplingrate, before.vb.samplingrate);
      EXPECT_EQ(lib.vb.modFreq, before.vb.modFreq);
      EXPECT_EQ(vibrato_mod_L, c.mod0);
      EXPECT_EQ(vibrato_slop_L, c.slop0);
      EXPECT_EQ(tn_L, 1);
      EXPECT_EQ(deline_point_L, 0);
    }
  }
}

TEST(ModulatedDelay, VibratoImpulseArrivesAtPairs47And48) {
  Lib lib;
  lib.init(kVibrato);
  std::vector<int16_t> in(200, 0), out(200, 0x5A5A);
  in[0] = 16384;
  ASSERT_EQ(lib.exe(kVibrato, in.data(), out.data(), 100), 0);
  for (int k = 0; k < 100; ++k) {
    // On pair 47 the LFO is at -15600, so the delay is 47 pairs and a fraction of 3456: the
    // impulse is the newer neighbour with weight 29311, and 2 * 16384 * 29311 >> 16 = 14655. On
    // pair 48 it is the older one with weight 4864, which gives 2432.
    const int16_t want = k == 47 ? 14655 : k == 48 ? 2432 : 0;
    EXPECT_EQ(out[2 * static_cast<size_t>(k)], want) << k;
    EXPECT_EQ(out[2 * static_cast<size_t>(k) + 1], 0) << k;
  }
}

TEST(ModulatedDelay, ConstantInputLevelsAsTheTapsFill) {
  Lib lib;
  // Each run starts with init, so the line is empty and the steps in the level show when each tap
  // reaches the first pair. Both channels must agree; only the left one is returned.
  const auto run = [&](Fx fx, int16_t level, int pairs) {
    lib.init(fx);
    std::vector<int16_t> in(2 * static_cast<size_t>(pairs), level), out(in.size());
    EXPECT_EQ(lib.exe(fx, in.data(), out.data(), pairs), 0);
    for (size_t k = 0; k < out.size(); k += 2) EXPECT_EQ(out[k], out[k + 1]) << k / 2;
    std::vector<int16_t> left(static_cast<size_t>(pairs));
    for (size_t k = 0; k < left.size(); ++k) left[k] = out[2 * k];
    return left;
  };
  // Flanger: the swept tap alone (at first half of it, the older pair still
  // cleared), then the fixed tap 88 pairs back joins at the same 0.7.
  std::vector<int16_t> f = run(kFlanger, 10000, 3000);
  // The first pair has a fraction of 16428, so the current pair counts with 16339 and gives 4986,
  // the older neighbour being 0. Then 2 * 4986 * 22937 >> 16 = 3490. From the next pair on both
  // neighbours are 10000 and the tap gives 9999, hence 6999.
  EXPECT_EQ(f[0], 3490);
  for (int k = 1; k <= 87; ++k) EXPECT_EQ(f[static_cast<size_t>(k)], 6999) << k;
  for (int k = 88; k < 3000; ++k) ASSERT_EQ(f[static_cast<size_t>(k)], 13998) << k;

  // Chorus: the dry part, then the swept tap (starting just over 1712 pairs
  // back and lengthening) after one transition pair, then the fixed tap.
  std::vector<int16_t> c = run(kChorus, 10000, 4000);
  // The sweep lengthens by 106 * 5 / 4 / 65536, about 0.002 pairs per pair. By the time 1712 pairs
  // have passed the delay is near 1715.5, so the tap reaches pair 0 a little after 1712, and the
  // bounds leave room for that.
  const auto first_rise = static_cast<size_t>(
      std::find_if(c.begin(), c.end(), [](int16_t v) { return v != 6999; }) - c.begin());
  EXPECT_GE(first_rise, 1712u);
  EXPECT_LE(first_rise, 1720u);
  EXPECT_GT(c[first_rise], 6999);
  EXPECT_LT(c[first_rise], 9999);
  for (size_t k = first_rise + 1; k < 1764; ++k) ASSERT_EQ(c[k], 9999) << k;
  for (size_t k = 1764; k < 4000; ++k) ASSERT_EQ(c[k], 14999) << k;
  EXPECT_EQ(c[1799], 14999);
  // Loud inputs saturate once all three parts sound.
  for (int16_t level : {int16_t{32767}, int16_t{-32768}, int16_t{23000}, int16_t{-23000}}) {
    // The three weights add up to 49151 / 32768, about 1.5, so a constant level saturates from
    // roughly 21850 upward. 23000 is just beyond that and the full-scale levels are far beyond.
    std::vector<int16_t> loud = run(kChorus, level, 2500);
    for (size_t k = 1764; k < 2500; ++k) {
      ASSERT_EQ(loud[k], level > 0 ? 32767 : -32768) << level << " " << k;
    }
  }
}

TEST(ModulatedDelay, OnePairFramesEqualThousandPairFrames) {
  const size_t pairs = 6000;
  const std::vector<int16_t> input = loud_stream(2 * pairs, 21);
  for (Fx fx : {kFlanger, kChorus, kVibrato}) {
    Lib lib;
    std::vector<int16_t> ones(input.size()), thousands = input;
    lib.init(fx);
    for (size_t k = 0; k < pairs; ++k) {
      // With one pair to a call, the LFO, the counter and the write position have to survive 6000
      // calls. The second pass also runs in place, so the two passes differ in buffer use as well
      // as in frame length.
      ASSERT_EQ(lib.exe(fx, &input[2 * k], &ones[2 * k], 1), 0);
    }
    lib.init(fx);
    for (size_t k = 0; k < pairs; k += 1000) {  // in place
      ASSERT_EQ(lib.exe(fx, &thousands[2 * k], &thousands[2 * k], 1000), 0);
    }
    EXPECT_EQ(ones, thousands) << kFxName[fx];
  }
}

TEST(ModulatedDelay, VibratoAndChorusShareTheirStateAndEachInitRestartsIt) {
  // With its init, each effect sounds the same after the other as from fresh.
  const std::vector<int16_t> a = loud_stream(2 * 3000, 5), b = loud_stream(2 * 3000, 6);
  Lib lib;
  for (Fx fx : {kChorus, kVibrato}) {
    const Fx other = fx == kChorus ? kVibrato : kChorus;
    std::vector<int16_t> fresh(b.size()), after(b.size()), scratch(a.size());
    lib.init(fx);
    ASSERT_EQ(lib.exe(fx, b.data(), fresh.data(), 3000), 0);
    // The other effect leaves a different LFO, position and line in the shared globals, so the
    // second init has something real to undo.
    lib.init(other);
    ASSERT_EQ(lib.exe(other, a.data(), scratch.data(), 3000), 0);
    lib.init(fx);
    ASSERT_EQ(lib.exe(fx, b.data(), after.data(), 3000), 0);
    EXPECT_EQ(fresh, after) << kFxName[fx];
  }
  // Without it, the chorus runs on from the vibrato's LFO and position.
  lib.init(kVibrato);
  std::vector<int16_t> out(a.size());
  ASSERT_EQ(lib.exe(kVibrato, a.data(), out.data(), 1000), 0);
  RefDelay ref(kChorus);
  // The chorus takes over the vibrato's values as they stand: steps of 16 in place of 5, and
  // position 1000 - 3 * 266 = 202. The whole line is copied because the vibrato's init cleared
  // only its first 266 pairs; the rest still holds samples from the chorus run in the loop above,
  // and the chorus's taps read there.
  ref.acc = vibrato_mod_L;
  ref.st = vibrato_slop_L;
  ref.cnt = tn_L;
  ref.w = deline_point_L;
  for (size_t i = 0; i < ref.line.size(); ++i) ref.line[i] = vib_DlyBuf[i];
  std::vector<int16_t> want(b.size());
  ref.run(b.data(), want.data(), 3000);
  ASSERT_EQ(lib.exe(kChorus, b.data(), out.data(), 3000), 0);
  EXPECT_EQ(out, want);
}

TEST(ModulatedDelay, RefusedCallsTouchNothing) {
  std::vector<int16_t> in = loud_stream(64, 1), out(64, 0x5A5A);
  int16_t host_line[4096] = {};
  struct Case {
    const char *what;
    bool null_in, null_out, null_record, unfilled, foreign_line;
    int pairs;
  };
  const Case cases[] = {
      {"no pairs", false, false, false, false, false, 0},
      {"negative length", false, false, false, false, false, -1},
      {"most negative length", false, false, false, false, false, -32768},
      {"null input", true, false, false, false, false, 8},
      {"null output", false, true, false, false, false, 8},
      {"null record", false, false, true, false, false, 8},
      {"record never filled", false, false, false, true, false, 8},
      {"another line", false, false, false, false, true, 8},
  };
  for (Fx fx : {kFlanger, kChorus, kVibrato}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(kFxName[fx]) + ": " + c.what);
      Lib lib;
      lib.init(fx);
      // Moves the globals away from their start values first. Without this, a refused call that
      // wrongly restarted the effect could look like one that changed nothing.
      ASSERT_EQ(lib.exe(fx, in.data(), out.data(), 20), 0);  // a little state and history
      std::fill(out.begin(), out.end(), int16_t{0x5A5A});
      const std::vector<int16_t> flange_line(frange_DlyBuf, frange_DlyBuf + 1024);
      const std::vector<int16_t> vib_line(vib_DlyBuf, vib_DlyBuf + 4096);
      const int32_t state[] = {flange_mod_L,  lin_slop_L,     tf_L, deline_point_fla_L,
                               vibrato_mod_L, vibrato_slop_L, tn_L, deline_point_L};
      // Each bad record breaks one condition: an all-zero one has a null line pointer, and the
      // foreign one is correct except that its pointer names an array of the right size that is
      // not the module's own.
      if (c.unfilled) lib = Lib{};
      if (c.foreign_line) lib.fl.delayLine = lib.vb.delayLine = host_line;
      const auto n = static_cast<int16_t>(c.pairs);
      const int16_t *src = c.null_in ? nullptr : in.data();
      int16_t *dst = c.null_out ? nullptr : out.data();
      int rc = 0;
      if (fx == kFlanger) rc = exe_lin_flange(src, dst, n, c.null_record ? nullptr : &lib.fl);
      if (fx == kChorus) rc = exe_chorus(src, dst, n, c.null_record ? nullptr : &lib.vb);
      if (fx == kVibrato) rc = exe_lin_vibrato(src, dst, n, c.null_record ? nullptr : &lib.vb);
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(out, std::vector<int16_t>(64, 0x5A5A));
      EXPECT_TRUE(std::equal(flange_line.begin(), flange_line.end(), frange_DlyBuf));
      EXPECT_TRUE(std::equal(vib_line.begin(), vib_line.end(), vib_DlyBuf));
      const int32_t after[] = {flange_mod_L,  lin_slop_L,     tf_L, deline_point_fla_L,
                               vibrato_mod_L, vibrato_slop_L, tn_L, deline_point_L};
      EXPECT_TRUE(std::equal(std::begin(state), std::end(state), after));
      EXPECT_TRUE(std::all_of(std::begin(host_line), std::end(host_line),
                              [](int16_t v) { return v == 0; }));
    }
  }
  // An init with no record changes nothing either.
  std::fill(frange_DlyBuf, frange_DlyBuf + 1024, int16_t{9});
  std::fill(vib_DlyBuf, vib_DlyBuf + 4096, int16_t{9});
  flange_mod_L = vibrato_mod_L = 1234;
  EXPECT_EQ(init_flange_para(nullptr), -1);
  EXPECT_EQ(init_vibrato_para(nullptr), -1);
  EXPECT_EQ(init_chorus_para(nullptr), -1);
  EXPECT_EQ(flange_mod_L, 1234);
  EXPECT_EQ(vibrato_mod_L, 1234);
  EXPECT_TRUE(std::all_of(frange_DlyBuf, frange_DlyBuf + 1024, [](int16_t v) { return v == 9; }));
  EXPECT_TRUE(std::all_of(vib_DlyBuf, vib_DlyBuf + 4096, [](int16_t v) { return v == 9; }));
}

// ---- Modulated delay: what the sweeps sound like ----

struct Sweep {
  double min_delay = 1e9, max_delay = -1e9;
  double min_heard = 0, max_heard = 0;   // pairs at which the extremes were heard
  double dry = 0, fixed = 0, swept = 0;  // levels, as fractions of the impulse
};

// gap and the window [lo, hi] belong together: arrivals of neighbouring impulses must stay outside
// the window. For the vibrato, with impulses every 128 pairs and delays of 45 to 133, the previous
// impulse is last heard at about 6 and the next first at about 173, both outside 40..140.
struct SweepProbe {
  Fx fx;
  int gap;        // pairs between impulses
  long lo, hi;    // the swept tap's arrivals lie between lo and hi pairs after an impulse
  long level_at;  // an impulse whose swept arrival is clear of its dry and fixed parts
};

// Over one LFO period, feeds a left-channel impulse every `gap` pairs and
// measures, for each, the swept tap's delay as the centroid of its arrival in
// [lo, hi] (the dry part and the fixed tap taken out at their own levels,
// measured at `level_at`), and the levels of the three parts. The shortest
// delay is looked for in the first quarter of the period, the longest in the
// middle half.
Sweep measure_sweep(const SweepProbe &p, long period) {
  constexpr double kA = 16384;
  // Here period is the full up-and-down, twice the one in kDelay. The extra hi + 1 pairs let the
  // last impulse's window be read without running off the output.
  const long tap = kDelay[p.fx].tap, pairs = period + p.hi + 1;
  std::vector<int16_t> in(2 * static_cast<size_t>(pairs), 0), out(in.size());
  for (long t = 0; t < period; t += p.gap)
    in[2 * static_cast<size_t>(t)] = static_cast<int16_t>(kA);
  Lib lib;
  lib.init(p.fx);
  for (long k = 0; k < pairs; k += 8192) {
    const int n = static_cast<int>(std::min<long>(8192, pairs - k));
    const size_t at = 2 * static_cast<size_t>(k);
    EXPECT_EQ(lib.exe(p.fx, &in[at], &out[at], n), 0);
  }
  const auto y = [&](long t) { return out[2 * static_cast<size_t>(t)] / kA; };
  Sweep s;
  // At level_at the swept tap is elsewhere, so the output at 0 and at the fixed tap holds those
  // parts alone. The flanger uses impulse 256, when its sweep is near 22 pairs, well away from
  // both 0 and 88.
  s.dry = y(p.level_at);
  s.fixed = tap ? y(p.level_at + tap) : 0;
  for (long t0 = 0; t0 < period; t0 += p.gap) {
    double sum = 0, moment = 0;
    for (long t = t0 + p.lo; t <= t0 + p.hi; ++t) {
      double v = y(t);
      if (t == t0) v -= s.dry;
      if (tap && t == t0 + tap) v -= s.fixed;
      sum += v;
      moment += v * static_cast<double>(t - t0);
    }
    // Interpolation spreads an arrival over neighbouring pairs, and their centroid gives back the
    // fractional delay. The vibrato's first impulse arrives as 14655 at 47 and 2432 at 48: a delay
    // of 47.14 and a sum of 1.043.
    const double delay = moment / sum;
    if (t0 == p.level_at) s.swept = sum;
    if (t0 < period / 4 && delay < s.min_delay) {
      s.min_delay = delay;
      s.min_heard = static_cast<double>(t0) + delay;
    }
    if (t0 >= period / 4 && t0 < 3 * period / 4 && delay > s.max_delay) {
      s.max_delay = delay;
      s.max_heard = static_cast<double>(t0) + delay;
    }
  }
  return s;
}

TEST(ModulatedDelayHeard, DelaysSweepOverTheirRangesWithTheirPeriods) {
  struct Case {
    SweepProbe probe;
    double min_delay, max_delay, tolerance, period, dry, fixed, swept;
  };
  // The tolerances follow from how far a sweep moves between two impulses, since an extreme may
  // fall in between: about 0.09 pairs for the flanger, 3.8 for the chorus and 5.5 for the vibrato,
  // whose error is at most about half of that.
  const Case cases[] = {
      // Flanger: 0.5 to 88.5 pairs in 262144 (5.94 s at 44100 Hz), 0.7 of
      // each tap, no dry signal.
      {{kFlanger, 128, 0, 95, 128 * 256}, 0.5, 88.5, 0.1, 262144, 0.0, 0.7, 0.7},
      // Chorus: 1712 to 1818 pairs in 104858 (2.38 s), 0.7 dry, 0.3 swept,
      // 0.5 fixed at 1764.
      {{kChorus, 1900, 1700, 1830, 0}, 1712, 1818, 4.5, 104858, 0.7, 0.5, 0.3},
      // Vibrato: 45 to 133 pairs in 4096 (92.9 ms), the swept tap alone; an
      // impulse early in the cycle comes out stretched by the delay's growth
      // of 0.043 pairs per pair, and so 1 / (1 - 0.043) as loud in all.
      {{kVibrato, 128, 40, 140, 0}, 45, 133, 3.0, 4096, 0.0, 0.0, 1 / (1 - 0.043)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(kFxName[c.probe.fx]);
    const Sweep s = measure_sweep(c.probe, static_cast<long>(c.period));
    EXPECT_NEAR(s.min_delay, c.min_delay, c.tolerance);
    EXPECT_NEAR(s.max_delay, c.max_delay, c.tolerance);
    // The shortest and the longest delay lie half a cycle apart, so twice the distance between
    // them has to give the period.
    EXPECT_NEAR(2.0 * (s.max_heard - s.min_heard), c.period, 0.03 * c.period);
    EXPECT_NEAR(s.dry, c.dry, 0.002);
    EXPECT_NEAR(s.fixed, c.fixed, 0.002);
    EXPECT_NEAR(s.swept, c.swept, 0.003);
  }
  EXPECT_NEAR(262144 / 44100.0, 5.94, 0.005);
  EXPECT_NEAR(104858 / 44100.0, 2.38, 0.005);
  EXPECT_NEAR(4096 / 44.1, 92.9, 0.05);
}

// ---- Tremolo ----

struct RefTremolo {
  int64_t mod = 34406, slop = -10, n = 0;
  void run(const int16_t *in, int16_t *out, int pairs) {
    for (int k = 0; k < 2 * pairs; k += 2) {
      if (n == 2235) {
        n = 0;
        slop = wrap32(-slop);
      }
      n = low16(n + 1);
      mod = wrap32(mod + slop);
      const int64_t g = low16(mod >> 1);
      for (int ch = 0; ch < 2; ++ch) {
        // Two saturating doublings and the shift by 16 divide the product by 16384. As the gain
        // passes 1 near the top of the swing, the outer saturation is needed for loud samples.
        out[k + ch] = static_cast<int16_t>(sat32(2 * sat32(2 * in[k + ch] * g)) >> 16);
      }
    }
  }
};

TEST(Tremolo, FollowsTheRestatementInAnyPiecesAndInPlace) {
  std::mt19937 rng(2235);
  const size_t pairs = 20000;
  const std::vector<int16_t> input = loud_stream(2 * pairs, 8);
  std::vector<int16_t> got = input, want(input.size());
  ASSERT_EQ(init_tremolo(), 0);
  for (size_t k = 0; k < pairs;) {
    const int n = std::min(1 + static_cast<int>(rng() % 1500), static_cast<int>(pairs - k));
    ASSERT_EQ(exe_lin_tremolo(&got[2 * k], &got[2 * k], static_cast<int16_t>(n)), 0);
    k += static_cast<size_t>(n);
  }
  RefTremolo ref;
  ref.run(input.data(), want.data(), static_cast<int>(pairs));
  EXPECT_EQ(got, want);
  // And from any state, through the kernel.
  for (int trial = 0; trial < 40; ++trial) {
    RefTremolo r;
    int32_t mod = static_cast<int32_t>(rng()), slop = static_cast<int32_t>(rng() >> (rng() % 32));
    // Two trials in three start the counter in 0..2235, which guarantees a turn within the 3000
    // pairs; the others take any 16-bit value, including ones that must wrap before they can reach
    // 2235.
    auto n = static_cast<int16_t>(trial % 3 ? rng() % 2236 : rng());
    if (trial == 0) slop = INT32_MIN;
    r.mod = mod;
    r.slop = slop;
    r.n = n;
    std::vector<int16_t> a(2 * 3000), b(a.size());
    lin_tremolo_asm(input.data(), a.data(), 1000, &mod, &slop, &n);
    lin_tremolo_asm(input.data() + 2000, a.data() + 2000, 2000, &mod, &slop, &n);
    r.run(input.data(), b.data(), 3000);
    ASSERT_EQ(a, b) << trial;
    ASSERT_EQ(mod, r.mod);
    ASSERT_EQ(slop, r.slop);
    ASSERT_EQ(n, r.n);
  }
}

TEST(Tremolo, LevelsAroundTheFirstTurn) {
  ASSERT_EQ(init_tremolo(), 0);
  std::vector<int16_t> in(2 * 9000, 16384), out(in.size());
  ASSERT_EQ(exe_lin_tremolo(in.data(), out.data(), 9000), 0);
  const auto left = [&](size_t k) { return out[2 * k]; };
  EXPECT_EQ(left(0), 17198);
  EXPECT_EQ(left(1), 17193);
  EXPECT_EQ(left(2234), 6028);
  EXPECT_EQ(left(2235), 6033);
  for (size_t k = 0; k < 9000; ++k) ASSERT_EQ(out[2 * k], out[2 * k + 1]) << k;
  for (size_t k = 1; k <= 2234; ++k) ASSERT_LT(left(k), left(k - 1)) << k;
  for (size_t k = 2235; k < 4469; ++k) ASSERT_GT(left(k), left(k - 1)) << k;
  // The gain swings between 0.368 and 1.050 with a period of 4470 pairs
  // (9.87 Hz at 44100 Hz).
  const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
  EXPECT_NEAR(*lo / 16384.0, 0.368, 0.0005);
  EXPECT_NEAR(*hi / 16384.0, 1.050, 0.0005);
  std::vector<size_t> peaks;
  for (size_t k = 1; k + 1 < 9000; ++k) {
    // Two neighbouring pairs can share a gain after the halving, so the right-hand comparison
    // allows equality and a flat top counts once.
    if (left(k) > left(k - 1) && left(k) >= left(k + 1)) peaks.push_back(k);
  }
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peaks[1] - peaks[0], 4470u);
  EXPECT_NEAR(44100.0 / 4470, 9.87, 0.005);
  // Full scale at the top of the swing saturates rather than wraps.
  ASSERT_EQ(init_tremolo(), 0);
  int16_t loud[4] = {32767, -32768, 32767, -32768};
  ASSERT_EQ(exe_lin_tremolo(loud, loud, 2), 0);
  EXPECT_EQ(loud[0], 32767);
  EXPECT_EQ(loud[1], -32768);
}

TEST(Tremolo, RefusedCallsTouchNothing) {
  ASSERT_EQ(init_tremolo(), 0);
  std::vector<int16_t> in(64, 1000), out(64, 0x5A5A);
  EXPECT_EQ(exe_lin_tremolo(in.data(), out.data(), 0), -1);
  EXPECT_EQ(exe_lin_tremolo(in.data(), out.data(), -5), -1);
  EXPECT_EQ(exe_lin_tremolo(nullptr, out.data(), 8), -1);
  EXPECT_EQ(exe_lin_tremolo(in.data(), nullptr, 8), -1);
  EXPECT_EQ(out, std::vector<int16_t>(64, 0x5A5A));
  // The LFO did not move: the next pair is still the first.
  ASSERT_EQ(exe_lin_tremolo(std::vector<int16_t>(2, 16384).data(), out.data(), 1), 0);
  EXPECT_EQ(out[0], 17198);
  int32_t mod = 5, slop = 6;
  int16_t n = 7;
  lin_tremolo_asm(in.data(), out.data(), 0, &mod, &slop, &n);
  lin_tremolo_asm(in.data(), out.data(), 4, nullptr, &slop, &n);
  lin_tremolo_asm(in.data(), out.data(), 4, &mod, nullptr, &n);
  lin_tremolo_asm(in.data(), out.data(), 4, &mod, &slop, nullptr);
  EXPECT_EQ(mod, 5);
  EXPECT_EQ(slop, 6);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(out[2], 0x5A5A);
}

// ---- Wah-wah ----

struct WahTables {
  int16_t g, pole;
  std::vector<int16_t> sweep;
};
const WahTables kWah44100 = {
    340, -15702, {31761, 31371, 31017, 30929, 31168, 31572, 31902, 32052, 32083, 32076, 32004}};
const WahTables kWah32000 = {464, -15455, {31227, 30210, 29648, 30210, 31227, 31758, 31832, 31758}};
const WahTables kWah24000 = {611, -15160, {30469, 28184, 28184, 30469, 31492, 31492}};
const WahTables kWah22050 = {
    663, -15057, {30174, 27320, 27895, 30720, 31426, 31119, 28709, 26977, 29402, 31300, 31404}};

// A two-pole filter with history for each channel. c multiplies, in this order, the input, the
// last two inputs, and the last two outputs; the middle input coefficient is 0 and the third is
// the negative of the first. c[3] is replaced on every run, as one run stands for one frame of the
// sweep.
struct RefWah {
  int64_t c[5];
  int64_t x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {}, e[2] = {};
  explicit RefWah(const WahTables &t) : c{t.g, 0, -t.g, 0, t.pole} {}
  void run(const int16_t *in, int16_t *out, int pairs, int64_t a1) {
    c[3] = a1;
    for (int ch = 0; ch < 2; ++ch) {
      for (int k = 0; k < pairs; ++k) {
        const int64_t x = in[2 * k + ch];
        const int64_t a =
            wrap32(x * c[0] + x1[ch] * c[1] + x2[ch] * c[2] + y1[ch] * c[3] + y2[ch] * c[4]);
        // Four times the sum, shifted by 16, divides by 16384. The 16 bits cut off in taking y are
        // kept in e and added to the next sample, so the truncation error is fed back instead of
        // lost; e therefore stays in 0..65535.
        const int64_t t = sat32(e[ch] + sat32(2 * sat32(2 * a)));
        const int64_t y = t >> 16;
        e[ch] = t - y * 65536;
        // Three doublings and the shift divide by 8192, giving 2 * y + 0.7 * x. For an impulse of
        // 10000 with g 340, the sum is 3400000, y is 207 and e is 34048; then (207 * 16384 + 10000
        // * 5734) * 8 >> 16 = 7413, the first value the impulse test expects.
        int64_t u = wrap32(y * 16384 + x * 5734);
        for (int i = 0; i < 3; ++i) u = sat32(2 * u);
        out[2 * k + ch] = static_cast<int16_t>(u >> 16);
        x2[ch] = x1[ch];
        x1[ch] = x;
        y2[ch] = y1[ch];
        y1[ch] = y;
      }
    }
  }
};

TEST(WahWah, TablesHoldTheirValues) {
  const struct {
    const int16_t *cons, *vari;
    size_t n;
    const WahTables &want;
  } rows[] = {{bpf_coeff_44100_cons, bpf_coeff_44100_vari, 11, kWah44100},
              {bpf_coeff_32000_cons, bpf_coeff_32000_vari, 8, kWah32000},
              {bpf_coeff_24000_cons, bpf_coeff_24000_vari, 6, kWah24000},
              {bpf_coeff_22050_cons, bpf_coeff_22050_vari, 11, kWah22050},
              {bpf_coeff_16000_cons, bpf_coeff_16000_vari, 11, kWah22050}};
  for (const auto &r : rows) {
    EXPECT_EQ(r.cons[0], r.want.g);
    EXPECT_EQ(r.cons[1], r.want.pole);
    ASSERT_EQ(r.n, r.want.sweep.size());
    for (size_t i = 0; i < r.n; ++i) EXPECT_EQ(r.vari[i], r.want.sweep[i]) << r.want.g << " " << i;
  }
  const int16_t v48[12] = {31564, 31273, 31151, 31273, 31563, 31865,
                           32057, 32127, 32138, 32127, 32057, 0};
  EXPECT_EQ(bpf_coeff_48000_cons[0], 313);
  EXPECT_EQ(bpf_coeff_48000_cons[1], -15756);
  EXPECT_TRUE(std::equal(std::begin(v48), std::end(v48), bpf_coeff_48000_vari));
  // The entry at index 1 to 5 is the sweep length for that rate code, 11 values for code 1 down to
  // 6 for code 3. Entry 0 counts all 12 values of the 48000 table, its closing 0 included.
  const int16_t lengths[6] = {12, 11, 8, 6, 11, 11};
  EXPECT_TRUE(std::equal(std::begin(lengths), std::end(lengths), coeffn_array));
}

TEST(WahWah, ImpulseGivesTheFirstEightSamples) {
  const sWhawhaParameter p{1};
  ASSERT_EQ(init_whawha_para(&p), 0);
  std::vector<int16_t> in(2 * 64, 0), out(in.size(), 0x5A5A);
  in[0] = 10000;
  ASSERT_EQ(exe_whawha(in.data(), out.data(), 64, &p), 0);
  const int16_t want[8] = {7413, 802, 744, 674, 592, 502, 406, 306};
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(out[2 * k], want[k]) << k;
  for (size_t k = 0; k < 64; ++k) EXPECT_EQ(out[2 * k + 1], 0) << k;
  // Silence from cleared state stays silence.
  ASSERT_EQ(init_whawha_para(&p), 0);
  std::vector<int16_t> zeros(2 * 500, 0), z(zeros.size(), 0x5A5A);
  for (int f = 0; f < 3; ++f) {
    // The record is null here and the call must still succeed: exe runs on the state that init
    // chose and needs no record.
    ASSERT_EQ(exe_whawha(zeros.data(), z.data(), 500, nullptr), 0);
    EXPECT_EQ(z, zeros);
  }
}

TEST(WahWah, EachCodeSweepsItsTableOneValuePerFrameInOrder) {
  // Against the restatement with the expected table: the twelfth frame at
  // 44100 Hz uses the first value again, and so on for every rate. Codes
  // outside 1..5 take the 44100 Hz tables.
  std::mt19937 rng(11);
  const struct {
    int16_t code;
    const WahTables &t;
  } cases[] = {{1, kWah44100},      {0, kWah44100},    {2, kWah32000}, {3, kWah24000},
               {4, kWah22050},      {5, kWah22050},    {6, kWah44100}, {-1, kWah44100},
               {-32768, kWah44100}, {32767, kWah44100}};
  const std::vector<int16_t> stream = loud_stream(2 * 40000, 4);
  for (const auto &c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    const sWhawhaParameter p{c.code};
    ASSERT_EQ(init_whawha_para(&p), 0);
    RefWah ref(c.t);
    size_t at = 0;
    const size_t n = c.t.sweep.size();
    // 2 * n + 1 frames go through the table twice and begin a third time, so a sweep that wrapped
    // one frame early or late would be caught both times.
    for (size_t f = 0; f < 2 * n + 1; ++f) {
      const int pairs = 1 + static_cast<int>(rng() % 700);
      std::vector<int16_t> got(stream.begin() + static_cast<std::ptrdiff_t>(2 * at),
                               stream.begin() + static_cast<std::ptrdiff_t>(2 * at) + 2 * pairs);
      std::vector<int16_t> want(got.size());
      // The restatement has to run first, because the library call after it works in place and
      // overwrites the input held in got.
      ref.run(got.data(), want.data(), pairs, c.t.sweep[f % n]);
      ASSERT_EQ(exe_whawha(got.data(), got.data(), static_cast<int16_t>(pairs), &p), 0);
      ASSERT_EQ(got, want) << "frame " << f;
      at += static_cast<size_t>(pairs);
    }
  }
}

TEST(WahWah, OnePairFramesEqualOneFrameAtAFixedSweepValue) {
  // With a sweep of one value the frames are one stream: the band-pass kernel
  // carries its history and error exactly from call to call.
  const std::vector<int16_t> input = loud_stream(2 * 3000, 12);
  std::vector<int16_t> whole(input.size()), ones(input.size());
  sIIR_3tab_Buffer_fixed h1[2] = {}, h2[2] = {};
  // These are the 22050 table's values in the kernel's order: the three input coefficients, then
  // the two for past outputs. The kernel steps over interleaved pairs, so each channel is a
  // separate call that starts one value further on and has a history of its own.
  const int16_t c[5] = {663, 0, -663, 27320, -15057};
  iir_whawha(input.data(), &h1[0], c, 3000, whole.data());
  iir_whawha(input.data() + 1, &h1[1], c, 3000, whole.data() + 1);
  for (size_t k = 0; k < 3000; ++k) {
    iir_whawha(&input[2 * k], &h2[0], c, 1, &ones[2 * k]);
    iir_whawha(&input[2 * k + 1], &h2[1], c, 1, &ones[2 * k + 1]);
  }
  EXPECT_EQ(whole, ones);
  EXPECT_EQ(std::memcmp(h1, h2, sizeof h1), 0);
}

TEST(WahWah, KernelFollowsTheRestatementForAnyCoefficientsAndHistory) {
  std::mt19937 rng(99);
  for (int trial = 0; trial < 60; ++trial) {
    WahTables t{static_cast<int16_t>(rng()), static_cast<int16_t>(rng()), {}};
    RefWah ref(t);
    int16_t c[5];
    // Overwrites the values taken from t with five unrelated ones, so the zero and the mirrored
    // sign of the real tables cannot hide a wrong coefficient order.
    for (int i = 0; i < 5; ++i) ref.c[i] = c[i] = static_cast<int16_t>(rng());
    sIIR_3tab_Buffer_fixed h[2];
    for (int ch = 0; ch < 2; ++ch) {
      ref.x1[ch] = h[ch].x[0] = static_cast<int16_t>(rng());
      ref.x2[ch] = h[ch].x[1] = static_cast<int16_t>(rng());
      ref.y1[ch] = h[ch].y_hi[0] = static_cast<int16_t>(rng());
      ref.y2[ch] = h[ch].y_hi[1] = static_cast<int16_t>(rng());
      // The carried error is the low half of a 32-bit value, so only 0..65535 can occur.
      ref.e[ch] = h[ch].roundErr = static_cast<int32_t>(rng() % 65536);
    }
    const std::vector<int16_t> in = loud_stream(2 * 500, static_cast<uint32_t>(trial));
    std::vector<int16_t> got(in.size()), want(in.size());
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_EQ(iir_whawha(in.data() + ch, &h[ch], c, 500, got.data() + ch), 0);
    }
    ref.run(in.data(), want.data(), 500, ref.c[3]);
    ASSERT_EQ(got, want) << trial;
    for (int ch = 0; ch < 2; ++ch) {
      ASSERT_EQ(h[ch].x[0], ref.x1[ch]);
      ASSERT_EQ(h[ch].x[1], ref.x2[ch]);
      ASSERT_EQ(h[ch].y_hi[0], ref.y1[ch]);
      ASSERT_EQ(h[ch].y_hi[1], ref.y2[ch]);
      ASSERT_EQ(h[ch].roundErr, ref.e[ch]);
    }
  }
}

TEST(WahWah, RefusedCallsTouchNothing) {
  const sWhawhaParameter p{2};
  ASSERT_EQ(init_whawha_para(&p), 0);
  std::vector<int16_t> in = loud_stream(200, 3), out(200, 0x5A5A);
  ASSERT_EQ(exe_whawha(in.data(), out.data(), 100, &p), 0);  // some history and sweep
  std::fill(out.begin(), out.end(), int16_t{0x5A5A});
  const auto snapshot = [] {
    // The state is copied as raw bytes into one vector so that a single comparison covers it: the
    // histories, the coefficients, and in the last 4 bytes the two 16-bit counters for the sweep
    // position and length.
    std::vector<uint8_t> s(sizeof fxb::stIIR_buf + sizeof fxb::bandPassFilter + 4);
    std::memcpy(s.data(), fxb::stIIR_buf, sizeof fxb::stIIR_buf);
    std::memcpy(s.data() + sizeof fxb::stIIR_buf, fxb::bandPassFilter, sizeof fxb::bandPassFilter);
    std::memcpy(s.data() + s.size() - 4, &fxb::coeffn, 2);
    std::memcpy(s.data() + s.size() - 2, &fxb::coeffMaxN, 2);
    return s;
  };
  const auto before = snapshot();
  EXPECT_EQ(exe_whawha(in.data(), out.data(), 0, &p), -1);
  EXPECT_EQ(exe_whawha(in.data(), out.data(), -3, &p), -1);
  EXPECT_EQ(exe_whawha(nullptr, out.data(), 8, &p), -1);
  EXPECT_EQ(exe_whawha(in.data(), nullptr, 8, &p), -1);
  EXPECT_EQ(init_whawha_para(nullptr), -1);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(out, std::vector<int16_t>(200, 0x5A5A));
  // The kernel with nothing to do.
  sIIR_3tab_Buffer_fixed h{{1, 2}, {3, 4}, 5};
  const int16_t c[5] = {1, 2, 3, 4, 5};
  // Unlike exe_whawha, which answers -1, the kernel returns 0 when there is nothing to do, so the
  // unchanged history and output are what show that it did nothing.
  EXPECT_EQ(iir_whawha(in.data(), &h, c, 0, out.data()), 0);
  EXPECT_EQ(iir_whawha(in.data(), &h, c, -1, out.data()), 0);
  EXPECT_EQ(iir_whawha(nullptr, &h, c, 4, out.data()), 0);
  EXPECT_EQ(iir_whawha(in.data(), nullptr, c, 4, out.data()), 0);
  EXPECT_EQ(iir_whawha(in.data(), &h, nullptr, 4, out.data()), 0);
  EXPECT_EQ(iir_whawha(in.data(), &h, c, 4, nullptr), 0);
  EXPECT_EQ(h.roundErr, 5);
  EXPECT_EQ(h.x[0], 1);
  EXPECT_EQ(out, std::vector<int16_t>(200, 0x5A5A));
}

// Magnitude at `hz` of the response h (Goertzel: one multiply a sample, which
// keeps the test quick on cores without floating-point hardware).
double response_at(const std::vector<double> &h, double hz, double fs) {
  const double c = 2 * std::cos(2 * std::numbers::pi * hz / fs);
  double s1 = 0, s2 = 0;
  for (double v : h) {
    const double s0 = v + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2));
}

TEST(WahWahHeard, ResonanceSweepsFrom90HzTo1900HzAt44100Hz) {
  // Each sweep step's impulse response, the dry part taken out, is the
  // band-pass: its peak, its -3 dB bandwidth and its decay per sample.
  const sWhawhaParameter p{1};
  constexpr double kFs = 44100, kA = 32767;
  const double grid = std::pow(2.0, 1.0 / 48);
  double lowest = 1e9, highest = 0;
  std::vector<double> ringing_of_highest;
  for (size_t step = 0; step < kWah44100.sweep.size(); ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    ASSERT_EQ(init_whawha_para(&p), 0);
    int16_t silence[2] = {0, 0};
    // Each call uses up one sweep value whatever its length, so step silent frames of one pair
    // bring the sweep to the wanted value, and silence leaves the cleared history at zero.
    for (size_t i = 0; i < step; ++i) ASSERT_EQ(exe_whawha(silence, silence, 1, &p), 0);
    std::vector<int16_t> in(2 * 1500, 0), out(in.size());
    in[0] = static_cast<int16_t>(kA);
    ASSERT_EQ(exe_whawha(in.data(), out.data(), 1500, &p), 0);
    std::vector<double> h(1500);
    // The output is twice the band-pass plus 0.7 of the input. Dividing by 2 and by the impulse
    // height leaves the band-pass, with 0.35 of dry signal in the first sample only.
    for (size_t n = 0; n < h.size(); ++n) h[n] = out[2 * n] / 2.0 / kA;  // 2 * band-pass
    h[0] -= 0.7 / 2.0;
    std::vector<double> hz, mag;
    for (double f = 10; f < 10000; f *= grid) {
      hz.push_back(f);
      mag.push_back(response_at(h, f, kFs));
    }
    const size_t peak = static_cast<size_t>(std::max_element(mag.begin(), mag.end()) - mag.begin());
    size_t lo = peak, hi = peak;
    while (lo > 0 && mag[lo] > mag[peak] / std::sqrt(2.0)) --lo;
    while (hi + 1 < mag.size() && mag[hi] > mag[peak] / std::sqrt(2.0)) ++hi;
    const double q = hz[peak] / (hz[hi] - hz[lo]);
    EXPECT_NEAR(mag[peak], 1.0, 0.01) << "unit gain at the peak";
    // Two real poles give a Q of at most 1/2: that step has no resonance.
    if (kWah44100.sweep[step] == 32083) {
      // With 32083 / 16384 as the first output coefficient and 15702 / 16384 as the second, 1.9582
      // squared is 3.8345, just above 4 * 0.9584 = 3.8335, so the poles are real. The next largest
      // value, 32076, already falls below that limit.
      EXPECT_LT(q, 0.45) << hz[peak];
    } else {
      EXPECT_GT(q, 0.55) << hz[peak];
    }
    lowest = std::min(lowest, hz[peak]);
    // The comma keeps both assignments under the one if, so the response kept is the one of the
    // highest peak so far. It rings through many cycles, which makes its decay easy to measure.
    if (hz[peak] > highest) highest = hz[peak], ringing_of_highest = h;
  }
  EXPECT_NEAR(lowest, 90, 12);
  EXPECT_NEAR(highest, 1900, 50);
  // The ringing decays by the pole radius, 0.979, per sample.
  double e1 = 0, e2 = 0;
  // The two windows are 50 samples apart. Energy falls by the square of the pole radius per
  // sample, so e2 / e1 is the radius to the power 100, and the 100th root gives it back.
  for (size_t n = 10; n < 110; ++n) e1 += ringing_of_highest[n] * ringing_of_highest[n];
  for (size_t n = 60; n < 160; ++n) e2 += ringing_of_highest[n] * ringing_of_highest[n];
  EXPECT_NEAR(std::pow(e2 / e1, 1.0 / 100), 0.979, 0.002);
}

// ---- Digest ----

TEST(EffectBoxDigest, MatchesCommittedValue) {
  // Every effect over several frames of the synthetic stream: odd and
  // changing lengths, separate and shared buffers, vibrato and chorus in
  // turn, the wah-wah at every rate code.
  enum Kind { kFl, kCh, kVib, kTrem, kWah };
  struct Step {
    Kind kind;
    bool init;
    int16_t pairs, code;
    bool in_place;
  };
  // The order is part of the expected digest: steps without init continue from the state of the
  // step before them, and the vibrato and chorus entries hand over the shared line. code matters
  // only for the wah-wah; 0 and 9 are outside its 1..5.
  const Step steps[] = {
      {kFl, true, 1024, 0, false},   {kFl, false, 1000, 0, true},  {kFl, false, 1, 0, false},
      {kFl, false, 3000, 0, false},  {kVib, true, 512, 0, false},  {kVib, false, 777, 0, true},
      {kVib, false, 4096, 0, false}, {kCh, true, 2048, 0, false},  {kCh, false, 2048, 0, true},
      {kCh, false, 333, 0, false},   {kVib, true, 1024, 0, false}, {kTrem, true, 2235, 0, false},
      {kTrem, false, 3001, 0, true}, {kWah, true, 441, 1, false},  {kWah, false, 441, 1, true},
      {kWah, false, 1024, 1, false}, {kWah, true, 320, 2, false},  {kWah, false, 320, 2, false},
      {kWah, true, 240, 3, true},    {kWah, true, 220, 4, false},  {kWah, true, 160, 5, false},
      {kWah, true, 480, 0, false},   {kWah, false, 7, 0, true},    {kWah, true, 480, 9, false},
  };
  const std::vector<int16_t> stream = ondrava_test::synthetic_stream(2 * 30000, 15);
  ondrava_test::Digest digest;
  Lib lib;
  size_t at = 0;
  for (const Step &s : steps) {
    const size_t values = 2 * static_cast<size_t>(s.pairs);
    // Starts the stream again when a step would not fit. The steps listed add up to 25232 of the
    // 30000 pairs, so this comes into play only if steps are added or lengthened.
    if (at + values > stream.size()) at = 0;
    std::vector<int16_t> in(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(at + values));
    at += values;
    std::vector<int16_t> out(values);
    if (s.in_place) out = in;
    // Must come after the copy into out, as an in-place step reads its input from the buffer it
    // writes to.
    const int16_t *src = s.in_place ? out.data() : in.data();
    const sWhawhaParameter p{s.code};
    switch (s.kind) {
      case kFl:
      case kCh:
      case kVib: {
        const Fx fx = s.kind == kFl ? kFlanger : s.kind == kCh ? kChorus : kVibrato;
        if (s.init) lib.init(fx);
        ASSERT_EQ(lib.exe(fx, src, out.data(), s.pairs), 0);
        break;
      }
      case kTrem:
        if (s.init) {
          ASSERT_EQ(init_tremolo(), 0);
        }
        ASSERT_EQ(exe_lin_tremolo(src, out.data(), s.pairs), 0);
        break;
      case kWah:
        if (s.init) {
          ASSERT_EQ(init_whawha_para(&p), 0);
        }
        ASSERT_EQ(exe_whawha(src, out.data(), s.pairs, &p), 0);
        break;
    }
    // Every step's output goes into one running value, in order, so a single changed sample in
    // some step changes the result. The digest does not tell which step it was; the tests above do
    // that.
    digest.add(out);
  }
  EXPECT_EQ(digest.value(), 0x0a68f0072761a308ull) << std::hex << digest.value();
}

}  // namespace
