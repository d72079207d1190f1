// ondrava-fx compressor: the output compressor alone, in place, at a chosen
// out-gain (make-up gain in dB above 0, or peak limiting below it).
//
// The gain follows a peak envelope measured frame by frame and smoothed from
// frame to frame, so the limits hold once the envelope has settled: a
// transient within a frame, or the first frames of a loud passage, can still
// reach full scale (or pass the limit of a negative out-gain).
#include <stdexcept>

#include "effect.h"
#include "ondravacomp.h"

namespace {

class CompressorEffect : public fx::Effect {
 public:
  void add_options(CLI::App &cmd) override {
    fx::add_whole(cmd, "--out-gain", out_gain_, -9, 9, "out-gains", "dB",
                  "out-gain in dB: 1..9 adds that much make-up gain and, once the frame "
                  "envelope has settled, holds loud passages 0.5 dB below full scale; -9..-1 "
                  "adds none and holds them that far below full scale; 0 acts as 1. The gain "
                  "follows the envelope frame by frame, so transients within a frame can pass "
                  "the limit and reach full scale");
  }
  std::string settings() const override { return "out-gain " + std::to_string(out_gain_); }
  void start(const fx::StreamInfo &info) override {
    OndravaCompInit(&comp_);
    OndravaCompSamplingRateConfig(&comp_, info.rate_code);
    OndravaCompOutGainConfig(&comp_, out_gain_);
    OndravaCompFrameLengConfig(&comp_, info.frame);
  }
  void process(int16_t *in, int16_t *out) override {
    for (int i = 0; i < comp_.CompFrameLength; ++i) out[i] = in[i];
    OndravaCompInoutConfig(&comp_, out);
    if (OndravaCompExe(&comp_) != 0) throw std::runtime_error("the compressor refused the frame");
  }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--out-gain", "3"}, {"--out-gain", "-6"}};
  }

 private:
  int out_gain_ = 6;
  CompMemStruct comp_{};
};

}  // namespace

ONDRAVA_FX_REGISTER("compressor", "peak compressor with make-up gain", CompressorEffect);
