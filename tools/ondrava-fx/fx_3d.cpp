// ondrava-fx 3d: the 3D sound stage, in one of its four sound modes, for the
// loudspeaker or the earphone output. --print-response shows, for the
// stream's rate, how each mode's filter pair sounds: the magnitude response
// of the path by which a channel hears itself, (d + c) / 2, and of the path by
// which it hears the opposite channel, (d - c) / 2.
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "Ondrava3DSound_wide.h"
#include "effect.h"
#include "ondrava3dsound.h"

namespace {

const std::map<std::string, int16_t> kModes = {
    {"widening", 1}, {"dynamic", 2}, {"surround", 3}, {"speaker", 4}};
const std::map<std::string, int16_t> kOutputs = {{"speaker", 0}, {"earphone", 1}};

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

void print_responses(const fx::StreamInfo &info, int16_t output_type) {
  static const double kFreqs[] = {50,   100,  200,  500,   1000,  2000,
                                  3000, 5000, 8000, 11000, 16000, 20000};
  std::printf(
      "3d filter paths at %d Hz, %s output, magnitude in dB (own = (d+c)/2, "
      "opposite = (d-c)/2; surround: c scaled by 1.25)\n",
      info.rate_hz, output_type == 0 ? "speaker" : "earphone");
  std::printf("%-10s %-8s", "mode", "path");
  for (double f : kFreqs) {
    if (f < info.rate_hz / 2.0) std::printf(" %7.0f", f);
  }
  std::printf("\n");
  for (const auto &[name, mode] : kModes) {
    // A record of our own: the set-up reports which tables the mode uses.
    sSoundModeParameter rec{};
    initEnhancedSoundMode(static_cast<int16_t>(info.rate_code), static_cast<int16_t>(info.frame),
                          mode, output_type, &rec);
    if (rec.FilterCoeff_d == nullptr) {
      std::printf("%-10s (no tables at this rate)\n", name.c_str());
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
      std::printf("%-10s %-8s", path == 0 ? name.c_str() : "", path == 0 ? "own" : "opposite");
      for (double f : kFreqs) {
        if (f >= info.rate_hz / 2.0) continue;
        std::printf(" %7.1f",
                    magnitude_db(path == 0 ? own : opposite, rec.firFiltLength, f, info.rate_hz));
      }
      std::printf("\n");
    }
  }
}

class Sound3DEffect : public fx::Effect {
 public:
  void add_options(CLI::App &cmd) override {
    cmd.add_option("--mode", mode_,
                   "sound mode: widening, dynamic, surround or speaker (speaker widening); "
                   "widening on the speaker output is speaker widening")
        ->check(CLI::IsMember({"widening", "dynamic", "surround", "speaker"}))
        ->capture_default_str();
    cmd.add_option("--output", output_, "output path the sound is tuned for: speaker or earphone")
        ->check(CLI::IsMember({"speaker", "earphone"}))
        ->capture_default_str();
    cmd.add_flag("--print-response", print_,
                 "print the magnitude responses of every mode's own and opposite paths at the "
                 "stream's rate before processing");
  }
  std::string settings() const override { return mode_ + ", " + output_ + " output"; }
  void start(const fx::StreamInfo &info) override {
    // The stage has filter tables for 48000 down to 16000 Hz; at 8000 Hz a
    // host that never set another rate would get silence.
    if (info.rate_code > 5)
      throw std::runtime_error("the 3D stage has no filters for " + std::to_string(info.rate_hz) +
                               " Hz (16000 to 48000 Hz)");
    const int16_t output_type = kOutputs.at(output_);
    if (print_) print_responses(info, output_type);
    Ondrava3DInit();
    Ondrava3DConfigAll(static_cast<int16_t>(info.rate_code), static_cast<int16_t>(info.frame),
                       nullptr, nullptr, kModes.at(mode_), output_type, 0);
  }
  void process(int16_t *in, int16_t *out) override {
    Ondrava3DInOutConfig(in, out);
    if (Ondrava3DExe() != 0) throw std::runtime_error("the 3D stage refused the frame");
  }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--mode", "widening"},
            {"--mode", "dynamic"},
            {"--mode", "surround"},
            {"--mode", "speaker"},
            {"--mode", "widening", "--output", "speaker"}};
  }

 private:
  std::string mode_ = "widening";
  std::string output_ = "earphone";
  bool print_ = false;
};

}  // namespace

ONDRAVA_FX_REGISTER("3d", "3D sound stage: widening, dynamic, surround, speaker widening",
                    Sound3DEffect);
