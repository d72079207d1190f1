// Music clarity as a plugin: ondrava-fx clarity, which the rate alone sets
// (the full variant at 44100 Hz, the light one at the others).
#include "OndravaMusicClarity.h"
#include "plugin.h"

namespace {

using ondrava::plugin::Stream;

constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 8000};

const ondrava::plugin::Family kFamily{
    .name = "clarity",
    .title = "Ondrava music clarity",
    .lv2_class = "FilterPlugin",
    .ladspa_id = 4776,
    .rates_hz = kRates,
    .frame = 2048,
    .controls = {},
    .init = [](const Stream &) { OndravaMC_Init(); },
    .configure =
        [](const Stream &s, const double *) {
          OndravaMC_Cfg_FrmLen(static_cast<int16_t>(s.frame));
          OndravaMC_Cfg_SampleRate(static_cast<int16_t>(s.rate_code));
        },
    .process = [](int16_t *in,
                  int16_t *out) { return OndravaMC_Cfg_IO(in, out) | OndravaMC_Exe(); },
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
