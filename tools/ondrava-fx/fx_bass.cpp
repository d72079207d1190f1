// ondrava-fx bass: the bass enhancement, as one of its two presets (the
// module's output modes) or by device mode, profile and gain. Each device
// mode takes the low band out of both channels and puts in its place a bass
// signal whose gain follows the bass level, lifting quiet bass strongly and
// loud bass less.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "OndravaBE.h"
#include "effect.h"

namespace {

// Frequencies as at 44100 Hz, the rate the filters are tuned for.
const fx::NamedList kPresets{
    "--preset",
    "presets",
    {{"deep", 1, "mixed, profile 1: bands at 60, 90 and 120 Hz; gain 0.76"},
     {"upper", 2,
      "mixed, profile 2: bands at 390, 585 and 775 Hz, for speakers without deep bass; gain "
      "0.76"}}};
const fx::NamedList kDevices{
    "--device",
    "device modes",
    {{"earphone", 0,
      "profiles 0-3: the band below 186, 300, 480 or 750 Hz becomes the bass below 62, 100, 160 "
      "or 250 Hz"},
     {"speaker", 1,
      "profiles 0-3: the band below 750, 960, 1200 or 1500 Hz becomes a band around 433, 554, "
      "693 or 867 Hz"},
     {"mixed", 2,
      "profiles 0-4: half the band below 120, 180, 1200, 1500 or 1800 Hz becomes three bands "
      "at 1 : 1.5 : 2 from 40, 60, 390, 485 or 585 Hz"}}};

constexpr int kPresetGain = 25000;  // what both presets set, 0.763

class BassEffect : public fx::Effect {
 public:
  void add_options(CLI::App &cmd) override {
    auto *preset = fx::add_named(cmd, kPresets, preset_, "preset (default deep)");
    auto *device = fx::add_named(cmd, kDevices, device_,
                                 "device mode, instead of a preset: earphone, speaker (a small "
                                 "loudspeaker) or mixed");
    auto *profile = fx::add_whole(cmd, "--profile", profile_, 0, 4, "profiles", "",
                                  "tuning profile of the device mode: 0 to 3, mixed 0 to 4");
    auto *gain = fx::add_real(cmd, "--gain", gain_, 0, 1, "gains", "",
                              "weight of the enhancement from 0 to 1; 0 takes the low band out "
                              "and adds nothing");
    preset->excludes(device);
    profile->needs(device);
    gain->needs(device);
    cmd.parse_complete_callback([this, &cmd] {
      if (cmd.count("--device") > 0 && device_ != 2 && profile_ > 3) {
        throw CLI::ValidationError("--profile " + std::to_string(profile_) + ": the " +
                                   kDevices.values[static_cast<size_t>(device_)].name +
                                   " profiles are 0 to 3");
      }
      manual_ = cmd.count("--device") > 0;
    });
  }
  std::string rate_note() const override {
    return "The filters are tuned for 44100 Hz (the frequencies --list gives) and serve every "
           "rate, so every band moves with the rate: 1.09 times as high at 48000 Hz, 0.73 at "
           "32000, 0.54 at 24000, 0.50 at 22050, 0.36 at 16000 and 0.18 at 8000 Hz";
  }
  std::vector<fx::NamedList> lists() const override { return {kPresets, kDevices}; }
  int max_frame() const override { return 32766; }
  std::string settings() const override {
    if (!manual_) return "preset " + kPresets.values[static_cast<size_t>(preset_ - 1)].name;
    char gain[16];
    std::snprintf(gain, sizeof gain, "%.2f", gain_);
    return kDevices.values[static_cast<size_t>(device_)].name + " profile " +
           std::to_string(profile_) + ", gain " + gain;
  }
  void start(const fx::StreamInfo &info) override {
    OndravaBEInit();
    // Bypass first: the output mode outlives Init, and only a change of mode
    // sets its preset and chooses the filters.
    OndravaBEConfigALL(nullptr, nullptr, static_cast<int16_t>(info.rate_code),
                       static_cast<int16_t>(info.frame), 0);
    if (OndravaBEOutModeConfig(static_cast<int16_t>(manual_ ? 1 : preset_)) != 0)
      throw std::runtime_error("the bass enhancement refused its output mode");
    if (manual_) {
      OndravaBEDeviceModeConfig(static_cast<int16_t>(device_));
      OndravaBEProfileConfig(static_cast<int16_t>(profile_));
      OndravaBEGainConfig(static_cast<int16_t>(std::lround(std::min(gain_ * 32768, 32767.0))));
      OndravaBECoeffConfig();
    }
  }
  void process(int16_t *in, int16_t *out) override {
    OndravaBEInOutBufConfig(in, out);
    if (OndravaBEExe() != 0) throw std::runtime_error("the bass enhancement refused the frame");
  }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--preset", "deep"},
            {"--preset", "upper"},
            {"--device", "earphone", "--profile", "1"},
            {"--device", "speaker", "--profile", "1"},
            {"--device", "mixed", "--profile", "0"}};
  }

 private:
  int preset_ = 1;
  int device_ = 2;
  int profile_ = 0;
  double gain_ = kPresetGain / 32768.0;
  bool manual_ = false;
};

}  // namespace

ONDRAVA_FX_REGISTER("bass", "bass enhancement for earphones and small loudspeakers", BassEffect);
