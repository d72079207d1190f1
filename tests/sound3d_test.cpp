// 3D sound stage: record layouts, the cross-feed kernels against a plain
// restatement in 64-bit arithmetic, the mode set-up, the coefficient tables'
// quoted values and shapes, and the module end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "Ondrava3DSoundTable.h"
#include "Ondrava3DSound_arm9e.h"
#include "Ondrava3DSound_wide.h"
#include "ondrava3dsound.h"
#include "ondravacomp.h"
#include "reference.h"
#include "sound3d_state.h"
#include "stream.h"

// Record layouts as a C host sees them.
static_assert(std::is_standard_layout_v<S3DMemStruct> &&
              std::is_trivially_copyable_v<S3DMemStruct>);
static_assert(std::is_standard_layout_v<sSoundModeParameter> &&
              std::is_trivially_copyable_v<sSoundModeParameter>);
// The pointers come first and the 16-bit settings follow two bytes apart, so each offset is a
// multiple of the host's pointer size plus a constant. Reordering or widening a field breaks one
// of these checks at compile time.
static_assert(offsetof(S3DMemStruct, S3DInBuf) == 0);
static_assert(offsetof(S3DMemStruct, S3DOutBuf) == sizeof(void *));
static_assert(offsetof(S3DMemStruct, S3DFrameLength) == 2 * sizeof(void *));
static_assert(offsetof(S3DMemStruct, S3DSamplingRate) == 2 * sizeof(void *) + 2);
static_assert(offsetof(S3DMemStruct, S3DMode) == 2 * sizeof(void *) + 4);
static_assert(offsetof(S3DMemStruct, S3DOutType) == 2 * sizeof(void *) + 6);
static_assert(offsetof(S3DMemStruct, S3DLevel) == 2 * sizeof(void *) + 8);
static_assert(offsetof(S3DMemStruct, S3DInitFlag) == 2 * sizeof(void *) + 10);
// The flag starts 10 bytes after the two pointers. With 8-byte pointers that is byte 26, so the
// fields end at 28 and the record is padded to 32 for pointer alignment. With 4-byte pointers they
// end at 20 and need no padding.
static_assert(sizeof(S3DMemStruct) == (sizeof(void *) == 8 ? 32 : 20));
static_assert(offsetof(sSoundModeParameter, samplingRate) == 0);
static_assert(offsetof(sSoundModeParameter, processingSamples) == 2);
static_assert(offsetof(sSoundModeParameter, mode) == 4);
static_assert(offsetof(sSoundModeParameter, firFiltLength) == 6);
// The four 16-bit fields fill exactly 8 bytes, so the first pointer is aligned without padding for
// both 4-byte and 8-byte pointers.
static_assert(offsetof(sSoundModeParameter, FilterCoeff_d) == 8);
static_assert(offsetof(sSoundModeParameter, FilterCoeff_c) == 8 + sizeof(void *));
static_assert(sizeof(sSoundModeParameter) == 8 + 2 * sizeof(void *));

namespace {

namespace s3d = ondrava::sound3d;
using Frame = std::vector<int16_t>;
using Kernel = void (*)(int16_t *, int16_t *, int16_t *, int16_t *, int32_t);

// ---- A plain restatement of the kernels, in 64-bit arithmetic. ----
using ondrava_test::clamp;
using ondrava_test::floor_div;
using ondrava_test::low16;
using ondrava_test::wrap32;

// Filters a frame in place and carries its history from call to call, as the kernels do through
// their working buffer. The history lives in growing vectors here, so a mistake in the kernels'
// buffer handling is not repeated in the expected values.
struct RefFir {
  int taps;
  bool surround;
  // Sum and difference values of the last taps - 1 pairs, oldest first.
  std::vector<int64_t> m, s;

  // The history starts as taps - 1 silent pairs, which corresponds to a zeroed working buffer.
  // Both vectors keep the same length, so one index serves both in run.
  RefFir(int t, bool sur) : taps(t), surround(sur), m(size_t(t - 1), 0), s(size_t(t - 1), 0) {}

  // h_d, h_c in time order (entry 0 weights the newest pair).
  void run(Frame &frame, const int16_t *h_d, const int16_t *h_c) {
    // The bound k + 1 makes an odd last value stay as it is and an empty frame do nothing.
    for (size_t k = 0; k + 1 < frame.size(); k += 2) {
      // Both samples are read before either is replaced, because the output goes back into the
      // same two places.
      const int64_t l = frame[k], r = frame[k + 1];
      m.push_back(low16(l + r));
      const int64_t diff = low16(l - r);
      // The surround difference is scaled by 5/4 with rounding, after it has been cut to 16 bits.
      // A difference of 2 gives floor(12 / 4) = 3, and -2 gives floor(-8 / 4) = -2. 26214 gives
      // 32768, which the clamp brings to 32767.
      s.push_back(surround ? clamp(floor_div(5 * diff + 2, 4), -32768, 32767) : diff);
      // At least taps entries exist once the new pair is pushed, so newest - j stays at zero or
      // above for the oldest tap.
      const size_t newest = m.size() - 1;
      int64_t a = 0, b = 0;
      for (int j = 0; j < taps; ++j) {
        // The 64-bit sums cannot overflow: 128 products of at most 2^30 reach 2^37. Wrapping once
        // at the end gives the same result as a 32-bit accumulator that wraps on every addition.
        a += h_d[j] * m[newest - size_t(j)];
        b += h_c[j] * s[newest - size_t(j)];
      }
      // Adding half of 32768 before the floor rounds halves upwards: 16384 gives 1, while -16384
      // gives 0. Each channel is limited to +-16384 before the two are combined, so the order of
      // clamp and sum matters to the result.
      const int64_t A = clamp(floor_div(wrap32(a) + 16384, 32768), -16384, 16384);
      const int64_t B = clamp(floor_div(wrap32(b) + 16384, 32768), -16384, 16384);
      // The second clamp has work at one end: 16384 + 16384 = 32768 must become 32767, while the
      // lowest sum, -32768, already fits.
      frame[k] = int16_t(clamp(A + B, -32768, 32767));
      frame[k + 1] = int16_t(clamp(A - B, -32768, 32767));
    }
    // Trimming from the front keeps the newest taps - 1 pairs. After a frame shorter than the
    // history, part of what remains is therefore older than that frame.
    m.erase(m.begin(), m.end() - (taps - 1));
    s.erase(s.begin(), s.end() - (taps - 1));
  }
};

// The coefficient tables and RefFir put the newest pair's tap first, whereas the kernels expect
// the oldest pair's tap first. Passing the same order to both would compare two different filters.
std::vector<int16_t> reversed(const int16_t *taps, int n) {
  std::vector<int16_t> r(taps, taps + n);
  std::reverse(r.begin(), r.end());
  return r;
}

// Random frames with a full-scale value about every 61st.
Frame random_frame(std::mt19937 &rng, size_t values, int shift) {
  return ondrava_test::random_frame(rng, values, shift, 61);
}

// Ties a kernel to the tap count and difference rule that RefFir needs to imitate it. The tap
// count also fixes the history size, 2 * (taps - 1) values at the start of the working buffer.
struct Member {
  const char *name;
  Kernel fn;
  int taps;
  bool surround;
};
const Member kMembers[] = {
    {"64tab", firFilteringFixed64tab, 64, false},
    {"128tab", firFilteringFixed128tab, 128, false},
    {"44tab", firFilteringFixed44tab, 44, false},
    {"surround", firFiltering_Surround_Fixed, 44, true},
};

// ---- Kernels ----

// Random frames of varied lengths (shorter and longer than the history),
// random and extreme taps, compared with the restatement over the stream.
TEST(Sound3DKernel, EveryMemberMatchesTheRestatementAcrossFrames) {
  // The fixed seed makes a failing frame reproducible. It is drawn on in sequence, so adding a
  // kernel or a draw changes the data of all later cases.
  std::mt19937 rng(44);
  for (const Member &k : kMembers) {
    SCOPED_TRACE(k.name);
    for (int tap_kind = 0; tap_kind < 3; ++tap_kind) {
      std::vector<int16_t> h_d(size_t(k.taps)), h_c(size_t(k.taps));
      for (int j = 0; j < k.taps; ++j) {
        // Gentle Q14 taps, full-range taps (accumulators wrap), or extremes.
        const int16_t x = int16_t(rng() & 0xFFFF), y = int16_t(rng() & 0xFFFF);
        // The shift by 3 limits a tap to -4096..4095. In the last kind all sum taps are -32768 and
        // all difference taps 32767, the two ends of the 16-bit range.
        h_d[size_t(j)] = tap_kind == 0 ? int16_t(x >> 3) : tap_kind == 1 ? x : int16_t(-32768);
        h_c[size_t(j)] = tap_kind == 0 ? int16_t(y >> 3) : tap_kind == 1 ? y : int16_t(32767);
      }
      auto fd = reversed(h_d.data(), k.taps), fc = reversed(h_c.data(), k.taps);
      RefFir ref(k.taps, k.surround);
      // The buffer needs room for the history plus the whole frame. The longest frame below is 2 *
      // (1 + 599) = 1200 values, and the zero fill matches the silent start of RefFir.
      std::vector<int16_t> mid(size_t(2 * (k.taps - 1) + 1200), 0);
      for (int f = 0; f < 12; ++f) {
        // The length is even and at least 2, as the kernels require. For 128 taps the history is
        // 254 values, so some frames fall short of it and others exceed it.
        const size_t len = 2 * (1 + rng() % 600);
        Frame frame = random_frame(rng, len, int(rng() % 14));
        Frame want = frame;
        ref.run(want, h_d.data(), h_c.data());
        k.fn(frame.data(), fd.data(), fc.data(), mid.data(), int32_t(len));
        // ref and mid live through all 12 frames, so history saved wrongly in one frame shows up
        // as a mismatch in a later one.
        ASSERT_EQ(frame, want) << "taps kind " << tap_kind << " frame " << f << " len " << len;
      }
    }
  }
}

TEST(Sound3DKernel, WholeFrameEqualsTwoHalvesAndManyShortFrames) {
  std::mt19937 rng(7);
  for (const Member &k : kMembers) {
    SCOPED_TRACE(k.name);
    std::vector<int16_t> fd(size_t(k.taps)), fc(size_t(k.taps));
    // The inner cast turns the low 16 bits into a signed value before the shift, which gives taps
    // from -8192 to 8191. Without it they would all be positive.
    for (auto &v : fd) v = int16_t(int16_t(rng() & 0xFFFF) >> 2);
    for (auto &v : fc) v = int16_t(int16_t(rng() & 0xFFFF) >> 2);
    const Frame input = random_frame(rng, 2000, 1);
    // Sized for the largest history, 127 pairs, plus the whole frame, so the same buffers fit each
    // kernel in the list. Each way of cutting the stream gets its own zeroed buffer.
    std::vector<int16_t> mid_a(2 * 127 + 2000, 0), mid_b = mid_a, mid_c = mid_a;
    Frame whole = input, halves = input, pieces = input;
    k.fn(whole.data(), fd.data(), fc.data(), mid_a.data(), 2000);
    k.fn(halves.data(), fd.data(), fc.data(), mid_b.data(), 1000);
    // The second half reuses mid_b, where the first call left its newest pairs. With a fresh
    // buffer the outputs would differ from the whole frame for the first taps - 1 pairs.
    k.fn(halves.data() + 1000, fd.data(), fc.data(), mid_b.data(), 1000);
    for (int at = 0; at < 2000; at += 8) {  // 4 pairs a frame: far shorter than the history
      k.fn(pieces.data() + at, fd.data(), fc.data(), mid_c.data(), 8);
    }
    EXPECT_EQ(whole, halves);
    EXPECT_EQ(whole, pieces);
    // The comparison stops at the history. What lies behind it is left over from the last frame
    // and depends on how long that frame was.
    const size_t h = size_t(2 * (k.taps - 1));
    EXPECT_TRUE(std::equal(mid_a.begin(), mid_a.begin() + long(h), mid_b.begin()));
    EXPECT_TRUE(std::equal(mid_a.begin(), mid_a.begin() + long(h), mid_c.begin()));
  }
}

// The newest history pair holds (m, s); the frame is one silent pair, so the
// accumulators are exactly m * tap. Also the wrap of the accumulators over
// many taps, and left/right saturation.
TEST(Sound3DKernel, AccumulatorRoundingClampingAndWrap) {
  // Each row gives the expected pair for one accumulator state. With m = s = -32768 and taps
  // -16384 and 16384, the sums are 2^29 and -2^29, so A = 16384 and B = -16384. The left output is
  // 0, and the right one is 32768, clamped to 32767.
  struct Case {
    int16_t m, s, tap_d, tap_c;
    int taps_used;  // how many of the newest history pairs hold (m, s)
    int16_t left, right;
  };
  const Case cases[] = {
      {16383, 0, 1, 0, 1, 0, 0},                      // a = 16383 -> A = 0
      {16384, 0, 1, 0, 1, 1, 1},                      // a = 16384 -> 1
      {-16384, 0, 1, 0, 1, 0, 0},                     // a = -16384 -> 0
      {-16385, 0, 1, 0, 1, -1, -1},                   // a = -16385 -> -1
      {-32768, 0, -16384, 0, 1, 16384, 16384},        // a = 2^29 -> 16384
      {32767, 0, 32767, 0, 1, 16384, 16384},          // a > 2^29
      {-32768, 0, 16384, 0, 1, -16384, -16384},       // a = -2^29
      {-32768, -32768, -16384, -16384, 1, 32767, 0},  // A = B = 16384
      {-32768, -32768, -16384, 16384, 1, 0, 32767},   // A = 16384, B = -16384
      {-32768, 0, -32768, 0, 2, -16384, -16384},      // 2 * 2^30 wraps to -2^31
      {-32768, 0, -32768, 0, 4, 0, 0},                // 4 * 2^30 wraps to 0
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("m " + std::to_string(c.m) + " tap " + std::to_string(c.tap_d) + " x" +
                 std::to_string(c.taps_used));
    // 126 values hold the 63 history pairs of a 64-tap filter and the last two take the frame's
    // pair. Tap 63 would meet that silent pair and stays zero.
    std::vector<int16_t> fd(64, 0), fc(64, 0), mid(126 + 2, 0);
    for (int i = 0; i < c.taps_used; ++i) {
      // History pair 62 - i is i + 1 places before the frame's pair; it meets tap 62 - i.
      mid[size_t(2 * (62 - i))] = c.m;
      mid[size_t(2 * (62 - i) + 1)] = c.s;
      fd[size_t(62 - i)] = c.tap_d;
      fc[size_t(62 - i)] = c.tap_c;
    }
    Frame frame = {0, 0};
    firFilteringFixed64tab(frame.data(), fd.data(), fc.data(), mid.data(), 2);
    EXPECT_EQ(frame[0], c.left);
    EXPECT_EQ(frame[1], c.right);
  }
}

// The taps are all zero here because the test looks at what is stored in the working buffer, not
// at the output. The row 32767, -32768 with surround shows the order: the difference 65535 first
// wraps to -1, then floor(-3 / 4) keeps it at -1.
TEST(Sound3DKernel, StoredSumAndDifferenceValues) {
  struct Case {
    int16_t l, r;
    bool surround;
    int16_t sum, diff;
  };
  const Case cases[] = {
      {20000, 20000, false, -25536, 0},  // the sum keeps its low 16 bits
      {32767, -32768, false, -1, -1},    // so does the difference
      {1000, 0, true, 1000, 1250},
      {2, 0, true, 2, 3},
      {0, 2, true, 2, -2},
      {26214, 0, true, 26214, 32767},
      {0, 26214, true, 26214, -32767},
      {-26215, 0, true, -26215, -32768},
      {32767, -32768, true, -1, -1},
      {-5, -5, true, -10, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.l) + ", " + std::to_string(c.r));
    // A 44-tap filter keeps 43 pairs, or 86 values, and one more pair is the frame. After the call
    // the newest history pair sits at 84 and 85.
    std::vector<int16_t> fd(44, 0), fc(44, 0), mid(86 + 2, 0);
    Frame frame = {c.l, c.r};
    (c.surround ? firFiltering_Surround_Fixed : firFilteringFixed44tab)(frame.data(), fd.data(),
                                                                        fc.data(), mid.data(), 2);
    // After the call the frame's pair is the newest history pair.
    EXPECT_EQ(mid[84], c.sum);
    EXPECT_EQ(mid[85], c.diff);
  }
}

// A pair (8192, 8192) then silence: output pair l is floor((h_d[l] + 1) / 2)
// on both channels, the sum-channel response at half scale; equal channels
// give no difference at all.
TEST(Sound3DKernel, ImpulseGivesTheSumChannelResponse) {
  sSoundModeParameter rec{};
  // Output path 1 is used below because path 0 would turn mode 1 into speaker widening, and the
  // 44-tap widening filter would go untested.
  for (short mode : {1, 2, 3, 4}) {
    SCOPED_TRACE(mode);
    // MidBuffer is shared by the whole program, so pairs left by an earlier mode or test would add
    // to the response.
    std::memset(s3d::MidBuffer, 0, sizeof s3d::MidBuffer);
    initEnhancedSoundMode(1, 256, mode, 1, &rec);
    Frame frame(256, 0);
    // The pair's sum is 16384, so the accumulator is h * 16384 and rounding gives floor((h + 1) /
    // 2). A tap of 14535 comes out as 7268. The largest result is 16384, so the channel clamp does
    // not alter it.
    frame[0] = frame[1] = 8192;
    execute_3D(frame.data(), frame.data(), &rec);
    for (int l = 0; l < rec.firFiltLength; ++l) {
      const int want = floor_div(rec.FilterCoeff_d[l] + 1, 2);
      ASSERT_EQ(frame[size_t(2 * l)], want) << "lag " << l;
      ASSERT_EQ(frame[size_t(2 * l + 1)], want) << "lag " << l;
    }
    // The frame has 128 pairs, twice the longest filter used here, so the response ends inside it
    // and the rest must be silent.
    for (size_t i = size_t(2 * rec.firFiltLength); i < frame.size(); ++i) ASSERT_EQ(frame[i], 0);
    // Odd positions hold the differences. The first 86 values are the complete history of a 44-tap
    // filter and the older part of a 64-tap one.
    for (int i = 1; i < 86; i += 2) ASSERT_EQ(s3d::MidBuffer[i], 0);
  }
}

TEST(Sound3DKernel, HistoryKeepsTheNewestPairsOldestFirst) {
  std::vector<int16_t> fd(64, 0), fc(64, 0), mid(126 + 8, 0);
  for (int i = 0; i < 126; ++i) mid[size_t(i)] = int16_t(1000 + i);
  Frame frame = {1, 2, 3, 4, 5, 6, 7, 8};
  firFilteringFixed64tab(frame.data(), fd.data(), fc.data(), mid.data(), 8);
  // 59 earlier pairs (the old history's newest), then this frame's 4 pairs.
  for (int i = 0; i < 118; ++i) ASSERT_EQ(mid[size_t(i)], 1008 + i) << i;
  // Sums and differences alternate: the pair 1, 2 is stored as 3 and -1. The old values that
  // survive begin at 1008 because four new pairs push out the eight oldest values.
  const int16_t fresh[] = {3, -1, 7, -1, 11, -1, 15, -1};
  for (int i = 0; i < 8; ++i) ASSERT_EQ(mid[size_t(118 + i)], fresh[i]) << i;
}

TEST(Sound3DKernel, LongestFrameStaysInsideItsWorkingBuffer) {
  // 8318 is 126 history values plus the longest accepted frame of 8192. The 16 values behind it,
  // and the 16 behind the frame, are guards that must keep their fill.
  std::vector<int16_t> fd(64, 100), fc(64, -100), mid(8318 + 16, 0x5A5A);
  Frame frame(8192 + 16, 1234);
  firFilteringFixed64tab(frame.data(), fd.data(), fc.data(), mid.data(), 8192);
  for (size_t i = 8318; i < mid.size(); ++i) ASSERT_EQ(mid[i], 0x5A5A) << i;
  for (size_t i = 8192; i < frame.size(); ++i) ASSERT_EQ(frame[i], 1234) << i;
  // The buffer was filled with 0x5A5A, so a zero here also shows that the last working slot was
  // really written.
  EXPECT_EQ(mid[8317], 0);  // difference of the last pair
}

TEST(Sound3DKernel, BadLengthsAndPointersTouchNothing) {
  for (const Member &k : kMembers) {
    // Covers zero, negative, odd and too long; 8194 is even, so it is refused for its size alone.
    // The buffers are far smaller than the longest lengths, so a kernel must check the length
    // before it touches memory.
    for (int32_t len : {0, -2, -1, 3, 8193, 8194, 1 << 20}) {
      std::vector<int16_t> fd(128, 300), fc(128, 300), mid(300, 77);
      Frame frame(16, 555);
      k.fn(frame.data(), fd.data(), fc.data(), mid.data(), len);
      EXPECT_EQ(frame, Frame(16, 555)) << k.name << " " << len;
      EXPECT_EQ(mid, std::vector<int16_t>(300, 77)) << k.name << " " << len;
    }
    std::vector<int16_t> taps(128, 1), mid(300, 0);
    Frame frame(16, 9);
    k.fn(nullptr, taps.data(), taps.data(), mid.data(), 16);
    k.fn(frame.data(), nullptr, taps.data(), mid.data(), 16);
    k.fn(frame.data(), taps.data(), nullptr, mid.data(), 16);
    // Each pointer is null in turn while the others are valid. A kernel that ran partly would
    // leave the sum 9 + 9 = 18 in mid, which the check for zeros catches.
    k.fn(frame.data(), taps.data(), taps.data(), nullptr, 16);
    EXPECT_EQ(frame, Frame(16, 9));
    EXPECT_EQ(mid, std::vector<int16_t>(300, 0));
  }
}

// ---- Mode set-up ----

struct Selection {
  // The table in d weights the sum channel and the one in c the difference channel, both with the
  // newest pair's tap first.
  const int16_t *d, *c;
};
// Families count from 1 and follow the effective modes 1 to 4; codes 0 to 5 run from 48000 Hz down
// to 16000 Hz. There is no range check, so callers must stay within 1..4 and 0..5.
Selection family_at(int family, int code) {
  static const Selection kTables[4][6] = {
      {{wideningCoeff_48kd, wideningCoeff_48kc},
       {wideningCoeff_44kd, wideningCoeff_44kc},
       {wideningCoeff_32kd, wideningCoeff_32kc},
       {wideningCoeff_24kd, wideningCoeff_24kc},
       {wideningCoeff_22kd, wideningCoeff_22kc},
       {wideningCoeff_16kd, wideningCoeff_16kc}},
      {{dynamicCoeff_48kd, dynamicCoeff_48kc},
       {dynamicCoeff_44kd, dynamicCoeff_44kc},
       {dynamicCoeff_32kd, dynamicCoeff_32kc},
       {dynamicCoeff_24kd, dynamicCoeff_24kc},
       {dynamicCoeff_22kd, dynamicCoeff_22kc},
       {dynamicCoeff_16kd, dynamicCoeff_16kc}},
      {{surroundCoeff_48kd, surroundCoeff_48kc},
       {surroundCoeff_44kd, surroundCoeff_44kc},
       {surroundCoeff_32kd, surroundCoeff_32kc},
       {surroundCoeff_24kd, surroundCoeff_24kc},
       {surroundCoeff_22kd, surroundCoeff_22kc},
       {surroundCoeff_16kd, surroundCoeff_16kc}},
      {{speakerWideCoeff_48k11, speakerWideCoeff_48k22},
       {speakerWideCoeff_44k11, speakerWideCoeff_44k22},
       {speakerWideCoeff_32k11, speakerWideCoeff_32k22},
       {speakerWideCoeff_24k11, speakerWideCoeff_24k22},
       {speakerWideCoeff_22k11, speakerWideCoeff_22k22},
       {speakerWideCoeff_16k11, speakerWideCoeff_16k22}},
  };
  return kTables[family - 1][code];
}

TEST(Sound3DSetup, OutputPathRuleFilterLengthAndTables) {
  // The mode changes in one combination: mode 1 on path 0 becomes mode 4 with 64 taps. Modes
  // outside 1 to 4 keep their number and 44 taps but select family 4's tables, as the rows for 0,
  // 5 and -1 show.
  struct Case {
    short mode, outpath, code;
    short eff_mode, taps;
    int family;
  };
  const Case cases[] = {
      {1, 0, 1, 4, 64, 4}, {1, 1, 1, 1, 44, 1}, {1, 2, 1, 1, 44, 1}, {1, -1, 1, 1, 44, 1},
      {4, 0, 2, 4, 64, 4}, {4, 7, 3, 4, 64, 4}, {2, 0, 0, 2, 44, 2}, {3, 0, 5, 3, 44, 3},
      {3, 1, 4, 3, 44, 3}, {0, 1, 1, 0, 44, 4}, {5, 0, 1, 5, 44, 4}, {-1, 0, 1, -1, 44, 4},
      {2, 1, 5, 2, 44, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " path " + std::to_string(c.outpath) +
                 " code " + std::to_string(c.code));
    sSoundModeParameter rec{};
    ASSERT_EQ(initEnhancedSoundMode(c.code, 512, c.mode, c.outpath, &rec), 0);
    EXPECT_EQ(rec.mode, c.eff_mode);
    EXPECT_EQ(rec.firFiltLength, c.taps);
    EXPECT_EQ(rec.samplingRate, c.code);
    EXPECT_EQ(rec.processingSamples, 512);
    const Selection want = family_at(c.family, c.code);
    EXPECT_EQ(rec.FilterCoeff_d, want.d);
    EXPECT_EQ(rec.FilterCoeff_c, want.c);
    for (int i = 0; i < c.taps; ++i) {
      // The shared filter arrays hold the table reversed over the active length. With 44 taps,
      // filter_d[0] is table entry 43 and filter_d[43] is entry 0; the kernels depend on this
      // order.
      ASSERT_EQ(s3d::filter_d[i], want.d[c.taps - 1 - i]) << i;
      ASSERT_EQ(s3d::filter_c[i], want.c[c.taps - 1 - i]) << i;
    }
  }
}

TEST(Sound3DSetup, UnknownRateCodeKeepsThePreviousPair) {
  sSoundModeParameter rec{};
  initEnhancedSoundMode(0, 64, 2, 1, &rec);
  // These are the two ends of the reversed dynamic table: entry 0, 188, lies last and entry 43,
  // 191, lies first.
  EXPECT_EQ(s3d::filter_d[43], 188);
  EXPECT_EQ(s3d::filter_d[0], 191);
  for (short code : {6, -1, 100}) {
    // rec is deliberately not cleared between calls, since the kept tables are the pointers it
    // already holds.
    initEnhancedSoundMode(code, 64, 2, 1, &rec);
    EXPECT_EQ(rec.FilterCoeff_d, dynamicCoeff_48kd);
    EXPECT_EQ(rec.FilterCoeff_c, dynamicCoeff_48kc);
    EXPECT_EQ(s3d::filter_d[43], 188);
  }
  // The kept pair is copied with the new length: speaker widening asks for
  // 64 taps, so the dynamic table's zero tail comes in.
  initEnhancedSoundMode(6, 64, 4, 1, &rec);
  EXPECT_EQ(rec.firFiltLength, 64);
  EXPECT_EQ(rec.FilterCoeff_d, dynamicCoeff_48kd);
  EXPECT_EQ(s3d::filter_d[0], 0);
  EXPECT_EQ(s3d::filter_d[63], 188);
}

TEST(Sound3DSetup, NoTablesEverChosenMeansSilence) {
  // Earlier tests leave taps in these shared arrays, and with no table chosen the set-up does not
  // replace them, so they are cleared by hand.
  std::memset(s3d::filter_d, 0, sizeof s3d::filter_d);
  std::memset(s3d::filter_c, 0, sizeof s3d::filter_c);
  sSoundModeParameter rec{};
  initEnhancedSoundMode(9, 16, 1, 1, &rec);
  EXPECT_EQ(rec.FilterCoeff_d, nullptr);
  Frame frame(16, 12000);
  execute_3D(frame.data(), frame.data(), &rec);
  // With zero taps each accumulator is 0 and rounds to 0, whatever MidBuffer still holds. That is
  // why the history needs no clearing here.
  EXPECT_EQ(frame, Frame(16, 0));
  EXPECT_EQ(initEnhancedSoundMode(1, 16, 1, 1, nullptr), -1);
  EXPECT_EQ(execute_3D(frame.data(), frame.data(), nullptr), -1);
}

TEST(Sound3DSetup, ModesOutsideOneToFourLeaveTheFrame) {
  for (short mode : {0, 5, -3}) {
    sSoundModeParameter rec{};
    initEnhancedSoundMode(1, 16, mode, 1, &rec);
    Frame frame = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Frame before = frame;
    // The call reports success although no filter runs, so the return value does not tell whether
    // the frame was processed.
    EXPECT_EQ(execute_3D(frame.data(), frame.data(), &rec), 0);
    EXPECT_EQ(frame, before);
  }
}

// ---- Coefficient tables ----

struct Family {
  const char *name;
  int index;
};
const char *const kTags[] = {"48k", "44k", "32k", "24k", "22k", "16k"};

// Finds the largest signed value, not the largest magnitude, so a deep negative lobe does not
// count. On a tie the earliest lag wins.
int peak_lag(const std::vector<int> &v) {
  return int(std::max_element(v.begin(), v.end()) - v.begin());
}

TEST(Sound3DTables, QuotedValues) {
  const int16_t w44[] = {0, 14535, 4521, -7704, 1673};
  const int16_t s44[] = {0, 14189, 605, -4516};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(wideningCoeff_44kd[i], w44[i]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(surroundCoeff_44kd[i], s44[i]);
  const int16_t w48d[] = {-1679, 8841, 13867}, w48c[] = {-1681, 8839, 13867};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(wideningCoeff_48kd[i], w48d[i]);
    EXPECT_EQ(wideningCoeff_48kc[i], w48c[i]);
  }
  EXPECT_EQ(dynamicCoeff_44kd[17], 5508);
  EXPECT_EQ(dynamicCoeff_44kd[18], 11999);
  EXPECT_EQ(dynamicCoeff_44kd[19], 8086);
  EXPECT_EQ(*std::max_element(dynamicCoeff_16kd, dynamicCoeff_16kd + 64), 20580);
  // Lag 6 at 16000 Hz is 0.375 ms, close to the 0.41 ms of lag 18 at 44100 Hz. The same delay
  // takes fewer taps at a lower rate.
  EXPECT_EQ(std::max_element(dynamicCoeff_16kd, dynamicCoeff_16kd + 64) - dynamicCoeff_16kd, 6);
  EXPECT_EQ(dynamicCoeff_48kd[0], 188);
  EXPECT_EQ(dynamicCoeff_48kd[43], 191);
  // Speaker widening: spot rows, and one design at every rate.
  const int16_t lobe11[] = {-6208, -8308, 1982, 15375, 19935, 1505, -11724, -8239};
  const int16_t lobe22[] = {-4855, -15723, -20724, -15761, -2606, 10103, 9328, 698};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(speakerWideCoeff_44k11[50 + i], lobe11[i]);
    EXPECT_EQ(speakerWideCoeff_44k22[50 + i], lobe22[i]);
  }
  EXPECT_EQ(speakerWideCoeff_44k11[0], -117);
  EXPECT_EQ(speakerWideCoeff_44k11[63], -4134);
  EXPECT_EQ(speakerWideCoeff_44k22[0], 149);
  EXPECT_EQ(speakerWideCoeff_44k22[63], 1877);
  for (int code = 0; code < 6; ++code) {
    const Selection sw = family_at(4, code);
    // The speaker widening tables have 128 entries although the filter uses 64. The whole length
    // is compared, while the zero tail is checked for the sum table.
    EXPECT_TRUE(std::equal(sw.d, sw.d + 128, speakerWideCoeff_44k11)) << kTags[code];
    EXPECT_TRUE(std::equal(sw.c, sw.c + 128, speakerWideCoeff_44k22)) << kTags[code];
    EXPECT_TRUE(std::all_of(sw.d + 64, sw.d + 128, [](int16_t v) { return v == 0; }));
  }
}

// The designed families: zero tails, the sums of each channel, the equal
// prefix at 44100 Hz, and the cross path (d - c) / 2 peaking at the same
// delay in milliseconds at every rate.
TEST(Sound3DTables, DesignedShapes) {
  // Indexed by rate code, so the order must match the columns of family_at.
  const double rates[] = {48000, 44100, 32000, 24000, 22050, 16000};
  // Family 4 is left out because its tables are identical at every rate, so its delay in
  // milliseconds changes with the rate.
  for (int family = 1; family <= 3; ++family) {
    for (int code = 0; code < 6; ++code) {
      SCOPED_TRACE("family " + std::to_string(family) + " " + kTags[code]);
      const Selection t = family_at(family, code);
      EXPECT_TRUE(std::all_of(t.d + 44, t.d + 64, [](int16_t v) { return v == 0; }));
      EXPECT_TRUE(std::all_of(t.c + 44, t.c + 64, [](int16_t v) { return v == 0; }));
      double sum_d = 0, sum_c = 0;
      std::vector<int> cross(44), lag_d(44);
      for (int i = 0; i < 44; ++i) {
        // Taps are scaled so that 16384 is 1.0; the sum of all taps is the channel's gain for a
        // constant input.
        sum_d += t.d[i] / 16384.0;
        sum_c += t.c[i] / 16384.0;
        // A signal on the left alone gives equal sum and difference, so the right output is
        // weighted by (d - c) / 2. Leaving out the halving does not move the peak.
        cross[size_t(i)] = t.d[i] - t.c[i];
        lag_d[size_t(i)] = t.d[i];
      }
      if (family == 2) {
        EXPECT_GE(sum_d, 1.54);
        EXPECT_LE(sum_d, 1.64);
        EXPECT_GE(sum_c, 0.74);
        EXPECT_LE(sum_c, 0.80);
        // The main lobe is late: at 0.41 ms, lag 18 at 44100 Hz.
        EXPECT_NEAR(peak_lag(lag_d), 18.0 * rates[code] / 44100.0, 1.0);
      } else {
        EXPECT_GE(sum_d, 1.0);
        EXPECT_LE(sum_d, 1.26);
        EXPECT_GE(sum_c, 0.03);
        EXPECT_LE(sum_c, 0.21);
        const int peak = peak_lag(cross);
        EXPECT_GE(peak, 9);
        EXPECT_LE(peak, 27);
        // Lag 25 at 44100 Hz is about 0.57 ms. At 16000 Hz that is 9.07, so together with the
        // limits above a peak at 9 or 10 passes.
        EXPECT_NEAR(peak, 25.0 * rates[code] / 44100.0, 1.0);
      }
    }
  }
  // 44100 Hz: no cross path before lag 24 (widening) or 20 (surround).
  EXPECT_TRUE(std::equal(wideningCoeff_44kd, wideningCoeff_44kd + 24, wideningCoeff_44kc));
  EXPECT_NE(wideningCoeff_44kd[24], wideningCoeff_44kc[24]);
  EXPECT_TRUE(std::equal(surroundCoeff_44kd, surroundCoeff_44kd + 20, surroundCoeff_44kc));
  EXPECT_NE(surroundCoeff_44kd[20], surroundCoeff_44kc[20]);
}

// ---- The module ----

// Runs before any test here configures the module: the rate code after load is
// 0, so a configuration without a rate call gets the 48000 Hz tables.
TEST(Sound3DLoad, RateCodeZeroUntilConfigured) {
  // Ondrava3DInit keeps the rate code, so it cannot bring back the load state after another test
  // has set a rate. This test therefore has to stay ahead of the Sound3D tests.
  Ondrava3DInit();
  Frame buf(64, 100);
  Ondrava3DInOutConfig(buf.data(), buf.data());
  Ondrava3DFrameLengthConfig(64);
  Ondrava3DModeConfig(2);
  Ondrava3DOutputModeConfig(1);
  ASSERT_EQ(Ondrava3DExe(), 0);
  EXPECT_EQ(s3d::S3Dstr.S3DSamplingRate, 0);
  EXPECT_EQ(s3d::Sound3Dstr.FilterCoeff_d, dynamicCoeff_48kd);
  EXPECT_EQ(s3d::Sound3Dstr.FilterCoeff_c, dynamicCoeff_48kc);
}

// Gives each test zeroed filter state and a freshly initialised module. The module's state is
// global, so without this the history of one test would be heard in the next.
class Sound3D : public ::testing::Test {
 protected:
  void SetUp() override {
    // Filter state as at load; the rate code is set explicitly by each test.
    std::memset(s3d::MidBuffer, 0, sizeof s3d::MidBuffer);
    std::memset(s3d::filter_d, 0, sizeof s3d::filter_d);
    std::memset(s3d::filter_c, 0, sizeof s3d::filter_c);
    ASSERT_EQ(Ondrava3DInit(), 0);
  }
  // Halving, the restated kernel with the selected tables, and a compressor
  // block of its own: what the module must produce.
  struct Model {
    // RefFir has no default constructor, so a vector with at most one element stands for a filter
    // that may not exist yet.
    std::vector<RefFir> fir;  // empty until a filter runs
    Frame last_stored;        // the stored sum and difference values of the last filtered frame
    sSoundModeParameter rec{};
    CompMemStruct comp{};
    Model() { OndravaCompInit(&comp); }
    void frame(Frame &f, short code, short mode, short outpath, const Frame &in) {
      // rec persists between frames, so an unknown rate code keeps the earlier tables just as in
      // the module. The call also fills the shared filter arrays, so it must use the settings the
      // module has just run with.
      initEnhancedSoundMode(code, short(in.size()), mode, outpath, &rec);
      f = in;
      // Bypass returns before the halving, the filter history and the compressor, so all of them
      // resume later from where they stood.
      if (mode == 0) return;
      // Halving makes room for the stereo sum: values now lie in -16384..16383, so neither sum nor
      // difference can leave 16 bits. The shift rounds downwards, so -5 becomes -3.
      for (auto &v : f) v = int16_t(v >> 1);
      // The effective mode decides, not the requested one, because mode 1 on path 0 runs as mode
      // 4.
      if (rec.mode >= 1 && rec.mode <= 4) {
        const bool surround = rec.mode == 3;
        const int taps = rec.firFiltLength;
        if (fir.empty()) fir.emplace_back(taps, surround);
        if (fir.back().taps != taps) {
          // The new tap count reads the buffer's first 2 (taps - 1) values as
          // they lie: the old history, then the last frame's first pairs.
          RefFir next(taps, surround);
          const RefFir &old = fir.back();
          // From 44 to 64 taps, entries 0 to 42 come from the old history and 43 to 62 from the
          // last frame's pairs 0 to 19. From 64 to 44 taps, the oldest 43 of the 63 old entries
          // are taken. For small i the unsigned j wraps, but it is not used then.
          for (size_t i = 0; i < size_t(taps - 1); ++i) {
            const size_t j = i - old.m.size();
            next.m[i] = i < old.m.size() ? old.m[i] : last_stored[2 * j];
            next.s[i] = i < old.m.size() ? old.s[i] : last_stored[2 * j + 1];
          }
          fir.back() = next;
        }
        // Surround and the other 44-tap modes share one history. Pairs stored under the earlier
        // difference rule stay as they are and are not rescaled.
        fir.back().surround = surround;
        // The stored values must be collected before run, which overwrites f with the output.
        last_stored.clear();
        for (size_t k = 0; k + 1 < f.size(); k += 2) {
          last_stored.push_back(int16_t(low16(f[k] + f[k + 1])));
          const int64_t d = low16(f[k] - f[k + 1]);
          last_stored.push_back(
              int16_t(surround ? clamp(floor_div(5 * d + 2, 4), -32768, 32767) : d));
        }
        fir.back().run(f, rec.FilterCoeff_d, rec.FilterCoeff_c);
      }
      // The gain is fixed at 6, the value the module's compressor has after Init. The level
      // setting plays no part in the expected output.
      OndravaCompConfigALL(&comp, f.data(), int(f.size()), code, 6);
      OndravaCompExe(&comp);
    }
  };
};

TEST_F(Sound3D, InitStateAndTheSetUpFlagRules) {
  // Set before Init, so that the check below shows Init leaving the rate alone while it resets the
  // other settings to -1 or null.
  Ondrava3DSamplingRateConfig(3);
  Ondrava3DInit();
  EXPECT_EQ(s3d::S3Dstr.S3DSamplingRate, 3);
  EXPECT_EQ(s3d::S3Dstr.S3DInBuf, nullptr);
  EXPECT_EQ(s3d::S3Dstr.S3DOutBuf, nullptr);
  EXPECT_EQ(s3d::S3Dstr.S3DFrameLength, -1);
  EXPECT_EQ(s3d::S3Dstr.S3DMode, -1);
  EXPECT_EQ(s3d::S3Dstr.S3DOutType, -1);
  EXPECT_EQ(s3d::S3Dstr.S3DLevel, -1);
  EXPECT_EQ(s3d::S3Dstr.S3DInitFlag, 1);
  EXPECT_EQ(s3d::Compstr_3D.CompOutGain, 6);

  Frame buf(32, 0);
  Ondrava3DConfigAll(3, 32, buf.data(), buf.data(), 2, 1, 0);
  ASSERT_EQ(Ondrava3DExe(), 0);
  // A flag of 1 asks the next Ondrava3DExe to redo the filter set-up; a successful run clears it.
  EXPECT_EQ(s3d::S3Dstr.S3DInitFlag, 0);
  EXPECT_EQ(s3d::Sound3Dstr.FilterCoeff_d, dynamicCoeff_24kd);

  // The lambdas capture nothing so that they convert to plain function pointers, which is why the
  // buffer is passed as an argument.
  struct Call {
    const char *what;
    void (*call)(int16_t *);
    int flag;
  };
  const Call calls[] = {
      {"same mode", [](int16_t *) { Ondrava3DModeConfig(2); }, 0},
      {"same rate", [](int16_t *) { Ondrava3DSamplingRateConfig(3); }, 0},
      {"same length", [](int16_t *) { Ondrava3DFrameLengthConfig(32); }, 0},
      {"same output", [](int16_t *) { Ondrava3DOutputModeConfig(1); }, 0},
      {"level", [](int16_t *) { Ondrava3DLevelConfig(99); }, 0},
      {"buffers", [](int16_t *b) { Ondrava3DInOutConfig(b, b); }, 0},
      {"same all", [](int16_t *b) { Ondrava3DConfigAll(3, 32, b, b, 2, 1, 7); }, 0},
      {"mode", [](int16_t *) { Ondrava3DModeConfig(3); }, 1},
      {"rate", [](int16_t *) { Ondrava3DSamplingRateConfig(4); }, 1},
      {"length", [](int16_t *) { Ondrava3DFrameLengthConfig(64); }, 1},
      {"output", [](int16_t *) { Ondrava3DOutputModeConfig(0); }, 1},
  };
  for (const Call &c : calls) {
    // Each case starts from the same settings with the flag cleared by a run, so a change made by
    // one case cannot raise the flag seen in the next.
    Ondrava3DConfigAll(3, 32, buf.data(), buf.data(), 2, 1, 0);
    Ondrava3DExe();
    c.call(buf.data());
    EXPECT_EQ(s3d::S3Dstr.S3DInitFlag, c.flag) << c.what;
  }
  Ondrava3DConfigAll(3, 32, buf.data(), buf.data(), 2, 1, 0);
  Ondrava3DExe();
  Ondrava3DConfigAll(3, 32, buf.data(), buf.data(), 2, 1, 7);
  EXPECT_EQ(s3d::S3Dstr.S3DLevel, 7);
  EXPECT_EQ(s3d::S3Dstr.S3DInitFlag, 0);
}

TEST_F(Sound3D, BypassIsBitIdenticalAndLeavesTheCompressor) {
  Frame in = ondrava_test::synthetic_stream(2048), out(2048, 0);
  Ondrava3DConfigAll(1, 2048, in.data(), out.data(), 3, 1, 0);
  ASSERT_EQ(Ondrava3DExe(), 0);  // a processed frame first, so the compressor has state
  Ondrava3DModeConfig(0);
  // The copy is taken after the mode change and before the bypass run, so any difference comes
  // from that run alone.
  const CompMemStruct before = s3d::Compstr_3D;
  ASSERT_EQ(Ondrava3DExe(), 0);
  EXPECT_EQ(out, in);
  EXPECT_EQ(std::memcmp(&before, &s3d::Compstr_3D, sizeof before), 0);
  // Bypass keeps the copy rule for any length the host gives.
  Frame odd(7, 0);
  Ondrava3DConfigAll(1, 7, in.data(), odd.data(), 0, 1, 0);
  ASSERT_EQ(Ondrava3DExe(), 0);
  EXPECT_TRUE(std::equal(odd.begin(), odd.end(), in.begin()));
}

// Every mode and output path, rate and mode changes between frames, against
// halving + the restated kernel + a compressor of its own.
TEST_F(Sound3D, FramesMatchTheModelAcrossSettingChanges) {
  struct Step {
    short code, mode, outpath;
  };
  // The steps cross the hard transitions: 64 to 44 taps and back, surround after the other
  // filters, rate code 6 keeping the earlier tables, mode 5 without a filter, and bypass between
  // two filtered frames.
  const Step steps[] = {
      {1, 1, 0}, {1, 1, 0}, {1, 1, 1}, {1, 1, 1}, {0, 2, 1}, {0, 2, 1},
      {5, 3, 0}, {5, 3, 0}, {6, 3, 0}, {2, 4, 1}, {2, 4, 1}, {3, 5, 1},
      {4, 1, 1}, {4, 0, 1}, {4, 2, 1}, {3, 4, 0}, {3, 4, 0},
  };
  const Frame stream = ondrava_test::synthetic_stream(1024 * 18);
  // One model runs through all steps, since filter history and compressor state must carry over
  // each change. A mismatch can therefore stem from an earlier step than the one reported.
  Model model;
  Frame out(1024);
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step &s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    Frame in(stream.begin() + long(i * 1024), stream.begin() + long((i + 1) * 1024));
    Ondrava3DConfigAll(s.code, 1024, in.data(), out.data(), s.mode, s.outpath, 0);
    ASSERT_EQ(Ondrava3DExe(), 0);
    Frame want;
    model.frame(want, s.code, s.mode, s.outpath, in);
    ASSERT_EQ(out, want);
  }
}

TEST_F(Sound3D, WideningOnTheLoudspeakerIsSpeakerWidening) {
  Frame in = ondrava_test::synthetic_stream(512), out(512);
  Ondrava3DConfigAll(1, 512, in.data(), out.data(), 1, 0, 0);
  Ondrava3DExe();
  EXPECT_EQ(s3d::Sound3Dstr.mode, 4);
  EXPECT_EQ(s3d::Sound3Dstr.firFiltLength, 64);
  EXPECT_EQ(s3d::Sound3Dstr.FilterCoeff_d, speakerWideCoeff_44k11);
  Ondrava3DOutputModeConfig(1);
  EXPECT_EQ(s3d::S3Dstr.S3DInitFlag, 1);
  Ondrava3DExe();
  // The set-up starts again from the requested mode 1. The 4 in Sound3Dstr is a derived value; had
  // it replaced the request, widening could not return on the other path.
  EXPECT_EQ(s3d::Sound3Dstr.mode, 1);
  EXPECT_EQ(s3d::Sound3Dstr.firFiltLength, 44);
  EXPECT_EQ(s3d::Sound3Dstr.FilterCoeff_d, wideningCoeff_44kd);
}

TEST_F(Sound3D, LevelInPlaceAndModeFive) {
  const Frame in = ondrava_test::synthetic_stream(4096);
  for (short mode : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(mode);
    // Separate buffers, level 0.
    SetUp();
    Frame a_in = in, a_out(4096);
    Ondrava3DConfigAll(0, 2048, a_in.data(), a_out.data(), mode, 1, 0);
    Ondrava3DExe();
    // Moving the buffers does not raise the set-up flag, so the second half continues with the
    // history and compressor state of the first.
    Ondrava3DInOutConfig(a_in.data() + 2048, a_out.data() + 2048);
    Ondrava3DExe();
    // In place, another level.
    SetUp();
    Frame b = in;
    Ondrava3DConfigAll(0, 2048, b.data(), b.data(), mode, 1, -20);
    Ondrava3DExe();
    Ondrava3DInOutConfig(b.data() + 2048, b.data() + 2048);
    Ondrava3DLevelConfig(12345);
    Ondrava3DExe();
    // Equal output shows two things at once: running in place gives the same samples as separate
    // buffers, and neither the level at configuration nor a change between frames has an effect.
    EXPECT_EQ(a_out, b);
    if (mode == 5) {  // no filter: the compressor over the halved input
      CompMemStruct comp{};
      OndravaCompInit(&comp);
      Frame want = in;
      for (auto &v : want) v = int16_t(v >> 1);
      for (int f = 0; f < 2; ++f) {
        // One compressor block serves both halves, as in the module; a new block for the second
        // half would lose the state built up in the first.
        OndravaCompConfigALL(&comp, want.data() + 2048 * f, 2048, 0, 6);
        OndravaCompExe(&comp);
      }
      EXPECT_EQ(b, want);
    }
  }
}

TEST_F(Sound3D, RefusedFramesWriteNothing) {
  // The output is eight values longer than the longest accepted frame here, so a write past the
  // end would show against the canary.
  Frame in(64, 1000), out(64 + 8, 0x5A5A);
  const Frame canary = out;
  // Null buffers, in any mode.
  for (short mode : {0, 1, 5}) {
    Ondrava3DConfigAll(1, 64, nullptr, out.data(), mode, 1, 0);
    EXPECT_EQ(Ondrava3DExe(), ONDRAVA_3D_BAD_FRAME);
    Ondrava3DConfigAll(1, 64, in.data(), nullptr, mode, 1, 0);
    EXPECT_EQ(Ondrava3DExe(), ONDRAVA_3D_BAD_FRAME);
  }
  // Lengths the filters cannot take, in every filtering mode.
  for (short mode : {1, 2, 3, 4}) {
    // The lengths are zero, negative, odd, just above 8192 and the largest short. The buffers hold
    // far fewer values, so the refusal must come before any sample is copied.
    for (short len : {0, -1, -2, 7, 8194, 32767}) {
      Ondrava3DConfigAll(1, len, in.data(), out.data(), mode, 1, 0);
      EXPECT_EQ(Ondrava3DExe(), ONDRAVA_3D_BAD_FRAME) << mode << " " << len;
    }
  }
  EXPECT_EQ(out, canary);
  // Mode 5 filters nothing: an odd frame is halved and levelled.
  Ondrava3DConfigAll(1, 7, in.data(), out.data(), 5, 1, 0);
  EXPECT_EQ(Ondrava3DExe(), 0);
  // Only seven values may be written; the eighth still has its fill.
  EXPECT_EQ(out[7], 0x5A5A);
}

TEST(Sound3DDigest, MatchesCommittedValue) {
  // History from earlier tests would change the first frames and so the digest. The filter arrays
  // need no clearing, because the first frame's rate code selects tables.
  std::memset(s3d::MidBuffer, 0, sizeof s3d::MidBuffer);
  Ondrava3DInit();
  const Frame stream = ondrava_test::synthetic_stream(2048 * 40, 3);
  ondrava_test::Digest digest;
  Frame out(2048);
  size_t at = 0;
  int step = 0;
  // Codes 0..5 have tables; 6 keeps the 16000 Hz ones.
  for (short code = 0; code <= 6; ++code) {
    for (short mode : {1, 2, 3, 4, 0, 5}) {
      for (short outpath : {0, 1}) {
        const short len = short(step % 3 == 0 ? 2048 : step % 3 == 1 ? 512 : 1000);
        // The 84 frames use 28 * (2048 + 512 + 1000) = 99680 values, more than the 81920 in the
        // stream, so reading starts again at the beginning when a frame would not fit.
        if (at + size_t(len) > stream.size()) at = 0;
        Frame in(stream.begin() + long(at), stream.begin() + long(at) + len);
        at += size_t(len);
        Ondrava3DConfigAll(code, len, in.data(), out.data(), mode, outpath, 0);
        EXPECT_EQ(Ondrava3DExe(), 0);
        // Just the current frame is added, as the rest of out still holds samples from an earlier,
        // longer one.
        digest.add(out.data(), size_t(len));
        ++step;
      }
    }
  }
  // Any change in the samples of any stage changes this value, without telling which stage. On a
  // mismatch the new digest is printed in hexadecimal.
  EXPECT_EQ(digest.value(), 0x2995a25cc526a3f7ull) << std::hex << digest.value();
}

}  // namespace
