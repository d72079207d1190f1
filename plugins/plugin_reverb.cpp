// The room reverb as a plugin: ondrava-fx reverb's room. A change of room
// starts the new room from silence, as the module does.
#include "OndravaReverb_New.h"
#include "plugin.h"

namespace {

using ondrava::plugin::Control;
using ondrava::plugin::Stream;

constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000};
constexpr Control kControls[] = {
    {.symbol = "room",
     .name = "Room",
     .option = "--room",
     .min = 1,
     .max = 3,
     .def = 2,
     .named = true,
     .presets = true},
};

void configure(const Stream &s, const double *v) {
  OndravaREVERBConfigAll(nullptr, nullptr, static_cast<int16_t>(s.rate_code),
                         static_cast<int16_t>(s.frame), static_cast<int16_t>(v[0]));
}

int process(int16_t *in, int16_t *out) {
  OndravaREVERBInOutConfig(in, out);
  return OndravaREVERB_Exe();
}

const ondrava::plugin::Family kFamily{
    .name = "reverb",
    .title = "Ondrava reverb",
    .lv2_class = "ReverbPlugin",
    .ladspa_id = 4774,
    .rates_hz = kRates,
    .frame = 2048,
    .controls = kControls,
    .init = [](const Stream &) { OndravaREVERBInit(); },
    .configure = configure,
    .process = process,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
