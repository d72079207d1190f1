// The spectrum meter as a plugin: the audio passes through unchanged, and 25
// times a second of audio, as ondrava-fx meter reads it, the 19 bar heights
// of the 256 sample pairs that start that reading's share of the stream, 0
// to 16, lowest band first, go to the output ports bar0 ... bar18.
#include "plugin.h"

namespace {

using ondrava::plugin::Meter;

constexpr Meter kBars[] = {{"bar0", "Bar 1 (lowest band)"},
                           {"bar1", "Bar 2"},
                           {"bar2", "Bar 3"},
                           {"bar3", "Bar 4"},
                           {"bar4", "Bar 5"},
                           {"bar5", "Bar 6"},
                           {"bar6", "Bar 7"},
                           {"bar7", "Bar 8"},
                           {"bar8", "Bar 9"},
                           {"bar9", "Bar 10"},
                           {"bar10", "Bar 11"},
                           {"bar11", "Bar 12"},
                           {"bar12", "Bar 13"},
                           {"bar13", "Bar 14"},
                           {"bar14", "Bar 15"},
                           {"bar15", "Bar 16"},
                           {"bar16", "Bar 17"},
                           {"bar17", "Bar 18"},
                           {"bar18", "Bar 19 (highest band)"}};

const ondrava::plugin::Family kFamily{
    .name = "meter",
    .title = "Ondrava spectrum meter",
    .lv2_class = "AnalyserPlugin",
    .description =
        "19-band spectrum meter. The audio passes through unchanged and at once. 25 times a "
        "second of audio at every rate (every 1920 sample pairs at 48000 Hz, every rate / 25 "
        "pairs at any rate), the first 256 pairs of that share set the 19 bars, 0 to 16, lowest "
        "band first, as ondrava-fx meter reads them. Switched off, the bars read 0.",
    .ladspa_id = 4779,
    .meters = kBars,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
