// ondrava-fx compressor: the output compressor alone, in place, at a chosen
// out-gain (make-up gain in dB above 0, or peak limiting below it).
//
// The gain follows a peak envelope measured frame by frame and smoothed from
// frame to frame, so the limits hold once the envelope has settled: a
// transient within a frame, or the first frames of a loud passage, can still
// reach full scale (or pass the limit of a negative out-gain).
#include <string>
#include <vector>

#include "effect.h"

namespace {

class CompressorEffect : public fx::Driven {
 public:
  CompressorEffect() : fx::Driven("compressor") {}
  void add_options(CLI::App &cmd) override {
    add(cmd, "out-gain", out_gain_, "out-gains", "dB",
        "out-gain in dB: 1..9 adds that much make-up gain and, once the frame envelope has "
        "settled, holds loud passages 0.5 dB below full scale; -9..-1 adds none and holds them "
        "that far below full scale; 0 acts as 1. The gain follows the envelope frame by frame, "
        "so transients within a frame can pass the limit and reach full scale");
  }
  std::string settings() const override { return "out-gain " + std::to_string(out_gain_); }
  std::vector<double> values() const override { return {static_cast<double>(out_gain_)}; }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--out-gain", "3"}, {"--out-gain", "-6"}};
  }

 private:
  int out_gain_ = whole_default("out-gain");
};

}  // namespace

ONDRAVA_FX_REGISTER("compressor", "peak compressor with make-up gain", CompressorEffect);
