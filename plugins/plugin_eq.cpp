// The equalizer as a plugin: ondrava-fx eq's preset, user curve and output
// path. The preset port's last value, "user", runs the user curve of the eight
// band gains (ondrava-fx eq --gains g0,...,g7); the gains are ignored otherwise.
#include "plugin.h"

namespace {

using ondrava::plugin::Control;

constexpr const char *kOutputPaths[] = {"cut-only bass", "bass boosts", "cut-only preset bass"};
constexpr const char *kGainComment = "user curve: this band's gain in whole dB from -6 to 6";
constexpr Control gain(const char *symbol, const char *name) {
  return {.symbol = symbol, .name = name, .unit = "db", .comment = kGainComment};
}
constexpr Control kControls[] = {
    {.symbol = "preset",
     .name = "Preset",
     .comment = "preset curve, or user for the eight band gains; flat passes the input unchanged",
     .presets = true},
    gain("g0", "Gain 125 Hz (low shelf)"),
    gain("g1", "Gain 200 Hz"),
    gain("g2", "Gain 500 Hz"),
    gain("g3", "Gain 1000 Hz"),
    gain("g4", "Gain 2000 Hz"),
    gain("g5", "Gain 4000 Hz"),
    gain("g6", "Gain 8000 Hz"),
    gain("g7", "Gain 12000 Hz (high shelf)"),
    {.symbol = "output_path", .name = "Output path", .labels = kOutputPaths},
};

const ondrava::plugin::Family kFamily{
    .name = "eq",
    .title = "Ondrava equalizer",
    .lv2_class = "MultiEQPlugin",
    .ladspa_id = 4772,
    .controls = kControls,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
