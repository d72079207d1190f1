// ondrava-fx clarity: music clarity, which the rate alone sets. At 44100 Hz
// the full variant builds a new high band from each channel's upper mid-range
// and adds it, with a quarter of the side signal, before the presence boost;
// at every other rate the light variant adds the side signal and boosts. The
// boost is +5 dB near 4 to 5 kHz; at 8000 Hz the module uses the 44100 Hz
// boost, whose peak then falls near 870 Hz. The demo renders both variants.
#include <stdexcept>
#include <string>
#include <vector>

#include "OndravaMusicClarity.h"
#include "effect.h"

namespace {

constexpr int kFullVariantHz = 44100;

class ClarityEffect : public fx::Effect {
 public:
  void add_options(CLI::App &) override {}
  int frame_multiple() const override { return 4; }
  int max_frame() const override { return ONDRAVA_MC_MAX_FRAME_LENGTH; }
  std::vector<int> demo_rates() const override { return {kFullVariantHz, 48000}; }
  std::string rate_note() const override {
    return "The rate chooses the variant: at 44100 Hz the full one (a high band regenerated "
           "from the upper mid-range, a quarter of the side signal, the +5 dB presence boost "
           "near 4.8 kHz); at every other rate the light one (the side signal and the boost); "
           "at 8000 Hz with the 44100 Hz boost, whose peak falls near 870 Hz";
  }
  std::string settings() const override {
    if (rate_hz_ == 0) return "full variant at 44100 Hz, light at other rates";
    return std::string(rate_hz_ == kFullVariantHz ? "full" : "light") + " variant at " +
           std::to_string(rate_hz_) + " Hz";
  }
  void start(const fx::StreamInfo &info) override {
    rate_hz_ = info.rate_hz;
    OndravaMC_Init();
    // The buffers come with each frame.
    if (OndravaMC_Cfg_FrmLen(static_cast<int16_t>(info.frame)) != 0 ||
        OndravaMC_Cfg_SampleRate(static_cast<int16_t>(info.rate_code)) != 0) {
      throw std::runtime_error("music clarity refused its configuration");
    }
  }
  void process(int16_t *in, int16_t *out) override {
    if (OndravaMC_Cfg_IO(in, out) != 0 || OndravaMC_Exe() != 0) {
      throw std::runtime_error("music clarity refused the frame");
    }
  }
  std::vector<std::vector<std::string>> demo_settings() const override { return {{}}; }

 private:
  int rate_hz_ = 0;
};

}  // namespace

ONDRAVA_FX_REGISTER("clarity",
                    "music clarity: presence boost, and a regenerated high band at 44100 Hz",
                    ClarityEffect);
