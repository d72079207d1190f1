// Portable fixed-point primitives: the reference form of every operation the
// kernels are built from. Each function is constexpr and free of undefined
// behaviour: wrapping arithmetic is done on uint32_t and converted back, and
// a saturating sum is the plain sum unless it overflows, when it is the limit
// on its operands' side. The DSP-extension form for ARM cores must give the
// same result for every operand.
#ifndef ONDRAVA_FIXED_GENERIC_H
#define ONDRAVA_FIXED_GENERIC_H

#include <cstdint>

static_assert((-3 >> 1) == -2, "arithmetic right shift of negative values is required");
static_assert(static_cast<int16_t>(static_cast<uint16_t>(0x8000u)) == -32768,
              "two's complement narrowing is required");

namespace ondrava::portable {

// Clamps an exact integer to the int32_t range.
constexpr int32_t saturate32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// The saturated result of a sum or difference that overflowed: the side of
// its first operand (overflow needs the second on the same side, or for a
// difference the opposite one).
constexpr int32_t saturated_like(int32_t a) { return (a >> 31) ^ INT32_MAX; }

// a + b, saturated to 32 bits. (The overflow flag gives the same result as a
// 64-bit sum clamped to 32 bits, in fewer instructions.)
constexpr int32_t sat_add32(int32_t a, int32_t b) {
  int32_t r = 0;
  return __builtin_add_overflow(a, b, &r) ? saturated_like(a) : r;
}

// a - b, saturated to 32 bits.
constexpr int32_t sat_sub32(int32_t a, int32_t b) {
  int32_t r = 0;
  return __builtin_sub_overflow(a, b, &r) ? saturated_like(a) : r;
}

// a + sat(2b), saturated: b is doubled with saturation first.
constexpr int32_t sat_dadd32(int32_t a, int32_t b) { return sat_add32(a, sat_add32(b, b)); }

// a - sat(2b), saturated.
constexpr int32_t sat_dsub32(int32_t a, int32_t b) { return sat_sub32(a, sat_add32(b, b)); }

// Exact 16 x 16 product. |result| <= 2^30, so it always fits.
constexpr int32_t mul_16x16(int16_t x, int16_t y) {
  return static_cast<int32_t>(x) * static_cast<int32_t>(y);
}

// acc + x*y, wrapping modulo 2^32 (no saturation).
constexpr int32_t mac_16x16(int32_t acc, int16_t x, int16_t y) {
  return static_cast<int32_t>(static_cast<uint32_t>(acc) + static_cast<uint32_t>(mul_16x16(x, y)));
}

// v clamped to [-32768, 32767].
constexpr int16_t sat_16(int32_t v) {
  return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : (v < INT16_MIN ? INT16_MIN : v));
}

// Low 16 bits of w, read as signed (a low half of 0x8000 reads as -32768).
constexpr int16_t lo16(int32_t w) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(w) & 0xFFFFu));
}

// A 16-bit store that keeps the low 16 bits of v on purpose: a value outside
// [-32768, 32767] wraps (32768 stores -32768). The same bits as lo16; the
// name says that the wrap is meant. (Conversion to a narrower signed type is
// modular in C++20.)
constexpr int16_t wrap_16(int32_t v) { return static_cast<int16_t>(v); }

// A 16-bit store of a value the caller knows to lie in [-32768, 32767]. The
// checked build aborts when it does not; every other build stores the low 16
// bits, in the same instructions as wrap_16.
constexpr int16_t narrow_16(int32_t v) { return wrap_16(v); }

// High 16 bits of w, read as signed (w >> 16, arithmetic).
constexpr int16_t hi16(int32_t w) { return static_cast<int16_t>(w >> 16); }

// Q31 to Q15 with halves rounded up: sat_add32(a, 32768) >> 16.
constexpr int16_t round_hi16(int32_t a) { return hi16(sat_add32(a, 32768)); }

// Plain 32-bit arithmetic, wrapping modulo 2^32.
constexpr int32_t wrap_add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrap_sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// a << n for 0 <= n < 32, wrapping (bits shifted out are lost, also for negative a).
constexpr int32_t wrap_shl32(int32_t a, int n) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << n);
}
// Logical shift right of the 32-bit pattern, 0 <= n < 32.
constexpr int32_t lsr32(int32_t a, int n) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) >> n);
}

}  // namespace ondrava::portable

#endif  // ONDRAVA_FIXED_GENERIC_H
