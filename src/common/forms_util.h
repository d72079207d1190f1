// Helpers shared by the fast forms of the kernels (the <Module>/x86/ and
// <Module>/arm/ folders).
#ifndef ONDRAVA_FORMS_UTIL_H
#define ONDRAVA_FORMS_UTIL_H

#include <cstddef>
#include <cstdint>

// Marks a function compiled for AVX2 in a library built for the baseline
// x86-64 processor; the kernel table calls it only where AVX2 is there. Every
// helper a marked function calls with vector types must be marked too.
#define ONDRAVA_AVX2 __attribute__((target("avx2")))

namespace ondrava::forms {

// True when the byte ranges [a, a + a_bytes) and [b, b + b_bytes) do not meet.
// A fast form that reorders its reads and writes runs the portable form
// instead when its buffers overlap, so that even such calls give the same
// result.
inline bool disjoint(const void *a, size_t a_bytes, const void *b, size_t b_bytes) {
  const uintptr_t x = reinterpret_cast<uintptr_t>(a);
  const uintptr_t y = reinterpret_cast<uintptr_t>(b);
  return x + a_bytes <= y || y + b_bytes <= x;
}

// The fallback and switch of a fast form: with its buffers apart, the case
// n among kCases runs `fast.template operator()<n>()` (a filter or effect
// written for that tap count, section count or kind); buffers that meet, or
// an n the form has no case for, run `portable()`.
template <int... kCases, typename Fast, typename Portable>
inline void fast_or_portable(bool apart, int n, Fast fast, Portable portable) {
  const bool ran = apart && ((n == kCases && (fast.template operator()<kCases>(), true)) || ...);
  if (!ran) portable();
}

}  // namespace ondrava::forms

#endif  // ONDRAVA_FORMS_UTIL_H
