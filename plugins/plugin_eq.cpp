// The equalizer as a plugin: ondrava-fx eq's preset, user curve and output
// path. The preset port's last value, "user", runs the user curve of the eight
// band gains (ondrava-fx eq --gains g0,...,g7); the gains are ignored otherwise.
#include <iterator>

#include "ondravaeq8.h"
#include "plugin.h"

namespace {

using ondrava::plugin::Control;
using ondrava::plugin::Stream;

// The one module state, shared by init, configure and process, which must all be given this same
// object.
EQMemStruct eq;

constexpr int kUserCurve = 15;  // the module's mode for the user curve
// Positions in kControls and so in configure()'s v: the preset is 0, the gains are 1 to 8 and the
// output path is 9.
enum { kPreset, kGain0, kOutputPath = kGain0 + 8 };

constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 8000};
constexpr const char *kOutputPaths[] = {"cut-only bass", "bass boosts", "cut-only preset bass"};
constexpr const char *kGainComment = "user curve: this band's gain in whole dB from -6 to 6";
// The eight gains are one option, --gains, with comma-separated values; band is this gain's place
// in that list, counted from 0.
constexpr Control gain(int band, const char *symbol, const char *name) {
  return {.symbol = symbol,
          .name = name,
          .option = "--gains",
          .index = band,
          .min = -6,
          .max = 6,
          .unit = "db",
          .comment = kGainComment};
}
constexpr Control kControls[] = {
    {.symbol = "preset",
     .name = "Preset",
     .option = "--preset",
     .max = kUserCurve,
     .def = 1,
     .named = true,
     .extra_label = "user",
     .comment = "preset curve, or user for the eight band gains; flat passes the input unchanged",
     .presets = true},
    gain(0, "g0", "Gain 125 Hz (low shelf)"),
    gain(1, "g1", "Gain 200 Hz"),
    gain(2, "g2", "Gain 500 Hz"),
    gain(3, "g3", "Gain 1000 Hz"),
    gain(4, "g4", "Gain 2000 Hz"),
    gain(5, "g5", "Gain 4000 Hz"),
    gain(6, "g6", "Gain 8000 Hz"),
    gain(7, "g7", "Gain 12000 Hz (high shelf)"),
    {.symbol = "output_path",
     .name = "Output path",
     .option = "--output-path",
     .max = 2,
     .def = 1,
     .labels = kOutputPaths},
};
// Stops the build when a control is added or dropped without the enum following: 1 preset, 8 gains
// and 1 path make 10, and kOutputPath is 9. Swapping two entries would still compile.
static_assert(std::size(kControls) == kOutputPath + 1);

// Passes the gains whatever the preset is. The casts cut toward zero, so a gain of 2.9 would
// become 2 and -2.9 would become -2. The buffers stay null until process() sets them.
void configure(const Stream &s, const double *v) {
  int16_t gains[8];
  for (int b = 0; b < 8; ++b) gains[b] = static_cast<int16_t>(v[kGain0 + b]);
  OndravaMp3EQConfigAll(&eq, nullptr, nullptr, s.frame, s.rate_code, static_cast<int>(v[kPreset]),
                        static_cast<int>(v[kOutputPath]), kUserCurve, gains);
}

// Both buffers are set before the run, so each call works on the block it was given.
int process(int16_t *in, int16_t *out) {
  OndravaMp3EQConfigInBuf(&eq, in);
  OndravaMp3EQConfigOutBuf(&eq, out);
  return OndravaMp3EQExe(&eq);
}

const ondrava::plugin::Family kFamily{
    .name = "eq",
    .title = "Ondrava equalizer",
    .lv2_class = "MultiEQPlugin",
    .ladspa_id = 4772,
    .rates_hz = kRates,
    .frame = 2048,
    .controls = kControls,
    .init = [](const Stream &) { OndravaMp3EQInit(&eq); },
    .configure = configure,
    .process = process,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
