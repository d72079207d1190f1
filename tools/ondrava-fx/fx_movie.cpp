// ondrava-fx movie: the movie mode, in either output mode: the up/down-mix
// through virtual front, centre and 15 ms surround paths with a synthetic
// deep-bass signal (+6 dB make-up), or the loudspeaker widening (+9 dB). At
// 8000 Hz the up/down-mix runs with its 44100 Hz tables.
#include <string>
#include <vector>

#include "effect.h"

namespace {

class MovieEffect : public fx::Driven {
 public:
  MovieEffect() : fx::Driven("movie") {}
  void add_options(CLI::App &cmd) override {
    fx::add_named(cmd, outputs_, output_,
                  "output mode: updownmix (frames up to 2304 values) or widening (up to 8192)");
  }
  std::vector<fx::NamedList> lists() const override { return {outputs_}; }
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
    return outputs_.values[static_cast<size_t>(output_)].name;
  }
  std::vector<double> values() const override { return {static_cast<double>(output_)}; }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--output", "updownmix"}, {"--output", "widening"}};
  }

 private:
  const fx::NamedList outputs_ = named("output", "outputs");
  int output_ = whole_default("output");
};

}  // namespace

ONDRAVA_FX_REGISTER("movie", "movie mode: up/down-mix with deep bass, or speaker widening",
                    MovieEffect);
