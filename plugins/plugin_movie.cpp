// The movie mode as a plugin: ondrava-fx movie's output mode.
#include "plugin.h"

namespace {

using ondrava::plugin::Control;

constexpr Control kControls[] = {{.symbol = "output", .name = "Output mode"}};

const ondrava::plugin::Family kFamily{
    .name = "movie",
    .title = "Ondrava movie mode",
    .lv2_class = "SpatialPlugin",
    .ladspa_id = 4778,
    .controls = kControls,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
