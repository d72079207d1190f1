// The bass enhancement as a plugin: ondrava-fx bass's preset, or, with the
// preset port's last value "device", its device mode, profile and gain
// (ondrava-fx bass --device --profile --gain), which are ignored otherwise.
// Earphone and speaker have profiles 0 to 3: 4 runs as 3 there.
#include "plugin.h"

namespace {

using ondrava::plugin::Control;

// Where each profile puts the bass, by device mode: earphone, speaker, mixed.
constexpr const char *kProfiles[] = {
    "earphone 62 Hz, speaker 433 Hz, mixed 40 Hz", "earphone 100 Hz, speaker 554 Hz, mixed 60 Hz",
    "earphone 160 Hz, speaker 693 Hz, mixed 390 Hz",
    "earphone 250 Hz, speaker 867 Hz, mixed 485 Hz", "mixed 585 Hz (3 on earphone and speaker)"};
constexpr Control kControls[] = {
    {.symbol = "preset",
     .name = "Preset",
     .comment = "preset, or device for the device mode, profile and gain",
     .presets = true},
    {.symbol = "device", .name = "Device mode"},
    {.symbol = "profile", .name = "Profile", .needs = "--device", .labels = kProfiles},
    {.symbol = "gain", .name = "Gain", .needs = "--device"},
};

const ondrava::plugin::Family kFamily{
    .name = "bass",
    .title = "Ondrava bass enhancement",
    .lv2_class = "FilterPlugin",
    .ladspa_id = 4775,
    .controls = kControls,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
