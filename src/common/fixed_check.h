// The checked build of the fixed-point primitives (ONDRAVA_CHECK_FIXED): the
// same names and signatures as the selected form, each operation checking its
// operands and its result against its contract, and a breach writing the file,
// line and function of the call to standard error before it aborts. The call
// site comes from a defaulted std::source_location argument, so kernels call
// the primitives exactly as in every other build.
//
// What is checked:
//   narrow_16            the value fits 16 bits (a narrowing the caller claims
//                        is in range); wrap_16, the store that wraps on
//                        purpose, is not checked
//   wrap_shl32, lsr32    the shift count lies in 0 ... 31
//   the saturating sums, mul_16x16, mac_16x16, round_hi16
//                        the result equals its definition in 64-bit
//                        arithmetic (so on an ARM core every instruction form
//                        is checked at every call; mul_16x16 also stays
//                        within +-2^30)
// saturate32, sat_16, lo16, hi16, wrap_add32 and wrap_sub32 are defined for
// every operand and are bound unchecked.
//
// The operations stay constexpr; a breach in a constant expression does not
// compile. A developer build: the normal builds never include this header and
// never abort.
//
// Included only by ondrava_fixed.h, after namespace ondrava::selected.
#ifndef ONDRAVA_FIXED_CHECK_H
#define ONDRAVA_FIXED_CHECK_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <source_location>

#if !defined(__cpp_lib_source_location)
#error \
    "the checked build of the primitives needs std::source_location (GCC 11 or clang 15 and later)"
#endif

namespace ondrava::checked {

using here = std::source_location;

// Reports a broken contract at the call site and stops the program.
[[noreturn, gnu::cold]] inline void breach(const char *what, int64_t value, here at) {
  std::fprintf(stderr, "%s:%u: %s: fixed-point contract broken: %s (%lld)\n", at.file_name(),
               static_cast<unsigned>(at.line()), at.function_name(), what,
               static_cast<long long>(value));
  std::abort();
}

constexpr void expect(bool holds, const char *what, int64_t value, here at) {
  if (!holds) breach(what, value, at);
}

constexpr int32_t sat_add32(int32_t a, int32_t b, here at = here::current()) {
  const int32_t r = selected::sat_add32(a, b);
  expect(r == portable::saturate32(int64_t{a} + b), "sat_add32 result", r, at);
  return r;
}

constexpr int32_t sat_sub32(int32_t a, int32_t b, here at = here::current()) {
  const int32_t r = selected::sat_sub32(a, b);
  expect(r == portable::saturate32(int64_t{a} - b), "sat_sub32 result", r, at);
  return r;
}

constexpr int32_t sat_dadd32(int32_t a, int32_t b, here at = here::current()) {
  const int32_t r = selected::sat_dadd32(a, b);
  expect(r == portable::saturate32(a + int64_t{portable::saturate32(2 * int64_t{b})}),
         "sat_dadd32 result", r, at);
  return r;
}

constexpr int32_t sat_dsub32(int32_t a, int32_t b, here at = here::current()) {
  const int32_t r = selected::sat_dsub32(a, b);
  expect(r == portable::saturate32(a - int64_t{portable::saturate32(2 * int64_t{b})}),
         "sat_dsub32 result", r, at);
  return r;
}

constexpr int32_t mul_16x16(int16_t x, int16_t y, here at = here::current()) {
  const int32_t r = selected::mul_16x16(x, y);
  expect(r == int32_t{x} * int32_t{y} && r <= (1 << 30) && r >= -(1 << 30), "mul_16x16 result", r,
         at);
  return r;
}

constexpr int32_t mac_16x16(int32_t acc, int16_t x, int16_t y, here at = here::current()) {
  const int32_t r = selected::mac_16x16(acc, x, y);
  expect(r == portable::wrap_add32(acc, int32_t{x} * int32_t{y}), "mac_16x16 result", r, at);
  return r;
}

constexpr int16_t round_hi16(int32_t a, here at = here::current()) {
  const int16_t r = selected::round_hi16(a);
  expect(r == (portable::saturate32(int64_t{a} + 32768) >> 16), "round_hi16 result", r, at);
  return r;
}

constexpr int32_t wrap_shl32(int32_t a, int n, here at = here::current()) {
  expect(n >= 0 && n < 32, "wrap_shl32 shift count outside 0..31", n, at);
  return selected::wrap_shl32(a, n);
}

constexpr int32_t lsr32(int32_t a, int n, here at = here::current()) {
  expect(n >= 0 && n < 32, "lsr32 shift count outside 0..31", n, at);
  return selected::lsr32(a, n);
}

constexpr int16_t narrow_16(int32_t v, here at = here::current()) {
  expect(v >= INT16_MIN && v <= INT16_MAX, "narrow_16 of a value outside 16 bits", v, at);
  return selected::narrow_16(v);
}

using selected::hi16;
using selected::lo16;
using selected::sat_16;
using selected::saturate32;
using selected::wrap_16;
using selected::wrap_add32;
using selected::wrap_sub32;

}  // namespace ondrava::checked

#endif  // ONDRAVA_FIXED_CHECK_H
