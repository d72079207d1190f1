// ondrava-fx bass: the bass enhancement, as one of its two presets (the
// module's output modes) or by device mode, profile and gain. Each device
// mode takes the low band out of both channels and puts in its place a bass
// signal whose gain follows the bass level, lifting quiet bass strongly and
// loud bass less.
#include <cstdio>
#include <string>
#include <vector>

#include "effect.h"

namespace {

class BassEffect : public fx::Driven {
 public:
  BassEffect() : fx::Driven("bass") {}
  void add_options(CLI::App &cmd) override {
    auto *preset = fx::add_named(cmd, presets_, preset_, "preset (default deep)");
    auto *device = fx::add_named(cmd, devices_, device_,
                                 "device mode, instead of a preset: earphone, speaker (a small "
                                 "loudspeaker) or mixed");
    auto *profile = add(cmd, "profile", profile_, "profiles", "",
                        "tuning profile of the device mode: 0 to 3, mixed 0 to 4");
    auto *gain = add(cmd, "gain", gain_, "gains", "",
                     "weight of the enhancement from 0 to 1; 0 takes the low band out and adds "
                     "nothing");
    preset->excludes(device);
    profile->needs(device);
    gain->needs(device);
    cmd.parse_complete_callback([this, &cmd] {
      if (cmd.count("--device") > 0 && device_ != 2 && profile_ > 3) {
        throw CLI::ValidationError("--profile " + std::to_string(profile_) + ": the " +
                                   devices_.values[static_cast<size_t>(device_)].name +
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
  std::vector<fx::NamedList> lists() const override { return {presets_, devices_}; }
  std::string settings() const override {
    if (!manual_) return "preset " + presets_.values[static_cast<size_t>(preset_ - 1)].name;
    char gain[16];
    std::snprintf(gain, sizeof gain, "%.2f", gain_);
    return devices_.values[static_cast<size_t>(device_)].name + " profile " +
           std::to_string(profile_) + ", gain " + gain;
  }
  std::vector<double> values() const override {
    // The preset's value past its names: the device settings.
    const double preset = manual_ ? setting("preset").max : preset_;
    return {preset, static_cast<double>(device_), static_cast<double>(profile_), gain_};
  }
  std::vector<std::vector<std::string>> demo_settings() const override {
    return {{"--preset", "deep"},
            {"--preset", "upper"},
            {"--device", "earphone", "--profile", "1"},
            {"--device", "speaker", "--profile", "1"},
            {"--device", "mixed", "--profile", "0"}};
  }

 private:
  const fx::NamedList presets_ = named("preset", "presets");
  const fx::NamedList devices_ = named("device", "device modes");
  int preset_ = whole_default("preset");
  int device_ = whole_default("device");
  int profile_ = whole_default("profile");
  double gain_ = setting("gain").def;
  bool manual_ = false;
};

}  // namespace

ONDRAVA_FX_REGISTER("bass", "bass enhancement for earphones and small loudspeakers", BassEffect);
