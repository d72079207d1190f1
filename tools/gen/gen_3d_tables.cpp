// output: src/3D_Sound/Ondrava3DSoundTable_designed.cpp
// Designs the widening, dynamic and surround coefficient tables of the 3D
// sound stage and writes them as a C++ source file to the path given, or to
// standard output.
//
// Each family is one design at 44100 Hz, built as two paths in Q14 units:
//   own    the direct path a channel hears of itself,
//   cross  the path by which it also hears the opposite channel;
// and the table pair is d = own + cross (sum channel), c = own - cross
// (difference channel), so that (d + c) / 2 = own and (d - c) / 2 = cross.
//
//   widening  own: a short direct filter with a damped tail; cross: a
//             low-passed pulse from lag 24 (0.54 ms), peaking at lag 25.
//   surround  own: a shorter direct filter; cross: a slower pulse from lag 20
//             (0.45 ms), peaking at lag 25.
//   dynamic   d: a late main lobe at lag 18 (0.41 ms) over a low floor, with a
//             dip before it; c: the same lobe at 0.4 with a small early pulse.
//
// The other rates resample each path's impulse response with a windowed sinc
// band-limited to the lower of the two Nyquist frequencies, so every delay
// stays the same in milliseconds and the sums stay the same. The direct paths
// of the resampled widening and surround designs are aligned 0.6 samples
// (13.6 us) later, the alignment of the 48000 Hz widening direct filter.
// Each table keeps 44 taps (entries 44..63 zero). A few entries are fixed
// tuning values (the 48000 Hz widening head, the dynamic 48000 Hz ends and
// 16000 Hz peak): they are set on the resampled path, and its other entries
// are scaled so that the path keeps its sum. Every rate of a family has the
// same sums: widening d 1.19, c 0.09; surround d 1.10, c 0.10; dynamic d 1.59,
// c 0.77 (in units of 16384).
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "gen_output.h"

namespace {

constexpr int kTaps = 44;
constexpr int kEntries = 64;
constexpr double kPi = 3.14159265358979323846;
constexpr double kBaseRate = 44100.0;

struct Rate {
  const char *tag;
  double hz;
};
constexpr Rate kRates[] = {{"48k", 48000.0}, {"44k", 44100.0}, {"32k", 32000.0},
                           {"24k", 24000.0}, {"22k", 22050.0}, {"16k", 16000.0}};

using Response = std::vector<double>;  // Q14 units, lag 0 first

// Scales `shape` so that its entries add up to `sum`.
Response scaled_to(Response shape, double sum) {
  double s = 0;
  for (double v : shape) s += v;
  for (double &v : shape) v *= sum / s;
  return shape;
}

Response add(const Response &a, const Response &b, double kb = 1.0) {
  Response r(static_cast<size_t>(kTaps), 0.0);
  for (size_t i = 0; i < r.size(); ++i) r[i] = a[i] + kb * b[i];
  return r;
}

// A direct filter: the given head, then a damped oscillating tail scaled so
// that the whole path adds up to `sum`.
Response direct_path(const std::vector<double> &head, double sum, double decay, double period,
                     int tail_end) {
  Response tail(static_cast<size_t>(kTaps), 0.0);
  const int start = static_cast<int>(head.size());
  for (int l = start; l < tail_end; ++l) {
    const double t = l - start;
    tail[static_cast<size_t>(l)] = -std::exp(-t / decay) * (0.6 + std::cos(2 * kPi * t / period));
  }
  double head_sum = 0;
  for (double v : head) head_sum += v;
  Response r = scaled_to(tail, sum - head_sum);
  for (size_t i = 0; i < head.size(); ++i) r[i] = head[i];
  return r;
}

// A low-passed pulse t^k exp(-t / tau) starting at lag `onset` - 0.5, with its
// peak k * tau later, scaled to `sum`. Zero before `onset`.
Response pulse(int onset, double k, double tau, double sum) {
  Response r(static_cast<size_t>(kTaps), 0.0);
  for (int l = onset; l < kTaps; ++l) {
    const double t = l - onset + 0.5;
    r[static_cast<size_t>(l)] = std::pow(t, k) * std::exp(-t / tau);
  }
  return scaled_to(r, sum);
}

constexpr double kQ14 = 16384.0;

Response widening_own() {
  return direct_path({0, 14535, 4521, -7704, 1673}, 0.64 * kQ14, 3.0, 5.0, 24);
}
Response widening_cross() { return pulse(24, 1.0, 1.5, 0.55 * kQ14); }
Response surround_own() { return direct_path({0, 14189, 605, -4516}, 0.60 * kQ14, 2.5, 6.0, 20); }
Response surround_cross() { return pulse(20, 2.0, 2.75, 0.50 * kQ14); }

constexpr double kLobeSum = 700 + 5508 + 11999 + 8086 + 1100;

// The dynamic lobe around lag 18.
Response dynamic_lobe() {
  Response r(static_cast<size_t>(kTaps), 0.0);
  const double lobe[] = {0, 700, 5508, 11999, 8086, 1100, 0};
  for (int i = 0; i < 7; ++i) r[static_cast<size_t>(15 + i)] = lobe[i];
  return r;
}
Response dynamic_d() {
  Response floor(static_cast<size_t>(kTaps), 0.0);
  for (int l = 0; l < kTaps; ++l) {
    if (l < 5 || l > 23) floor[static_cast<size_t>(l)] = 190.0;
  }
  Response dip(static_cast<size_t>(kTaps), 0.0);
  for (int l = 5; l <= 13; ++l) dip[static_cast<size_t>(l)] = std::sin(kPi * (l - 4) / 10.0);
  const Response base = add(dynamic_lobe(), floor);
  double base_sum = 0;
  for (double v : base) base_sum += v;
  return add(base, scaled_to(dip, 1.59 * kQ14 - base_sum));
}
Response dynamic_c() {
  Response early(static_cast<size_t>(kTaps), 0.0);
  early[1] = 1, early[2] = 2, early[3] = 1;
  const Response lobe = scaled_to(dynamic_lobe(), 0.4 * kLobeSum);
  return add(lobe, scaled_to(early, 0.77 * kQ14 - 0.4 * kLobeSum));
}

// Blackman-windowed sinc, zero beyond |u| = kHalfWidth.
constexpr double kHalfWidth = 12.0;
double kernel(double u) {
  if (std::fabs(u) >= kHalfWidth) return 0.0;
  const double s = u == 0.0 ? 1.0 : std::sin(kPi * u) / (kPi * u);
  const double w =
      0.42 + 0.5 * std::cos(kPi * u / kHalfWidth) + 0.08 * std::cos(2 * kPi * u / kHalfWidth);
  return s * w;
}

// The base response at another rate, delayed by `align` base samples.
Response resample(const Response &h, double hz, double align) {
  if (hz == kBaseRate) return h;
  const double rho = hz / kBaseRate;  // output samples per base sample
  const double beta = std::min(1.0, rho);
  Response r(static_cast<size_t>(kTaps), 0.0);
  for (int l = 0; l < kTaps; ++l) {
    double acc = 0;
    for (int k = 0; k < kTaps; ++k) {
      acc += h[static_cast<size_t>(k)] * (beta / rho) * kernel(beta * (l / rho - align - k));
    }
    r[static_cast<size_t>(l)] = acc;
  }
  return r;
}

constexpr double kDirectAlign = 0.6;

// Entries fixed by tuning, set on the resampled response before its free
// entries are scaled back to the path's sum.
struct Pin {
  int entry;
  double value;
};
using Pins = std::vector<Pin>;

// Sets the pinned entries and scales the others so that the response adds up
// to `sum` again.
Response pinned(Response h, const Pins &pins, double sum) {
  std::vector<bool> fixed(h.size(), false);
  double fixed_sum = 0, free_sum = 0;
  for (const Pin &p : pins) {
    h[static_cast<size_t>(p.entry)] = p.value;
    fixed[static_cast<size_t>(p.entry)] = true;
    fixed_sum += p.value;
  }
  for (size_t i = 0; i < h.size(); ++i) {
    if (!fixed[i]) free_sum += h[i];
  }
  for (size_t i = 0; i < h.size(); ++i) {
    if (!fixed[i]) h[i] *= (sum - fixed_sum) / free_sum;
  }
  return h;
}

std::vector<int> quantise(const Response &h) {
  std::vector<int> v(static_cast<size_t>(kEntries), 0);
  for (int l = 0; l < kTaps; ++l) {
    const long q = std::lround(h[static_cast<size_t>(l)]);
    v[static_cast<size_t>(l)] = static_cast<int>(std::clamp(q, -32768L, 32767L));
  }
  return v;
}

// A two-path family (widening, surround) at one rate: own and cross resampled,
// pinned and kept at their sums, then d = own + cross and c = own - cross.
struct PathPair {
  Response own, cross;
  double own_sum, cross_sum;
};
std::pair<std::vector<int>, std::vector<int>> two_path_tables(const PathPair &base, double hz,
                                                              const Pins &own_pins,
                                                              const Pins &cross_pins) {
  const Response own = pinned(resample(base.own, hz, kDirectAlign), own_pins, base.own_sum);
  const Response cross = pinned(resample(base.cross, hz, 0), cross_pins, base.cross_sum);
  return {quantise(add(own, cross)), quantise(add(own, cross, -1))};
}

}  // namespace

int main(int argc, char **argv) {
  std::ostringstream out;
  out << "// Generated by tools/gen/gen_3d_tables.cpp; do not edit. Regenerate with\n"
         "//   gen_3d_tables src/3D_Sound/Ondrava3DSoundTable_designed.cpp\n"
         "// Widening, dynamic and surround coefficient tables, Q14, time order; 44 taps\n"
         "// and a zero tail. d filters the sum of the channels, c their difference.\n"
         "#include \"Ondrava3DSoundTable.h\"\n\n"
         "// clang-format off\n";
  const PathPair widening{widening_own(), widening_cross(), 0.64 * kQ14, 0.55 * kQ14};
  const PathPair surround{surround_own(), surround_cross(), 0.60 * kQ14, 0.50 * kQ14};
  const Response dyn_d = dynamic_d(), dyn_c = dynamic_c();
  for (const Rate &r : kRates) {
    const std::string tag = r.tag;
    const bool is48k = tag == "48k";
    // The 48000 Hz widening direct filter starts -1680, 8840, 13867, with a
    // cross-feed leak of 1, 1, 0 over the same entries.
    const Pins w_own = is48k ? Pins{{0, -1680}, {1, 8840}, {2, 13867}} : Pins{};
    const Pins w_cross = is48k ? Pins{{0, 1}, {1, 1}, {2, 0}} : Pins{};
    const auto [wd, wc] = two_path_tables(widening, r.hz, w_own, w_cross);
    const auto [sd, sc] = two_path_tables(surround, r.hz, {}, {});
    Pins d_pins;
    if (is48k) d_pins = {{0, 188}, {43, 191}};
    if (tag == "16k") d_pins = {{6, 20580}};
    const auto dd = quantise(pinned(resample(dyn_d, r.hz, 0), d_pins, 1.59 * kQ14));
    const auto dc = quantise(pinned(resample(dyn_c, r.hz, 0), {}, 0.77 * kQ14));
    out << "\n// " << static_cast<int>(r.hz) << " Hz\n";
    gen::write_int16_table(out, "wideningCoeff_" + tag + "d", "kSound3DTableLength", wd);
    gen::write_int16_table(out, "wideningCoeff_" + tag + "c", "kSound3DTableLength", wc);
    gen::write_int16_table(out, "dynamicCoeff_" + tag + "d", "kSound3DTableLength", dd);
    gen::write_int16_table(out, "dynamicCoeff_" + tag + "c", "kSound3DTableLength", dc);
    gen::write_int16_table(out, "surroundCoeff_" + tag + "d", "kSound3DTableLength", sd);
    gen::write_int16_table(out, "surroundCoeff_" + tag + "c", "kSound3DTableLength", sc);
  }
  out << "// clang-format on\n";

  return gen::write_output(argc, argv, out.str());
}
