// The room reverb as a plugin: ondrava-fx reverb's room. A change of room
// starts the new room from silence, as the module does.
#include "plugin.h"

namespace {

using ondrava::plugin::Control;

constexpr Control kControls[] = {{.symbol = "room", .name = "Room", .presets = true}};

const ondrava::plugin::Family kFamily{
    .name = "reverb",
    .title = "Ondrava reverb",
    .lv2_class = "ReverbPlugin",
    .ladspa_id = 4774,
    .controls = kControls,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
