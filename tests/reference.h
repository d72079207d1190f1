// The plain arithmetic of the tests' restatements, in 64 bits: what a
// saturation, a wrap to 32 bits, the low and the high half of a word and a
// division rounded down give, written as the obvious formulas so that a
// restatement built on them stands apart from the library's primitives.
#pragma once

#include <cstdint>

namespace ondrava_test {

inline int64_t clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int64_t sat32(int64_t v) { return clamp(v, INT32_MIN, INT32_MAX); }
inline int64_t sat16(int64_t v) { return clamp(v, INT16_MIN, INT16_MAX); }
// The low 32 bits as a signed value.
inline int64_t wrap32(int64_t v) {
  const int64_t m = v & 0xFFFFFFFFLL;
  return m >= 2147483648LL ? m - 4294967296LL : m;
}
// The low 16 bits as a signed value.
inline int64_t low16(int64_t v) {
  const int64_t m = v & 0xFFFF;
  return m >= 32768 ? m - 65536 : m;
}
// a / b rounded towards minus infinity, for b > 0 or b < 0.
inline int64_t floor_div(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
// The high half of a 32-bit word: v / 65536 rounded down.
inline int64_t high16(int64_t v) { return floor_div(v, 65536); }

}  // namespace ondrava_test
