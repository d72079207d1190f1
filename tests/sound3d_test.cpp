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
#include "sound3d_state.h"
#include "stream.h"

// Record layouts as a C host sees them.
static_assert(std::is_standard_layout_v<S3DMemStruct> &&
              std::is_trivially_copyable_v<S3DMemStruct>);
static_assert(std::is_standard_layout_v<sSoundModeParameter> &&
              std::is_trivially_copyable_v<sSoundModeParameter>);
static_assert(offsetof(S3DMemStruct, S3DInBuf) == 0);
static_assert(offsetof(S3DMemStruct, S3DOutBuf) == sizeof(void *));
static_assert(offsetof(S3DMemStruct, S3DFrameLength) == 2 * sizeof(void *));
static_assert(offsetof(S3DMemStruct, S3DSamplingRate) == 2 * sizeof(void *) + 2);
static_assert(offsetof(S3DMemStruct, S3DMode) == 2 * sizeof(void *) + 4);
static_assert(offsetof(S3DMemStruct, S3DOutType) == 2 * sizeof(void *) + 6);
static_assert(offsetof(S3DMemStruct, S3DLevel) == 2 * sizeof(void *) + 8);
static_assert(offsetof(S3DMemStruct, S3DInitFlag) == 2 * sizeof(void *) + 10);
static_assert(sizeof(S3DMemStruct) == (sizeof(void *) == 8 ? 32 : 20));
static_assert(offsetof(sSoundModeParameter, samplingRate) == 0);
static_assert(offsetof(sSoundModeParameter, processingSamples) == 2);
static_assert(offsetof(sSoundModeParameter, mode) == 4);
static_assert(offsetof(sSoundModeParameter, firFiltLength) == 6);
static_assert(offsetof(sSoundModeParameter, FilterCoeff_d) == 8);
static_assert(offsetof(sSoundModeParameter, FilterCoeff_c) == 8 + sizeof(void *));
static_assert(sizeof(sSoundModeParameter) == 8 + 2 * sizeof(void *));

namespace {

namespace s3d = ondrava::sound3d;
using Frame = std::vector<int16_t>;
using Kernel = void (*)(int16_t *, int16_t *, int16_t *, int16_t *, int32_t);

// ---- A plain restatement of the kernels, in 64-bit arithmetic. ----
int64_t low16(int64_t v) {
  const int64_t m = v & 0xFFFF;
  return m >= 32768 ? m - 65536 : m;
}
int64_t wrap32(int64_t v) {
  const int64_t m = v & 0xFFFFFFFFLL;
  return m >= 2147483648LL ? m - 4294967296LL : m;
}
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t clamp(int64_t v, int64_t lo, int64_t hi) { return std::min(hi, std::max(lo, v)); }

struct RefFir {
  int taps;
  bool surround;
  // Sum and difference values of the last taps - 1 pairs, oldest first.
  std::vector<int64_t> m, s;

  RefFir(int t, bool sur) : taps(t), surround(sur), m(size_t(t - 1), 0), s(size_t(t - 1), 0) {}

  // h_d, h_c in time order (entry 0 weights the newest pair).
  void run(Frame &frame, const int16_t *h_d, const int16_t *h_c) {
    for (size_t k = 0; k + 1 < frame.size(); k += 2) {
      const int64_t l = frame[k], r = frame[k + 1];
      m.push_back(low16(l + r));
      const int64_t diff = low16(l - r);
      s.push_back(surround ? clamp(floor_div(5 * diff + 2, 4), -32768, 32767) : diff);
      const size_t newest = m.size() - 1;
      int64_t a = 0, b = 0;
      for (int j = 0; j < taps; ++j) {
        a += h_d[j] * m[newest - size_t(j)];
        b += h_c[j] * s[newest - size_t(j)];
      }
      const int64_t A = clamp(floor_div(wrap32(a) + 16384, 32768), -16384, 16384);
      const int64_t B = clamp(floor_div(wrap32(b) + 16384, 32768), -16384, 16384);
      frame[k] = int16_t(clamp(A + B, -32768, 32767));
      frame[k + 1] = int16_t(clamp(A - B, -32768, 32767));
    }
    m.erase(m.begin(), m.end() - (taps - 1));
    s.erase(s.begin(), s.end() - (taps - 1));
  }
};

std::vector<int16_t> reversed(const int16_t *taps, int n) {
  std::vector<int16_t> r(taps, taps + n);
  std::reverse(r.begin(), r.end());
  return r;
}

Frame random_frame(std::mt19937 &rng, size_t values, int shift) {
  Frame f(values);
  for (auto &v : f) {
    v = int16_t(int16_t(rng() & 0xFFFF) >> shift);
    if (rng() % 61 == 0) v = (rng() & 1) ? 32767 : -32768;
  }
  return f;
}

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
  std::mt19937 rng(44);
  for (const Member &k : kMembers) {
    SCOPED_TRACE(k.name);
    for (int tap_kind = 0; tap_kind < 3; ++tap_kind) {
      std::vector<int16_t> h_d(size_t(k.taps)), h_c(size_t(k.taps));
      for (int j = 0; j < k.taps; ++j) {
        // Gentle Q14 taps, full-range taps (accumulators wrap), or extremes.
        const int16_t x = int16_t(rng() & 0xFFFF), y = int16_t(rng() & 0xFFFF);
        h_d[size_t(j)] = tap_kind == 0 ? int16_t(x >> 3) : tap_kind == 1 ? x : int16_t(-32768);
        h_c[size_t(j)] = tap_kind == 0 ? int16_t(y >> 3) : tap_kind == 1 ? y : int16_t(32767);
      }
      auto fd = reversed(h_d.data(), k.taps), fc = reversed(h_c.data(), k.taps);
      RefFir ref(k.taps, k.surround);
      std::vector<int16_t> mid(size_t(2 * (k.taps - 1) + 1200), 0);
      for (int f = 0; f < 12; ++f) {
        const size_t len = 2 * (1 + rng() % 600);
        Frame frame = random_frame(rng, len, int(rng() % 14));
        Frame want = frame;
        ref.run(want, h_d.data(), h_c.data());
        k.fn(frame.data(), fd.data(), fc.data(), mid.data(), int32_t(len));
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
    for (auto &v : fd) v = int16_t(int16_t(rng() & 0xFFFF) >> 2);
    for (auto &v : fc) v = int16_t(int16_t(rng() & 0xFFFF) >> 2);
    const Frame input = random_frame(rng, 2000, 1);
    std::vector<int16_t> mid_a(2 * 127 + 2000, 0), mid_b = mid_a, mid_c = mid_a;
    Frame whole = input, halves = input, pieces = input;
    k.fn(whole.data(), fd.data(), fc.data(), mid_a.data(), 2000);
    k.fn(halves.data(), fd.data(), fc.data(), mid_b.data(), 1000);
    k.fn(halves.data() + 1000, fd.data(), fc.data(), mid_b.data(), 1000);
    for (int at = 0; at < 2000; at += 8) {  // 4 pairs a frame: far shorter than the history
      k.fn(pieces.data() + at, fd.data(), fc.data(), mid_c.data(), 8);
    }
    EXPECT_EQ(whole, halves);
    EXPECT_EQ(whole, pieces);
    const size_t h = size_t(2 * (k.taps - 1));
    EXPECT_TRUE(std::equal(mid_a.begin(), mid_a.begin() + long(h), mid_b.begin()));
    EXPECT_TRUE(std::equal(mid_a.begin(), mid_a.begin() + long(h), mid_c.begin()));
  }
}

// The newest history pair holds (m, s); the frame is one silent pair, so the
// accumulators are exactly m * tap. Also the wrap of the accumulators over
// many taps, and left/right saturation.
TEST(Sound3DKernel, AccumulatorRoundingClampingAndWrap) {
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
  for (short mode : {1, 2, 3, 4}) {
    SCOPED_TRACE(mode);
    std::memset(s3d::MidBuffer, 0, sizeof s3d::MidBuffer);
    initEnhancedSoundMode(1, 256, mode, 1, &rec);
    Frame frame(256, 0);
    frame[0] = frame[1] = 8192;
    execute_3D(frame.data(), frame.data(), &rec);
    for (int l = 0; l < rec.firFiltLength; ++l) {
      const int want = floor_div(rec.FilterCoeff_d[l] + 1, 2);
      ASSERT_EQ(frame[size_t(2 * l)], want) << "lag " << l;
      ASSERT_EQ(frame[size_t(2 * l + 1)], want) << "lag " << l;
    }
    for (size_t i = size_t(2 * rec.firFiltLength); i < frame.size(); ++i) ASSERT_EQ(frame[i], 0);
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
  const int16_t fresh[] = {3, -1, 7, -1, 11, -1, 15, -1};
  for (int i = 0; i < 8; ++i) ASSERT_EQ(mid[size_t(118 + i)], fresh[i]) << i;
}

TEST(Sound3DKernel, LongestFrameStaysInsideItsWorkingBuffer) {
  std::vector<int16_t> fd(64, 100), fc(64, -100), mid(8318 + 16, 0x5A5A);
  Frame frame(8192 + 16, 1234);
  firFilteringFixed64tab(frame.data(), fd.data(), fc.data(), mid.data(), 8192);
  for (size_t i = 8318; i < mid.size(); ++i) ASSERT_EQ(mid[i], 0x5A5A) << i;
  for (size_t i = 8192; i < frame.size(); ++i) ASSERT_EQ(frame[i], 1234) << i;
  EXPECT_EQ(mid[8317], 0);  // difference of the last pair
}

TEST(Sound3DKernel, BadLengthsAndPointersTouchNothing) {
  for (const Member &k : kMembers) {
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
    k.fn(frame.data(), taps.data(), taps.data(), nullptr, 16);
    EXPECT_EQ(frame, Frame(16, 9));
    EXPECT_EQ(mid, std::vector<int16_t>(300, 0));
  }
}

}  // namespace
