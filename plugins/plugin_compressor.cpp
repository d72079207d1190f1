// The compressor as a plugin: ondrava-fx compressor's out-gain.
#include "ondravacomp.h"
#include "plugin.h"

namespace {

using ondrava::plugin::Control;
using ondrava::plugin::Stream;

CompMemStruct comp;

constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 8000};
constexpr Control kControls[] = {
    {.symbol = "out_gain",
     .name = "Out gain",
     .option = "--out-gain",
     .min = -9,
     .max = 9,
     .def = 6,
     .unit = "db"},
};

void configure(const Stream &s, const double *v) {
  OndravaCompSamplingRateConfig(&comp, s.rate_code);
  OndravaCompFrameLengConfig(&comp, s.frame);
  OndravaCompOutGainConfig(&comp, static_cast<int>(v[0]));
}

int process(int16_t *in, int16_t *out) {
  for (int i = 0; i < comp.CompFrameLength; ++i) out[i] = in[i];
  OndravaCompInoutConfig(&comp, out);
  return OndravaCompExe(&comp);
}

const ondrava::plugin::Family kFamily{
    .name = "compressor",
    .title = "Ondrava compressor",
    .lv2_class = "CompressorPlugin",
    .ladspa_id = 4771,
    .rates_hz = kRates,
    .frame = 2048,
    .controls = kControls,
    .init = [](const Stream &) { OndravaCompInit(&comp); },
    .configure = configure,
    .process = process,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
