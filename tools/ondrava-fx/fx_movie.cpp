// ondrava-fx movie: the movie mode, in either output mode: the up/down-mix
// through virtual front, centre and 15 ms surround paths with a synthetic
// deep-bass signal (+6 dB make-up), or the loudspeaker widening (+9 dB). At
// 8000 Hz the up/down-mix runs with its 44100 Hz tables.
#include <stdexcept>
#include <string>
#include <vector>

#include "OndravaVLMV.h"
#include "effect.h"

namespace {

constexpr int kUpmixMaxFrame = 2304;
constexpr int kWideningMaxFrame = 8192;

const fx::NamedList kOutputs{
    "--output",
    "outputs",
    {{"widening", 0,
      "64-tap loudspeaker widening, 45 sample pairs late (0.94 ms at 48000 Hz); frames up to "
      "8192"},
     {"updownmix", 1,
      "front, centre and 15 ms surround paths, with deep bass near 58 and 87 Hz (at 8000 Hz: "
      "82.75 ms, 10.5 and 15.8 Hz); frames up to 2304"}}};

class MovieEffect : public fx::Effect {
 public:
  void add_options(CLI::App &cmd) override {
    fx::add_named(cmd, kOutputs, output_,
                  "output mode: updownmix (frames up to 2304 values) or widening (up to 8192)");
  }
  std::vector<fx::NamedList> lists() const override { return {kOutputs}; }
  int max_frame() const override { return output_ == 1 ? kUpmixMaxFrame : kWideningMaxFrame; }
  // Measured with a side impulse: the surround's arrival and the widening's.
  std::string rate_note() const override {
    return "updownmix: the surround arrives 15 ms late at every rate but 8000 Hz, which takes "
           "the 44100 Hz tables: there it comes 82.75 ms late (662 sample pairs), and the "
           "front, centre and deep-bass filters sit at 0.18 times their frequencies (the deep "
           "bass near 10.5 and 15.8 Hz, not 58 and 87)\n"
           "widening: one 64-tap filter at every rate, its response moving with the rate, 45 "
           "sample pairs late: 0.94 ms at 48000 Hz, 1.02 ms at 44100, 1.41 ms at 32000, "
           "1.88 ms at 24000, 2.04 ms at 22050, 2.81 ms at 16000 and 5.63 ms at 8000 Hz";
  }
  std::string settings() const override {
    return kOutputs.values[static_cast<size_t>(output_)].name;
  }
  void start(const fx::StreamInfo &info) override {
    OndravaVLMVInit();
    OndravaVLMVConfigAll(nullptr, nullptr, static_cast<int16_t>(info.rate_code),
                         static_cast<int16_t>(info.frame), 1, static_cast<int16_t>(output_));
  }
  void process(int16_t *in, int16_t *out) override {
    OndravaVLMVInOutConfig(in, out);
    if (OndravaVLMVExe() != 0) throw std::runtime_error("the movie mode refused the frame");
  }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--output", "updownmix"}, {"--output", "widening"}};
  }

 private:
  int output_ = 1;  // updownmix
};

}  // namespace

ONDRAVA_FX_REGISTER("movie", "movie mode: up/down-mix with deep bass, or speaker widening",
                    MovieEffect);
