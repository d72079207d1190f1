// The movie mode as a plugin: ondrava-fx movie's output mode.
#include "OndravaVLMV.h"
#include "plugin.h"

namespace {

using ondrava::plugin::Control;
using ondrava::plugin::Stream;

constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 8000};
constexpr Control kControls[] = {
    {.symbol = "output",
     .name = "Output mode",
     .option = "--output",
     .max = 1,
     .def = 1,
     .named = true},
};

const ondrava::plugin::Family kFamily{
    .name = "movie",
    .title = "Ondrava movie mode",
    .lv2_class = "SpatialPlugin",
    .ladspa_id = 4778,
    .rates_hz = kRates,
    .frame = 2048,
    .controls = kControls,
    .init = [](const Stream &) { OndravaVLMVInit(); },
    .configure =
        [](const Stream &s, const double *v) {
          OndravaVLMVConfigAll(nullptr, nullptr, static_cast<int16_t>(s.rate_code),
                               static_cast<int16_t>(s.frame), 1, static_cast<int16_t>(v[0]));
        },
    .process =
        [](int16_t *in, int16_t *out) {
          OndravaVLMVInOutConfig(in, out);
          return OndravaVLMVExe();
        },
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
