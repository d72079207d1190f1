// The instruction form of the fixed-point primitives against the portable
// form, operand for operand: every boundary word crossed with every other, then
// a few million random operands biased toward the saturation and wrap
// thresholds. On a build without the DSP form the comparison is skipped; the
// check of which form was compiled runs everywhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixed_form.h"
#include "ondrava_fixed.h"

namespace {

namespace P = ondrava::portable;

// The form the target must get: the instruction form on ARMv5TE in ARM state,
// the portable one on x86-64 and AArch64. Elsewhere the library and the tests
// must at least agree.
TEST(FixedForm, TargetGetsItsForm) {
  EXPECT_EQ(ondrava::library_uses_dsp_primitives(), ondrava::kDspPrimitives)
      << "the library and the tests were compiled with different primitive forms";
#if defined(__ARM_ARCH_5TE__) && !defined(__thumb__) && !defined(ONDRAVA_FORCE_PORTABLE)
  EXPECT_TRUE(ondrava::kDspPrimitives);
  EXPECT_TRUE(ondrava::library_uses_dsp_primitives());
#elif defined(__x86_64__) || defined(__aarch64__) || defined(ONDRAVA_FORCE_PORTABLE)
  EXPECT_FALSE(ondrava::kDspPrimitives);
  EXPECT_FALSE(ondrava::library_uses_dsp_primitives());
#endif
}

// The bound names still evaluate in constant expressions (through the portable
// form) whichever form runs.
static_assert(ondrava::sat_dadd32(0, 1073741824) == INT32_MAX);
static_assert(ondrava::sat_dsub32(0, -1073741824) == INT32_MAX);
static_assert(ondrava::mac_16x16(INT32_MAX, 1, 1) == INT32_MIN);
static_assert(ondrava::round_hi16(32768) == 1);

const std::vector<int32_t> kWords = {INT32_MIN,
                                     INT32_MIN + 1,
                                     INT32_MIN + 2,
                                     -1073741825,
                                     -1073741824,
                                     -1073741823,
                                     -65537,
                                     -65536,
                                     -32769,
                                     -32768,
                                     -32767,
                                     -2,
                                     -1,
                                     0,
                                     1,
                                     2,
                                     32767,
                                     32768,
                                     32769,
                                     65535,
                                     65536,
                                     1073741822,
                                     1073741823,
                                     1073741824,
                                     1073741825,
                                     INT32_MAX - 32768,
                                     INT32_MAX - 32767,
                                     INT32_MAX - 1,
                                     INT32_MAX,
                                     0x12345678,
                                     -0x789ABCDE,
                                     0x7FFF8000,
                                     0x00008000,
                                     static_cast<int32_t>(0x80007FFF),
                                     static_cast<int32_t>(0xFFFF7FFF)};

class Operands {
 public:
  // Uniform words, small values, and values just around +-2^30, +-2^31 and
  // the 32768 rounding step, so that each saturation branch is taken often.
  int32_t word() {
    const uint32_t r = next();
    const int32_t jitter = static_cast<int32_t>(next() & 0xFFFF) - 32768;
    switch (r % 6) {
      case 0:
      case 1:
        return static_cast<int32_t>(next());
      case 2:
        return jitter;
      case 3:
        return static_cast<int32_t>((r & 8) ? 1073741824u : 3221225472u) + jitter;
      case 4:
        return (r & 8) ? INT32_MAX - (jitter & 0x7FFF) : INT32_MIN + (jitter & 0x7FFF);
      default:
        return kWords[next() % kWords.size()];
    }
  }
  int32_t next_raw() { return static_cast<int32_t>(next()); }

 private:
  uint32_t next() {  // xorshift32
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  uint32_t s_ = 0x9E3779B9u;
};

// Every saturating and rounding primitive for one pair of words; returns the
// first mismatch, or an empty string.
std::string compare_words(int32_t a, int32_t b) {
  using namespace ondrava;
  auto show = [&](const char *what, int64_t dsp, int64_t ref) {
    return std::string(what) + "(" + std::to_string(a) + ", " + std::to_string(b) + "): dsp " +
           std::to_string(dsp) + ", portable " + std::to_string(ref);
  };
  if (sat_add32(a, b) != P::sat_add32(a, b))
    return show("sat_add32", sat_add32(a, b), P::sat_add32(a, b));
  if (sat_sub32(a, b) != P::sat_sub32(a, b))
    return show("sat_sub32", sat_sub32(a, b), P::sat_sub32(a, b));
  if (sat_dadd32(a, b) != P::sat_dadd32(a, b))
    return show("sat_dadd32", sat_dadd32(a, b), P::sat_dadd32(a, b));
  if (sat_dsub32(a, b) != P::sat_dsub32(a, b))
    return show("sat_dsub32", sat_dsub32(a, b), P::sat_dsub32(a, b));
  if (round_hi16(a) != P::round_hi16(a)) return show("round_hi16", round_hi16(a), P::round_hi16(a));
  // Products of halves taken from the words: the instruction form must read
  // only the half it is given, whatever else the register held.
  const int16_t hs[4] = {lo16(a), hi16(a), lo16(b), hi16(b)};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const int16_t x = hs[i], y = hs[j];
      if (mul_16x16(x, y) != P::mul_16x16(x, y))
        return show("mul_16x16 of halves", mul_16x16(x, y), P::mul_16x16(x, y));
      if (mac_16x16(a, x, y) != P::mac_16x16(a, x, y))
        return show("mac_16x16 of halves", mac_16x16(a, x, y), P::mac_16x16(a, x, y));
    }
  }
  return {};
}

class FixedDsp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ondrava::kDspPrimitives) GTEST_SKIP() << "this build uses the portable primitives only";
  }
};

TEST_F(FixedDsp, BoundaryWordsCrossedAgreeWithPortable) {
  for (int32_t a : kWords) {
    for (int32_t b : kWords) {
      const std::string bad = compare_words(a, b);
      ASSERT_TRUE(bad.empty()) << bad;
    }
  }
}

TEST_F(FixedDsp, EveryHalfPairAtBoundaryAccumulatorsAgreeWithPortable) {
  // All 2^16 values of x against the boundary halves, so every sign and
  // magnitude of the product is reached, accumulated onto boundary words.
  const int16_t ys[] = {INT16_MIN, INT16_MIN + 1, -2, -1, 0, 1, 2, INT16_MAX - 1, INT16_MAX};
  const int32_t accs[] = {INT32_MIN, -1073741824, -1, 0, 1, 1073741824, INT32_MAX};
  for (int32_t xi = INT16_MIN; xi <= INT16_MAX; ++xi) {
    const auto x = static_cast<int16_t>(xi);
    for (int16_t y : ys) {
      ASSERT_EQ(ondrava::mul_16x16(x, y), P::mul_16x16(x, y)) << x << " * " << y;
      for (int32_t acc : accs) {
        ASSERT_EQ(ondrava::mac_16x16(acc, x, y), P::mac_16x16(acc, x, y))
            << acc << " + " << x << " * " << y;
      }
    }
  }
}

TEST_F(FixedDsp, RandomOperandsAgreeWithPortable) {
  Operands ops;
  for (int i = 0; i < 1000000; ++i) {
    const int32_t a = ops.word();
    const int32_t b = (i & 1) ? ops.word() : ops.next_raw();
    const std::string bad = compare_words(a, b);
    ASSERT_TRUE(bad.empty()) << bad;
  }
}

TEST_F(FixedDsp, ChainedLikeTheKernelsAgreeWithPortable) {
  // The error-feedback rounding and repeated saturated doubling of the
  // kernels, run as long chains so that results feed back into operands.
  Operands ops;
  int32_t e = 0, pe = 0, acc = 0, pacc = 0;
  for (int i = 0; i < 200000; ++i) {
    const int32_t a = ops.word();
    const int32_t t = ondrava::sat_dadd32(e, a);
    const int32_t pt = P::sat_dadd32(pe, a);
    const int16_t y = ondrava::round_hi16(t);
    const int16_t py = P::round_hi16(pt);
    ASSERT_EQ(y, py) << "step " << i;
    e = ondrava::wrap_sub32(t, ondrava::wrap_shl32(y, 16));
    pe = P::wrap_sub32(pt, P::wrap_shl32(py, 16));
    acc = ondrava::mac_16x16(ondrava::sat_dsub32(acc, e), y, ondrava::lo16(a));
    pacc = P::mac_16x16(P::sat_dsub32(pacc, pe), py, P::lo16(a));
    ASSERT_EQ(acc, pacc) << "step " << i;
    int32_t d = ondrava::mul_16x16(ondrava::hi16(acc), y), pd = P::mul_16x16(P::hi16(pacc), py);
    for (int n = 0; n < 5; ++n) {
      d = ondrava::sat_add32(d, d);
      pd = P::sat_add32(pd, pd);
    }
    ASSERT_EQ(ondrava::sat_sub32(d, a), P::sat_sub32(pd, a)) << "step " << i;
  }
}

}  // namespace
