// ondrava-fx 3d: the 3D sound stage, in one of its four sound modes, for the
// loudspeaker or the earphone output. --print-response shows, for the
// stream's rate, how each mode's filter pair sounds: the magnitude response
// of the path by which a channel hears itself, (d + c) / 2, and of the path by
// which it hears the opposite channel, (d - c) / 2.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "Ondrava3DSound_wide.h"
#include "effect.h"
#include "ondrava3dsound.h"

namespace {

const fx::NamedList kModes{
    "--mode",
    "sound modes",
    {{"widening", 1, "44-tap cross-feed; on the speaker output it runs as speaker widening"},
     {"dynamic", 2, "44-tap cross-feed with a late main lobe"},
     {"surround", 3, "44-tap surround filter, the difference raised by 1.25"},
     {"speaker", 4, "64-tap speaker widening"}}};
const fx::NamedList kOutputs{
    "--output",
    "outputs",
    {{"speaker", 0, "the phone's loudspeaker"}, {"earphone", 1, "earphones or headphones"}}};
const std::vector<int> kRates = {48000, 44100, 32000, 24000, 22050, 16000};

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

void print_responses(std::FILE *out, int rate_hz, int frame, int16_t output_type) {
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
  for (const auto &m : kModes.values) {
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

class Sound3DEffect : public fx::Effect {
 public:
  void add_options(CLI::App &cmd) override {
    fx::add_named(cmd, kModes, mode_, "sound mode");
    fx::add_named(cmd, kOutputs, output_, "output the sound is tuned for");
    cmd.add_flag("--print-response", print_,
                 "print the magnitude responses of every mode's own and opposite paths at the "
                 "stream's rate before processing; without files, at --rate (default 48000)");
  }
  std::vector<fx::NamedList> lists() const override { return {kModes, kOutputs}; }
  std::vector<int> rates() const override { return kRates; }
  std::string settings() const override {
    return kModes.values[static_cast<size_t>(mode_ - 1)].name + ", " +
           kOutputs.values[static_cast<size_t>(output_)].name + " output";
  }
  void start(const fx::StreamInfo &info) override {
    const auto output_type = static_cast<int16_t>(output_);
    if (print_) print_responses(info.report, info.rate_hz, info.frame, output_type);
    Ondrava3DInit();
    Ondrava3DConfigAll(static_cast<int16_t>(info.rate_code), static_cast<int16_t>(info.frame),
                       nullptr, nullptr, static_cast<int16_t>(mode_), output_type, 0);
  }
  void process(int16_t *in, int16_t *out) override {
    Ondrava3DInOutConfig(in, out);
    if (Ondrava3DExe() != 0) throw std::runtime_error("the 3D stage refused the frame");
  }
  bool report_without_files(std::FILE *out, int rate_hz) override {
    if (print_)
      print_responses(out, rate_hz > 0 ? rate_hz : 48000, default_frame(),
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
  int mode_ = 1;    // widening
  int output_ = 1;  // earphone
  bool print_ = false;
};

}  // namespace

ONDRAVA_FX_REGISTER("3d", "3D sound stage: widening, dynamic, surround, speaker widening",
                    Sound3DEffect);
