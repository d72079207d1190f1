// The fixed-point primitives every kernel uses, chosen in this one place.
//
// Kernels include this header and write `using namespace ondrava;`. Each name
// below is bound either to the portable form (fixed_generic.h) or, on a 32-bit
// ARM core with the DSP extension (__ARM_FEATURE_DSP: ARMv5TE and later in ARM
// or Thumb-2 state), to the instruction form of fixed_armv5te.h, which gives
// identical results. Define ONDRAVA_FORCE_PORTABLE to keep the portable set
// everywhere. No code outside common/ defines a primitive or asks which form
// it got; only the tests read kDspPrimitives.
//
// Built with ONDRAVA_CHECK_FIXED (the checked build), the same names are bound
// to fixed_check.h instead: each operation runs the selected form and checks
// its operands and result against its contract (a narrowing that must fit, a
// shift count, a saturated or wrapped result), and a breach aborts with the
// file and line of the call.
#ifndef ONDRAVA_FIXED_H
#define ONDRAVA_FIXED_H

#include <bit>
#include <cstdint>

#include "fixed_generic.h"

#if defined(__ARM_FEATURE_DSP) && !defined(__aarch64__) && !defined(ONDRAVA_FORCE_PORTABLE)
#define ONDRAVA_FIXED_DSP 1
#include "fixed_armv5te.h"
#else
#define ONDRAVA_FIXED_DSP 0
#endif

static_assert(std::endian::native == std::endian::little,
              "packed left/right pairs assume a little-endian memory layout");

namespace ondrava {

// True where the instruction forms are compiled in.
inline constexpr bool kDspPrimitives = ONDRAVA_FIXED_DSP != 0;

// The form of each operation this target runs, before any check: the
// instruction form where there is one, else the portable form.
namespace selected {
#if ONDRAVA_FIXED_DSP
using armv5te::mac_16x16;
using armv5te::mul_16x16;
using armv5te::round_hi16;
using armv5te::sat_add32;
using armv5te::sat_dadd32;
using armv5te::sat_dsub32;
using armv5te::sat_sub32;
#else
using portable::mac_16x16;
using portable::mul_16x16;
using portable::round_hi16;
using portable::sat_add32;
using portable::sat_dadd32;
using portable::sat_dsub32;
using portable::sat_sub32;
#endif
using portable::hi16;
using portable::lo16;
using portable::lsr32;
using portable::narrow_16;
using portable::sat_16;
using portable::saturate32;
using portable::wrap_16;
using portable::wrap_add32;
using portable::wrap_shl32;
using portable::wrap_sub32;
}  // namespace selected

}  // namespace ondrava

#if defined(ONDRAVA_CHECK_FIXED)
#include "fixed_check.h"
#endif

namespace ondrava {

#if defined(ONDRAVA_CHECK_FIXED)
namespace primitives = checked;
#else
namespace primitives = selected;
#endif
using primitives::hi16;
using primitives::lo16;
using primitives::lsr32;
using primitives::mac_16x16;
using primitives::mul_16x16;
using primitives::narrow_16;
using primitives::round_hi16;
using primitives::sat_16;
using primitives::sat_add32;
using primitives::sat_dadd32;
using primitives::sat_dsub32;
using primitives::sat_sub32;
using primitives::saturate32;
using primitives::wrap_16;
using primitives::wrap_add32;
using primitives::wrap_shl32;
using primitives::wrap_sub32;

// Documented edge cases of the reference form, checked at compile time.
static_assert(portable::sat_dadd32(0, 1073741824) == INT32_MAX);
static_assert(portable::sat_dadd32(-5, -1073741824) == INT32_MIN);
static_assert(portable::mul_16x16(-32768, -32768) == 1073741824);
static_assert(portable::sat_add32(1073741824, 1073741824) == INT32_MAX);
static_assert(portable::mac_16x16(INT32_MAX, 1, 1) == INT32_MIN);
static_assert(portable::round_hi16(INT32_MAX) == 32767 &&
              portable::round_hi16(INT32_MIN) == -32768);
static_assert(portable::round_hi16(32767) == 0 && portable::round_hi16(32768) == 1);
static_assert(portable::round_hi16(-32769) == -1 && portable::round_hi16(-32768) == 0);
static_assert(portable::lo16(32768) == -32768 && portable::hi16(-1) == -1);
static_assert(portable::wrap_16(32768) == -32768 && portable::narrow_16(-32768) == -32768);

}  // namespace ondrava

#endif  // ONDRAVA_FIXED_H
