// ondrava-fx: loudness; see loudness.h.
#include "loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace fx {
namespace {
ebur128_state *state_of(void *p) { return static_cast<ebur128_state *>(p); }
}  // namespace

Loudness::Loudness(int rate_hz) {
  // Two channels, so add() takes interleaved pairs. lufs() needs the first mode and true_peak_db()
  // the second; without its mode either would return -inf.
  state_ =
      ebur128_init(2, static_cast<unsigned long>(rate_hz), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  if (state_ == nullptr) throw std::runtime_error("cannot measure the loudness");
}

Loudness::~Loudness() {
  // The library wants the address of a typed pointer, which state_ is not.
  ebur128_state *st = state_of(state_);
  ebur128_destroy(&st);
}

void Loudness::add(const int16_t *stereo, long pairs) {
  // A negative count would turn into a huge size_t, so it is skipped like zero.
  if (pairs > 0 &&
      ebur128_add_frames_short(state_of(state_), stereo, static_cast<size_t>(pairs)) != 0)
    throw std::runtime_error("cannot measure the loudness");
}

double Loudness::lufs() const {
  double l = 0;
  if (ebur128_loudness_global(state_of(state_), &l) != EBUR128_SUCCESS || !std::isfinite(l))
    return -INFINITY;
  return l;
}

double Loudness::true_peak_db() const {
  double peak = 0;
  for (unsigned ch = 0; ch < 2; ++ch) {
    double p = 0;
    if (ebur128_true_peak(state_of(state_), ch, &p) == EBUR128_SUCCESS) peak = std::max(peak, p);
  }
  // Full scale, 1.0, gives 0 dB and 0.5 gives -6.0; zero has no logarithm.
  return peak > 0 ? 20 * std::log10(peak) : -INFINITY;
}

namespace {
std::string level_text(double v, const char *unit) {
  char s[32];
  // Values within 0.05 of zero print as 0.0, so -0.04 does not become "-0.0".
  if (!std::isfinite(v))
    std::snprintf(s, sizeof s, "-inf %s", unit);
  else
    std::snprintf(s, sizeof s, "%.1f %s", std::abs(v) < 0.05 ? 0.0 : v, unit);
  return s;
}
}  // namespace

std::string lufs_text(double lufs) { return level_text(lufs, "LUFS"); }
std::string dbtp_text(double db) { return level_text(db, "dBTP"); }

}  // namespace fx
