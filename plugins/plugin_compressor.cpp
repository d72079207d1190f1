// The compressor as a plugin: ondrava-fx compressor's out-gain.
#include "plugin.h"

namespace {

using ondrava::plugin::Control;

constexpr Control kControls[] = {{.symbol = "out_gain", .name = "Out gain", .unit = "db"}};

const ondrava::plugin::Family kFamily{
    .name = "compressor",
    .title = "Ondrava compressor",
    .lv2_class = "CompressorPlugin",
    .ladspa_id = 4771,
    .controls = kControls,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
