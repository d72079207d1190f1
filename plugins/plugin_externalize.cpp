// The externalization as a plugin: ondrava-fx externalize's output.
#include "ondravaExt.h"
#include "plugin.h"

namespace {

using ondrava::plugin::Control;
using ondrava::plugin::Stream;

constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000};
constexpr Control kControls[] = {
    {.symbol = "output", .name = "Output", .option = "--output", .max = 1, .def = 1, .named = true},
};

const ondrava::plugin::Family kFamily{
    .name = "externalize",
    .title = "Ondrava externalization",
    .lv2_class = "SpatialPlugin",
    .ladspa_id = 4777,
    .rates_hz = kRates,
    .frame = 2048,
    .controls = kControls,
    .init = [](const Stream &) { OndravaExtInit(); },
    .configure =
        [](const Stream &s, const double *v) {
          OndravaExtConfigAll(nullptr, nullptr, static_cast<int16_t>(s.rate_code),
                              static_cast<int16_t>(s.frame), 1, static_cast<int16_t>(v[0]));
        },
    .process =
        [](int16_t *in, int16_t *out) {
          OndravaExtInOutConfig(in, out);
          return OndravaExtExe();
        },
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
