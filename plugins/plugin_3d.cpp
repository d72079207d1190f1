// The 3D sound stage as a plugin: ondrava-fx 3d's sound mode and output.
#include "plugin.h"

namespace {

using ondrava::plugin::Control;

constexpr Control kControls[] = {
    {.symbol = "mode", .name = "Sound mode", .presets = true},
    {.symbol = "output", .name = "Output"},
};

const ondrava::plugin::Family kFamily{
    .name = "3d",
    .title = "Ondrava 3D sound",
    .lv2_class = "SpatialPlugin",
    .ladspa_id = 4773,
    .controls = kControls,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
