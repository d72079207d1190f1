// The bass enhancement: one of its two presets (the module's processing
// output modes), or a device mode with its profile and gain.
#include <ondrava/OndravaBE.h>

#include <cmath>
#include <new>

#include "drive.h"

namespace ondrava::drive {
namespace {

enum { kPreset, kDevice, kProfile, kGain };
constexpr int kDeviceSettings = 3;  // the preset's value for the device settings
constexpr int kMixed = 2;
constexpr int kPresetGain = 25000;  // what both presets set, 0.763

// Frequencies as at 44100 Hz, the rate the filters are tuned for.
constexpr Name kPresets[] = {
    {"deep", 1, "mixed, profile 1: bands at 60, 90 and 120 Hz; gain 0.76"},
    {"upper", 2,
     "mixed, profile 2: bands at 390, 585 and 775 Hz, for speakers without deep bass; gain 0.76"}};
constexpr Name kDevices[] = {
    {"earphone", 0,
     "profiles 0-3: the band below 186, 300, 480 or 750 Hz becomes the bass below 62, 100, 160 "
     "or 250 Hz"},
    {"speaker", 1,
     "profiles 0-3: the band below 750, 960, 1200 or 1500 Hz becomes a band around 433, 554, 693 "
     "or 867 Hz"},
    {"mixed", kMixed,
     "profiles 0-4: half the band below 120, 180, 1200, 1500 or 1800 Hz becomes three bands at "
     "1 : 1.5 : 2 from 40, 60, 390, 485 or 585 Hz"}};
constexpr Setting kSettings[] = {
    {.key = "preset",
     .min = 1,
     .max = kDeviceSettings,
     .def = 1,
     .names = kPresets,
     .other = "device"},
    {.key = "device", .max = 2, .def = kMixed, .names = kDevices, .under_other = true},
    // Earphone and speaker have profiles 0 to 3: 4 runs as 3 there.
    {.key = "profile", .max = 4, .under_other = true},
    {.key = "gain", .max = 1, .def = kPresetGain / 32768.0, .real = true, .under_other = true},
};

class Bass final : public Driver {
 public:
  Outcome start(const Stream &s, const double *v) override {
    stream_ = s;
    OndravaBEInit();
    return configure(v);
  }
  Outcome configure(const double *v) override {
    const bool device = v[kPreset] == kDeviceSettings;
    // Bypass first: the output mode outlives Init, and only a change of mode
    // sets its preset and chooses the filters.
    OndravaBEConfigALL(nullptr, nullptr, static_cast<int16_t>(stream_.rate_code),
                       static_cast<int16_t>(stream_.frame), 0);
    if (OndravaBEOutModeConfig(static_cast<int16_t>(device ? 1 : v[kPreset])) != 0)
      return {-1, "the bass enhancement refused its output mode"};
    if (device) {
      const double profile = v[kDevice] == kMixed ? v[kProfile] : std::fmin(v[kProfile], 3);
      OndravaBEDeviceModeConfig(static_cast<int16_t>(v[kDevice]));
      OndravaBEProfileConfig(static_cast<int16_t>(profile));
      OndravaBEGainConfig(static_cast<int16_t>(std::lround(std::fmin(v[kGain] * 32768, 32767.0))));
      OndravaBECoeffConfig();
    }
    return {};
  }
  Outcome process(int16_t *in, int16_t *out) override {
    OndravaBEInOutBufConfig(in, out);
    const int code = OndravaBEExe();
    return code == 0 ? Outcome{} : Outcome{code, "the bass enhancement refused the frame"};
  }

 private:
  Stream stream_{};
};

const Family kFamily{.name = "bass",
                     .rates_hz = kEveryRate,
                     .settings = kSettings,
                     .max_frame = 32766,
                     .make = []() -> Driver * { return new (std::nothrow) Bass; }};
ONDRAVA_DRIVE_FAMILY(kFamily);

}  // namespace
}  // namespace ondrava::drive
