// Music clarity as a plugin: ondrava-fx clarity, which the rate alone sets
// (the full variant at 44100 Hz, the light one at the others).
#include "plugin.h"

namespace {

const ondrava::plugin::Family kFamily{
    .name = "clarity",
    .title = "Ondrava music clarity",
    .lv2_class = "FilterPlugin",
    .ladspa_id = 4776,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
