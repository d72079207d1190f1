// ondrava-fx eq: the 8-band equalizer with one of its preset curves or a user
// curve of whole-dB band gains, on a chosen output path.
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "effect.h"
#include "ondravaeq8.h"

namespace {

class EqEffect : public fx::Effect {
 public:
  void add_options(CLI::App &cmd) override {
    auto *preset = cmd.add_option("--preset", preset_,
                                  "preset curve 0..14 (0 is flat: the input passes unchanged)")
                       ->check(CLI::Range(0, 14))
                       ->capture_default_str();
    auto *gains = cmd.add_option("--gains", gains_,
                                 "user curve: eight band gains in whole dB, lowest band first, "
                                 "as g0,...,g7 (the equalizer keeps them within -6..6)")
                      ->delimiter(',')
                      ->expected(8)
                      ->check(CLI::Range(-32768, 32767));
    preset->excludes(gains);
    cmd.add_option("--output-path", output_path_,
                   "output path: 1 allows bass boosts; any other value takes the presets' "
                   "cut-only bass, and 0 also limits the user curve's two lowest bands to cuts")
        ->capture_default_str();
  }
  std::string settings() const override {
    std::string s;
    if (gains_.empty()) {
      s = "preset " + std::to_string(preset_);
    } else {
      s = "gains";
      for (size_t b = 0; b < gains_.size(); ++b) s += (b ? "," : " ") + std::to_string(gains_[b]);
    }
    return s + ", path " + std::to_string(output_path_);
  }
  void start(const fx::StreamInfo &info) override {
    std::array<int16_t, 8> user{};
    for (size_t b = 0; b < gains_.size() && b < user.size(); ++b)
      user[b] = static_cast<int16_t>(gains_[b]);
    const int mode = gains_.empty() ? preset_ : 15;
    if (OndravaMp3EQInit(&eq_) != 0 ||
        OndravaMp3EQConfigAll(&eq_, nullptr, nullptr, info.frame, info.rate_code, mode,
                              output_path_, 15, user.data()) != 0) {
      throw std::runtime_error("the equalizer refused its configuration");
    }
  }
  void process(int16_t *in, int16_t *out) override {
    OndravaMp3EQConfigInBuf(&eq_, in);
    OndravaMp3EQConfigOutBuf(&eq_, out);
    const int code = OndravaMp3EQExe(&eq_);
    if (code != 0) {
      throw std::runtime_error("the equalizer refused the frame (code " + std::to_string(code) +
                               ")");
    }
  }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--preset", "1"}, {"--preset", "6"}, {"--gains", "6,3,0,-2,-3,0,3,6"}};
  }

 private:
  int preset_ = 1;
  std::vector<int> gains_;
  int output_path_ = 1;
  EQMemStruct eq_{};
};

}  // namespace

ONDRAVA_FX_REGISTER("eq", "8-band graphic equalizer: preset curves or a user curve", EqEffect);
