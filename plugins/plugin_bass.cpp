// The bass enhancement as a plugin: ondrava-fx bass's preset, or, with the
// preset port's last value "device", its device mode, profile and gain
// (ondrava-fx bass --device --profile --gain), which are ignored otherwise.
// Earphone and speaker have profiles 0 to 3: 4 runs as 3 there.
#include <cmath>

#include "OndravaBE.h"
#include "plugin.h"

namespace {

using ondrava::plugin::Control;
using ondrava::plugin::Stream;

constexpr int kDevicePreset = 3;  // the preset port's value for the device settings
constexpr int kMixed = 2;
enum { kPreset, kDevice, kProfile, kGain };

constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 8000};
// Where each profile puts the bass, by device mode: earphone, speaker, mixed.
constexpr const char *kProfiles[] = {
    "earphone 62 Hz, speaker 433 Hz, mixed 40 Hz", "earphone 100 Hz, speaker 554 Hz, mixed 60 Hz",
    "earphone 160 Hz, speaker 693 Hz, mixed 390 Hz",
    "earphone 250 Hz, speaker 867 Hz, mixed 485 Hz", "mixed 585 Hz (3 on earphone and speaker)"};
constexpr Control kControls[] = {
    {.symbol = "preset",
     .name = "Preset",
     .option = "--preset",
     .min = 1,
     .max = kDevicePreset,
     .def = 1,
     .named = true,
     .extra_label = "device",
     .comment = "preset, or device for the device mode, profile and gain",
     .presets = true},
    {.symbol = "device",
     .name = "Device mode",
     .option = "--device",
     .max = 2,
     .def = kMixed,
     .named = true},
    {.symbol = "profile",
     .name = "Profile",
     .option = "--profile",
     .max = 4,
     .needs = "--device",
     .labels = kProfiles},
    {.symbol = "gain",
     .name = "Gain",
     .option = "--gain",
     .max = 1,
     .def = 25000 / 32768.0,
     .real = true,
     .needs = "--device"},
};

void configure(const Stream &s, const double *v) {
  const bool device = v[kPreset] == kDevicePreset;
  // Bypass first: only a change of output mode sets its preset and chooses the filters.
  OndravaBEConfigALL(nullptr, nullptr, static_cast<int16_t>(s.rate_code),
                     static_cast<int16_t>(s.frame), 0);
  OndravaBEOutModeConfig(static_cast<int16_t>(device ? 1 : v[kPreset]));
  if (device) {
    const double profile = v[kDevice] == kMixed ? v[kProfile] : std::fmin(v[kProfile], 3);
    OndravaBEDeviceModeConfig(static_cast<int16_t>(v[kDevice]));
    OndravaBEProfileConfig(static_cast<int16_t>(profile));
    OndravaBEGainConfig(static_cast<int16_t>(std::lround(std::fmin(v[kGain] * 32768, 32767.0))));
    OndravaBECoeffConfig();
  }
}

int process(int16_t *in, int16_t *out) {
  OndravaBEInOutBufConfig(in, out);
  return OndravaBEExe();
}

const ondrava::plugin::Family kFamily{
    .name = "bass",
    .title = "Ondrava bass enhancement",
    .lv2_class = "FilterPlugin",
    .ladspa_id = 4775,
    .rates_hz = kRates,
    .frame = 2048,
    .controls = kControls,
    .init = [](const Stream &) { OndravaBEInit(); },
    .configure = configure,
    .process = process,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
