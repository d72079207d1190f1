// The driving layer's registry and helpers (drive.h).
#include "drive.h"

#include "registry.h"

namespace ondrava::drive {
namespace {

// constinit has the registry initialized at compile time. The registrars are static objects in
// several files, whose constructors run in no fixed order between files, and each needs it ready.
constinit Registry<Family, 24> g_families;

}  // namespace

Driver::~Driver() = default;

int rate_code(double hz) {
  for (size_t i = 0; i < kEveryRate.size(); ++i)
    if (hz == kEveryRate[i]) return static_cast<int>(i);
  return -1;
}

Registrar::Registrar(const Family &f) { g_families.add(f); }

const Family *family(size_t index) { return g_families.at(index); }

const Family *family_named(const char *name) { return g_families.named(name); }

int max_frame(const Family &f, const double *values) {
  // The first limit whose setting holds its value wins; without a match the family's own maximum
  // applies.
  for (const FrameLimit &l : f.frame_limits)
    if (values[l.setting] == l.value) return l.max_frame;
  return f.max_frame;
}

double held(const Setting &s, double v) {
  // Comparisons with NaN are false, so NaN passes both range checks and gets the default below.
  // Clamping first also keeps huge values and infinities away from the conversion to long. For
  // example, -2.5 becomes -3.0 and gives -3, while 2.4 becomes 2.9 and gives 2.
  if (v <= s.min) return s.min;
  if (v >= s.max) return s.max;
  if (v != v) return s.def;
  if (s.real) return v;
  // Half away from zero; the conversion truncates towards zero.
  return static_cast<double>(static_cast<long>(v < 0 ? v - 0.5 : v + 0.5));
}

}  // namespace ondrava::drive
