// The two 16-bit stores, and in the checked build (ONDRAVA_CHECK_FIXED) the
// contracts of the primitives: a breach aborts and names the file and line of
// the call, a value at the edge of its contract passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ondrava_fixed.h"

namespace {

using namespace ondrava;

// Both stores keep the low 16 bits of what fits, in constant expressions too.
static_assert(wrap_16(-32768) == -32768 && narrow_16(32767) == 32767);

TEST(FixedStores, WrapKeepsTheLow16Bits) {
  const struct {
    int32_t v;
    int16_t want;
  } cases[] = {{32767, 32767},   {32768, -32768}, {-32769, 32767}, {65536 + 5, 5},
               {-65536 - 5, -5}, {INT32_MAX, -1}, {INT32_MIN, 0},  {-1, -1}};
  for (const auto &c : cases) {
    EXPECT_EQ(wrap_16(c.v), c.want) << c.v;
    EXPECT_EQ(lo16(c.v), c.want) << c.v;
  }
}

#if defined(ONDRAVA_CHECK_FIXED)

// Each helper makes its call on the line before its constant, so that the
// report can be matched to that line.
int16_t narrow_call(int32_t v) { return narrow_16(v); }
constexpr int kNarrowLine = __LINE__ - 1;
int32_t shl_call(int n) { return wrap_shl32(1, n); }
constexpr int kShlLine = __LINE__ - 1;
int32_t lsr_call(int n) { return lsr32(-1, n); }
constexpr int kLsrLine = __LINE__ - 1;

std::string report(int line, const std::string &what) {
  return "fixed_check_test\\.cpp:" + std::to_string(line) + ":.*" + what;
}

TEST(FixedCheckDeathTest, NarrowingOfAValueOutside16BitsAborts) {
  for (int32_t v : {32768, -32769, 65535, INT32_MIN}) {
    EXPECT_DEATH(narrow_call(v), report(kNarrowLine, "narrow_16 of a value outside 16 bits \\(" +
                                                         std::to_string(v) + "\\)"))
        << v;
  }
}

TEST(FixedCheckDeathTest, ShiftCountOutside0To31Aborts) {
  for (int n : {32, -1, 64}) {
    EXPECT_DEATH(shl_call(n), report(kShlLine, "wrap_shl32 shift count")) << n;
    EXPECT_DEATH(lsr_call(n), report(kLsrLine, "lsr32 shift count")) << n;
  }
}

TEST(FixedCheck, OperandsAtTheEdgeOfTheirContractPass) {
  EXPECT_EQ(narrow_call(32767), 32767);
  EXPECT_EQ(narrow_call(-32768), -32768);
  EXPECT_EQ(shl_call(31), INT32_MIN);
  EXPECT_EQ(shl_call(0), 1);
  EXPECT_EQ(lsr_call(31), 1);
  EXPECT_EQ(lsr_call(0), -1);
  // The wrapping store is not a claim: it never aborts.
  EXPECT_EQ(wrap_16(32768), -32768);
}

#else

// Outside the checked build a narrowing is the plain store and never aborts.
TEST(FixedStores, NarrowIsThePlainStoreOutsideTheCheckedBuild) {
  for (int32_t v : {32768, -32769, 65536 + 5, INT32_MIN}) EXPECT_EQ(narrow_16(v), wrap_16(v)) << v;
}

#endif

}  // namespace
