// The driving layer's registry and helpers (drive.h).
#include "drive.h"

#include <cstring>

namespace ondrava::drive {
namespace {

// Filled at load time, before any caller looks; kept in name order.
constexpr size_t kMaxFamilies = 24;
const Family *g_families[kMaxFamilies];
size_t g_count = 0;

}  // namespace

Driver::~Driver() = default;

int rate_code(double hz) {
  for (size_t i = 0; i < kEveryRate.size(); ++i)
    if (hz == kEveryRate[i]) return static_cast<int>(i);
  return -1;
}

Registrar::Registrar(const Family &f) {
  if (g_count == kMaxFamilies) return;
  size_t at = g_count;
  while (at > 0 && std::strcmp(g_families[at - 1]->name, f.name) > 0) {
    g_families[at] = g_families[at - 1];
    --at;
  }
  g_families[at] = &f;
  ++g_count;
}

const Family *family(size_t index) { return index < g_count ? g_families[index] : nullptr; }

const Family *family_named(const char *name) {
  for (size_t i = 0; i < g_count; ++i)
    if (std::strcmp(g_families[i]->name, name) == 0) return g_families[i];
  return nullptr;
}

int max_frame(const Family &f, const double *values) {
  for (const FrameLimit &l : f.frame_limits)
    if (values[l.setting] == l.value) return l.max_frame;
  return f.max_frame;
}

double held(const Setting &s, double v) {
  if (v <= s.min) return s.min;
  if (v >= s.max) return s.max;
  if (v != v) return s.def;
  if (s.real) return v;
  // Half away from zero; the conversion truncates towards zero.
  return static_cast<double>(static_cast<long>(v < 0 ? v - 0.5 : v + 0.5));
}

}  // namespace ondrava::drive
