// The processor probe and the registry of the families' forms. This is the
// only file that asks which processor it is on.
#include "forms.h"

#include "forms_check.h"

#if defined(ONDRAVA_CHECKED_FORMS)
#include <cstdio>
#include <cstdlib>
#endif

#if defined(ONDRAVA_FORMS_X86)
#include <cpuid.h>
#endif

namespace ondrava::forms {

#if defined(ONDRAVA_FORMS_X86)
// AVX2 with the operating system saving the 256-bit registers.
bool processor_runs_fast_forms() {
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28;
  if ((c & kOsxsave) == 0 || (c & kAvx) == 0) return false;
  unsigned xcr0_lo, xcr0_hi;
  __asm__ volatile("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
  (void)xcr0_hi;
  if ((xcr0_lo & 6u) != 6u) return false;  // XMM and YMM state
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  constexpr unsigned kAvx2 = 1u << 5;
  return (b & kAvx2) != 0;
}
const char *fast_form() { return "avx2"; }
#elif defined(ONDRAVA_FORMS_NEON)
// Every AArch64 core has NEON.
bool processor_runs_fast_forms() { return true; }
const char *fast_form() { return "neon"; }
#else
bool processor_runs_fast_forms() { return false; }
const char *fast_form() { return "portable"; }
#endif

namespace {
// Enrolled at load, before any thread of the host runs.
Family *first = nullptr;
Family *last = nullptr;
}  // namespace

void enrol(Family &f) {
  f.next = nullptr;
  if (last == nullptr) {
    first = &f;
  } else {
    last->next = &f;
  }
  last = &f;
}

void force_portable(bool on) {
  for (Family *f = first; f != nullptr; f = f->next) f->force_portable(f->table, on);
}

const Family *families() { return first; }

#if defined(ONDRAVA_CHECKED_FORMS)
namespace check {

void differs(const char *kernel) {
  std::fputs("ondrava check build: the ", stderr);
  std::fputs(fast_form(), stderr);
  std::fputs(" form of ", stderr);
  std::fputs(kernel, stderr);
  std::fputs(" differs from the portable form\n", stderr);
  std::abort();
}

void outgrown(const char *kernel) {
  std::fputs("ondrava check build: the memory a call of ", stderr);
  std::fputs(kernel, stderr);
  std::fputs(" writes outgrows its comparison pools\n", stderr);
  std::abort();
}

}  // namespace check
#endif

}  // namespace ondrava::forms
