// Fixed-point primitives for 32-bit ARM cores with the DSP extension (ARMv5TE
// and later, ARM or Thumb-2 state): the saturating adds map to QADD, QSUB,
// QDADD and QDSUB, the 16 x 16 products to SMULBB and SMLABB. Each one gives
// exactly the result of its portable form in fixed_generic.h for every
// operand; tests/fixed_dsp_test.cpp checks that on the target.
//
// QADD and QSUB come from arm_acle.h. The other four are inline asm, each for
// the reason given at its function: GCC 12's arm_acle.h, at -march=armv5te,
// declares __qadd, __qsub, __qdbl, __smlabb, __smlabt, __smlatb, __smlatt,
// __smlawb and __smlawt, and nothing else of the DSP extension (no __smulbb
// nor any other __smul*, and no __qdadd or __qdsub, which the ACLE does not
// define at all). SMULBB and SMLABB are what the multiplies are for: the
// ARM9E-class cores issue them in one cycle, MUL and MLA in two.
//
// The instructions also set the sticky Q flag when they saturate. Nothing in
// the library reads it, so the asm statements do not declare it.
//
// In constant evaluation each function takes the portable form, so the names
// stay usable in constant expressions on every target. The operations that
// have no single instruction here (saturate32, sat_16, lo16, hi16, the 16-bit
// stores, the wrapping ones and lsr32) are not repeated: ondrava_fixed.h binds
// them to the portable form.
//
// Included only by ondrava_fixed.h, and only when __ARM_FEATURE_DSP is set.
#ifndef ONDRAVA_FIXED_ARMV5TE_H
#define ONDRAVA_FIXED_ARMV5TE_H

#if !defined(__ARM_FEATURE_DSP) || defined(__aarch64__)
#error "fixed_armv5te.h needs a 32-bit ARM target with the DSP extension"
#endif

#include <arm_acle.h>

#include <cstdint>
#include <type_traits>

#include "fixed_generic.h"

namespace ondrava::armv5te {

// QADD: a + b, saturated to 32 bits.
constexpr int32_t sat_add32(int32_t a, int32_t b) {
  if (std::is_constant_evaluated()) return portable::sat_add32(a, b);
  return __qadd(a, b);
}

// QSUB: a - b, saturated to 32 bits.
constexpr int32_t sat_sub32(int32_t a, int32_t b) {
  if (std::is_constant_evaluated()) return portable::sat_sub32(a, b);
  return __qsub(a, b);
}

// QDADD: a + sat(2b), saturated; the doubling saturates on its own first.
// Asm: there is no intrinsic, and __qadd(a, __qdbl(b)) compiles to two QADDs.
constexpr int32_t sat_dadd32(int32_t a, int32_t b) {
  if (std::is_constant_evaluated()) return portable::sat_dadd32(a, b);
  int32_t r;
  __asm__("qdadd %0, %1, %2" : "=r"(r) : "r"(a), "r"(b));
  return r;
}

// QDSUB: a - sat(2b), saturated.
// Asm: there is no intrinsic, and __qsub(a, __qdbl(b)) compiles to QADD and QSUB.
constexpr int32_t sat_dsub32(int32_t a, int32_t b) {
  if (std::is_constant_evaluated()) return portable::sat_dsub32(a, b);
  int32_t r;
  __asm__("qdsub %0, %1, %2" : "=r"(r) : "r"(a), "r"(b));
  return r;
}

// SMULBB: the exact product of the two low halves. The instruction reads only
// bits 0..15 of each register, whatever the upper bits hold.
// Asm: arm_acle.h has no __smulbb, and GCC compiles the product of two int16_t
// values to MUL, not to the 16-bit multiply of the DSP extension.
constexpr int32_t mul_16x16(int16_t x, int16_t y) {
  if (std::is_constant_evaluated()) return portable::mul_16x16(x, y);
  int32_t r;
  __asm__("smulbb %0, %1, %2" : "=r"(r) : "r"(x), "r"(y));
  return r;
}

// SMLABB: acc + x*y, the sum wrapping modulo 2^32 (the instruction only sets
// the Q flag on overflow, it does not saturate).
// Asm: GCC 12 has __smlabb, but treats it as a plain multiply-add; with int16_t
// operands, which it knows to be sign-extended, it emits MLA instead.
constexpr int32_t mac_16x16(int32_t acc, int16_t x, int16_t y) {
  if (std::is_constant_evaluated()) return portable::mac_16x16(acc, x, y);
  int32_t r;
  __asm__("smlabb %0, %1, %2, %3" : "=r"(r) : "r"(x), "r"(y), "r"(acc));
  return r;
}

// Q31 to Q15 with halves rounded up: QADD of the half step, then the high half.
constexpr int16_t round_hi16(int32_t a) {
  if (std::is_constant_evaluated()) return portable::round_hi16(a);
  return static_cast<int16_t>(__qadd(a, 32768) >> 16);
}

}  // namespace ondrava::armv5te

#endif  // ONDRAVA_FIXED_ARMV5TE_H
