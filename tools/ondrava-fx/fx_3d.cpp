// ondrava-fx 3d: the 3D sound stage, in one of its four sound modes, for the
// loudspeaker or the earphone output. --print-response shows, for the
// stream's rate, how each mode's filter pair sounds: the magnitude response
// of the path by which a channel hears itself, (d + c) / 2, and of the path by
// which it hears the opposite channel, (d - c) / 2.
#include <ondrava/Ondrava3DSound_wide.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "effect.h"

namespace {

// Magnitude in dB of the FIR h (time order, Q14) at f Hz.
double magnitude_db(const double *h, int taps, double f, int rate_hz) {
  double re = 0, im = 0;
  for (int n = 0; n < taps; ++n) {
    const double w = 2 * M_PI * f * n / rate_hz;
    re += h[n] * std::cos(w);
    im -= h[n] * std::sin(w);
  }
  const double mag = std::sqrt(re * re + im * im);
  return mag > 1e-9 ? 20 * std::log10(mag) : -180.0;
}

// The filter pairs as the mode set-up chooses them (the stream runs through
// the driving layer).
void print_responses(std::FILE *out, const fx::NamedList &modes, int rate_hz, int frame,
                     int16_t output_type) {
  static const double kFreqs[] = {50,   100,  200,  500,   1000,  2000,
                                  3000, 5000, 8000, 11000, 16000, 20000};
  std::fprintf(out,
               "3d filter paths at %d Hz, %s output, magnitude in dB (own = (d+c)/2, "
               "opposite = (d-c)/2; surround: c scaled by 1.25)\n",
               rate_hz, output_type == 0 ? "speaker" : "earphone");
  std::fprintf(out, "%-10s %-8s", "mode", "path");
  for (double f : kFreqs) {
    if (f < rate_hz / 2.0) std::fprintf(out, " %7.0f", f);
  }
  std::fprintf(out, "\n");
  for (const auto &m : modes.values) {
    const char *name = m.name.c_str();
    // A record of our own: the set-up reports which tables the mode uses.
    sSoundModeParameter rec{};
    initEnhancedSoundMode(static_cast<int16_t>(fx::rate_code(rate_hz)), static_cast<int16_t>(frame),
                          static_cast<int16_t>(m.number), output_type, &rec);
    if (rec.FilterCoeff_d == nullptr) {
      std::fprintf(out, "%-10s (no tables at this rate)\n", name);
      continue;
    }
    // The surround kernel scales the difference by 1.25 before its filter,
    // so its paths are (d + 1.25 c) / 2 and (d - 1.25 c) / 2.
    const double c_gain = rec.mode == 3 ? 1.25 : 1.0;
    double own[128], opposite[128];
    for (int n = 0; n < rec.firFiltLength; ++n) {
      const double d = rec.FilterCoeff_d[n], c = c_gain * rec.FilterCoeff_c[n];
      own[n] = (d + c) / 2.0 / 16384.0;
      opposite[n] = (d - c) / 2.0 / 16384.0;
    }
    for (int path = 0; path < 2; ++path) {
      std::fprintf(out, "%-10s %-8s", path == 0 ? name : "", path == 0 ? "own" : "opposite");
      for (double f : kFreqs) {
        if (f >= rate_hz / 2.0) continue;
        std::fprintf(out, " %7.1f",
                     magnitude_db(path == 0 ? own : opposite, rec.firFiltLength, f, rate_hz));
      }
      std::fprintf(out, "\n");
    }
  }
}

class Sound3DEffect : public fx::Driven {
 public:
  Sound3DEffect() : fx::Driven("3d") {}
  void add_options(CLI::App &cmd) override {
    fx::add_named(cmd, modes_, mode_, "sound mode");
    fx::add_named(cmd, outputs_, output_, "output the sound is tuned for");
    cmd.add_flag("--print-response", print_,
                 "print the magnitude responses of every mode's own and opposite paths at the "
                 "stream's rate before processing; without files, at --rate (default 48000)");
  }
  std::vector<fx::NamedList> lists() const override { return {modes_, outputs_}; }
  std::string settings() const override {
    return modes_.values[static_cast<size_t>(mode_ - 1)].name + ", " +
           outputs_.values[static_cast<size_t>(output_)].name + " output";
  }
  std::vector<double> values() const override {
    return {static_cast<double>(mode_), static_cast<double>(output_)};
  }
  void start(const fx::StreamInfo &info) override {
    if (print_)
      print_responses(info.report, modes_, info.rate_hz, info.frame, static_cast<int16_t>(output_));
    fx::Driven::start(info);
  }
  bool report_without_files(std::FILE *out, int rate_hz) override {
    if (print_)
      print_responses(out, modes_, rate_hz > 0 ? rate_hz : 48000, default_frame(),
                      static_cast<int16_t>(output_));
    return print_;
  }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--mode", "widening"},
            {"--mode", "dynamic"},
            {"--mode", "surround"},
            {"--mode", "speaker"},
            {"--mode", "widening", "--output", "speaker"}};
  }

 private:
  const fx::NamedList modes_ = named("mode", "sound modes");
  const fx::NamedList outputs_ = named("output", "outputs");
  int mode_ = whole_default("mode");
  int output_ = whole_default("output");
  bool print_ = false;
};

}  // namespace

ONDRAVA_FX_REGISTER("3d", "3D sound stage: widening, dynamic, surround, speaker widening",
                    Sound3DEffect);
