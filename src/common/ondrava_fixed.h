// The fixed-point primitives every kernel uses, chosen in this one place.
//
// Kernels include this header and write `using namespace ondrava;`. Each name
// below is bound to the portable form (fixed_generic.h); a build for a core
// with the DSP extension may bind some of them to an instruction form instead,
// which must give identical results. Define ONDRAVA_FORCE_PORTABLE to keep the
// portable set everywhere. No code outside common/ defines a primitive.
#ifndef ONDRAVA_FIXED_H
#define ONDRAVA_FIXED_H

#include <bit>
#include <cstdint>

#include "fixed_generic.h"

static_assert(std::endian::native == std::endian::little,
              "packed left/right pairs assume a little-endian memory layout");

namespace ondrava {

using portable::hi16;
using portable::lo16;
using portable::lsr32;
using portable::mac_16x16;
using portable::mul_16x16;
using portable::round_hi16;
using portable::sat_16;
using portable::sat_add32;
using portable::sat_dadd32;
using portable::sat_dsub32;
using portable::sat_sub32;
using portable::saturate32;
using portable::wrap_add32;
using portable::wrap_shl32;
using portable::wrap_sub32;

// Documented edge cases, checked at compile time.
static_assert(sat_dadd32(0, 1073741824) == INT32_MAX);
static_assert(sat_dadd32(-5, -1073741824) == INT32_MIN);
static_assert(mul_16x16(-32768, -32768) == 1073741824);
static_assert(sat_add32(1073741824, 1073741824) == INT32_MAX);
static_assert(mac_16x16(INT32_MAX, 1, 1) == INT32_MIN);
static_assert(round_hi16(INT32_MAX) == 32767 && round_hi16(INT32_MIN) == -32768);
static_assert(round_hi16(32767) == 0 && round_hi16(32768) == 1);
static_assert(round_hi16(-32769) == -1 && round_hi16(-32768) == 0);
static_assert(lo16(32768) == -32768 && hi16(-1) == -1);

}  // namespace ondrava

#endif  // ONDRAVA_FIXED_H
