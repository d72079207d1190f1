// The fixed-point primitives against a plain 64-bit restatement, over the
// boundary operands crossed with each other, plus the documented edge cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ondrava_fixed.h"
#include "reference.h"

namespace {

using namespace ondrava;

using ondrava_test::clamp;
using ondrava_test::floor_div;
using ondrava_test::sat32;
using ondrava_test::wrap32;

// The values sit on both sides of each threshold. For doubling, 1073741823 gives 2147483646 and
// still fits, while 1073741824 gives 2^31 and saturates. On the negative side -1073741824 doubles
// to exactly INT32_MIN and -1073741825 is the first to saturate.
const std::vector<int32_t> kWords = {
    INT32_MIN,  INT32_MIN + 1, -1073741825, -1073741824, -65536,     -32769,
    -32768,     -32767,        -2,          -1,          0,          1,
    2,          32767,         32768,       65535,       65536,      1073741823,
    1073741824, INT32_MAX - 1, INT32_MAX,   0x12345678,  -0x789ABCDE};
const std::vector<int16_t> kHalves = {INT16_MIN, INT16_MIN + 1, -16384,        -2,       -1, 0, 1,
                                      2,         16384,         INT16_MAX - 1, INT16_MAX};

TEST(FixedPrimitives, SaturatingAddSubtractAgainstWideArithmetic) {
  for (int32_t a : kWords) {
    for (int32_t b : kWords) {
      SCOPED_TRACE("a=" + std::to_string(a) + " b=" + std::to_string(b));
      EXPECT_EQ(sat_add32(a, b), sat32(int64_t{a} + b));
      EXPECT_EQ(sat_sub32(a, b), sat32(int64_t{a} - b));
      // The doubling saturates on its own before the sum does, and the order shows in the result.
      // With a = -1 and b = 2^30 the double clamps to INT32_MAX and the sum is 2147483646;
      // clamping only once at the end would give 2147483647.
      EXPECT_EQ(sat_dadd32(a, b), sat32(a + sat32(2 * int64_t{b})));
      EXPECT_EQ(sat_dsub32(a, b), sat32(a - sat32(2 * int64_t{b})));
      EXPECT_EQ(wrap_add32(a, b), wrap32(int64_t{a} + b));
      EXPECT_EQ(wrap_sub32(a, b), wrap32(int64_t{a} - b));
    }
  }
}

TEST(FixedPrimitives, MultipliesAgainstWideArithmetic) {
  for (int16_t x : kHalves) {
    for (int16_t y : kHalves) {
      SCOPED_TRACE("x=" + std::to_string(x) + " y=" + std::to_string(y));
      // No wrap is needed on the expected side, since the largest product, -32768 * -32768 = 2^30,
      // fits in 32 bits. Only the accumulation below can leave the range, and it wraps instead of
      // saturating.
      EXPECT_EQ(mul_16x16(x, y), int64_t{x} * y);
      for (int32_t acc : kWords) {
        EXPECT_EQ(mac_16x16(acc, x, y), wrap32(acc + int64_t{x} * y));
      }
    }
  }
}

TEST(FixedPrimitives, HalvesRoundingAndClampAgainstWideArithmetic) {
  for (int32_t w : kWords) {
    SCOPED_TRACE("w=" + std::to_string(w));
    // The % of C++ keeps the sign of the dividend, so 65536 is added and the remainder taken again
    // to land in 0 to 65535. For w = -32769 the steps give -32769, 32767 and 32767.
    const int64_t low = ((int64_t{w} % 65536) + 65536) % 65536;
    EXPECT_EQ(lo16(w), low >= 32768 ? low - 65536 : low);
    EXPECT_EQ(hi16(w), floor_div(w, 65536));
    // The rounding add saturates before the high half is taken. Without that, INT32_MAX + 32768
    // would give 32768, which does not fit in 16 bits; with it the result is 32767.
    EXPECT_EQ(round_hi16(w), floor_div(sat32(int64_t{w} + 32768), 65536));
    EXPECT_EQ(sat_16(w), clamp(w, INT16_MIN, INT16_MAX));
    for (int n : {0, 1, 15, 16, 31}) {
      EXPECT_EQ(w >> n, floor_div(w, int64_t{1} << n));
      EXPECT_EQ(wrap_shl32(w, n), wrap32(int64_t{w} * (int64_t{1} << n)));
      // The shift goes through an unsigned word so that zeros enter from the left: -1 shifted by
      // 31 gives 1, where the plain >> above gives -1.
      EXPECT_EQ(lsr32(w, n), static_cast<int32_t>(static_cast<uint32_t>(w) >> n));
    }
  }
}

// Both sides are 64 bits wide, so results of 16 and 32 bits share one table and a value such as
// 32768 is compared without being narrowed.
struct EdgeCase {
  const char *what;
  int64_t got;
  int64_t want;
};

TEST(FixedPrimitives, DocumentedEdgeCases) {
  // The expected values are written out as constants, so these cases do not depend on the helpers
  // that the tests above compare with.
  const EdgeCase cases[] = {
      {"sat_dadd32(0, 2^30) doubles with saturation", sat_dadd32(0, 1073741824), INT32_MAX},
      {"sat_dadd32(-5, -2^30)", sat_dadd32(-5, -1073741824), INT32_MIN},
      {"mul_16x16(-32768, -32768)", mul_16x16(-32768, -32768), 1073741824},
      {"Q15 product to Q31 saturates only for -1 * -1",
       sat_add32(mul_16x16(-32768, -32768), mul_16x16(-32768, -32768)), INT32_MAX},
      {"mac_16x16 wraps", mac_16x16(INT32_MAX, 1, 1), INT32_MIN},
      {"round_hi16(INT32_MAX)", round_hi16(INT32_MAX), 32767},
      {"round_hi16(INT32_MIN)", round_hi16(INT32_MIN), -32768},
      {"round_hi16(32767)", round_hi16(32767), 0},
      {"round_hi16(32768)", round_hi16(32768), 1},
      {"round_hi16(-32769)", round_hi16(-32769), -1},
      {"round_hi16(-32768)", round_hi16(-32768), 0},
      {"-(-32768) in 32 bits", -int32_t{INT16_MIN}, 32768},
      {"16-bit store of 32768", lo16(32768), -32768},
      {"arithmetic shift -1 >> 1", -1 >> 1, -1},
      {"arithmetic shift -3 >> 1", -3 >> 1, -2},
      {"high-half add saturates like sat_16", sat_add32(32767 * 65536, 1 * 65536) >> 16, 32767},
      {"high-half subtract saturates like sat_16", sat_sub32(-32768 * 65536, 65536) >> 16, -32768},
  };
  for (const EdgeCase &c : cases) {
    EXPECT_EQ(c.got, c.want) << c.what;
  }
}

}  // namespace
