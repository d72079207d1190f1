// The 3D sound stage as a plugin: ondrava-fx 3d's sound mode and output.
#include "ondrava3dsound.h"
#include "plugin.h"

namespace {

using ondrava::plugin::Control;
using ondrava::plugin::Stream;

constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000};
constexpr Control kControls[] = {
    {.symbol = "mode",
     .name = "Sound mode",
     .option = "--mode",
     .min = 1,
     .max = 4,
     .def = 1,
     .named = true,
     .presets = true},
    {.symbol = "output", .name = "Output", .option = "--output", .max = 1, .def = 1, .named = true},
};

// v is read by position in kControls: v[0] is the sound mode, v[1] the output, so a reordered
// table needs new indices here. Both buffer arguments are null because process() sets them before
// each run.
void configure(const Stream &s, const double *v) {
  Ondrava3DConfigAll(static_cast<int16_t>(s.rate_code), static_cast<int16_t>(s.frame), nullptr,
                     nullptr, static_cast<int16_t>(v[0]), static_cast<int16_t>(v[1]), 0);
}

// Hands the module this call's buffers before running it, as configure() left them null, and
// passes on the module's return value.
int process(int16_t *in, int16_t *out) {
  Ondrava3DInOutConfig(in, out);
  return Ondrava3DExe();
}

const ondrava::plugin::Family kFamily{
    .name = "3d",
    .title = "Ondrava 3D sound",
    .lv2_class = "SpatialPlugin",
    .ladspa_id = 4773,
    .rates_hz = kRates,
    .frame = 2048,
    .controls = kControls,
    .init = [](const Stream &) { Ondrava3DInit(); },
    .configure = configure,
    .process = process,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
