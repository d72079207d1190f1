// The externalization as a plugin: ondrava-fx externalize's output.
#include "plugin.h"

namespace {

using ondrava::plugin::Control;

constexpr Control kControls[] = {{.symbol = "output", .name = "Output"}};

const ondrava::plugin::Family kFamily{
    .name = "externalize",
    .title = "Ondrava externalization",
    .lv2_class = "SpatialPlugin",
    .ladspa_id = 4777,
    .controls = kControls,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
