// The spectrum meter as a plugin: the audio passes through unchanged, and 25
// times a second of audio, as ondrava-fx meter reads it, the 19 bar heights
// of the 256 sample pairs that start that reading's share of the stream, 0
// to 16, lowest band first, go to the output ports bar0 ... bar18.
#include "ondravaglm.h"
#include "plugin.h"

namespace {

using ondrava::plugin::Meter;
using ondrava::plugin::Stream;

// The one meter state: init prepares it, and each reading in measure points it at new buffers and
// runs it.
GLMStruct glm;

constexpr int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 8000};
// Fixes the range of each bar port at 0 to 16, the heights that the description promises.
constexpr Meter bar(const char *symbol, const char *name) { return {symbol, name, 0, 16}; }
// In band order, lowest first. The array length comes from the module's band count: an entry too
// many does not compile, but a missing one would leave an empty port at the end.
constexpr Meter kBars[ONDRAVA_GLM_BANDS] = {bar("bar0", "Bar 1 (lowest band)"),
                                            bar("bar1", "Bar 2"),
                                            bar("bar2", "Bar 3"),
                                            bar("bar3", "Bar 4"),
                                            bar("bar4", "Bar 5"),
                                            bar("bar5", "Bar 6"),
                                            bar("bar6", "Bar 7"),
                                            bar("bar7", "Bar 8"),
                                            bar("bar8", "Bar 9"),
                                            bar("bar9", "Bar 10"),
                                            bar("bar10", "Bar 11"),
                                            bar("bar11", "Bar 12"),
                                            bar("bar12", "Bar 13"),
                                            bar("bar13", "Bar 14"),
                                            bar("bar14", "Bar 15"),
                                            bar("bar15", "Bar 16"),
                                            bar("bar16", "Bar 17"),
                                            bar("bar17", "Bar 18"),
                                            bar("bar18", "Bar 19 (highest band)")};

// The audio is not processed, so process is null and measure does the work. A frame of 512 samples
// is 256 pairs. With 25 readings a second, a share is 1920 pairs at 48000 Hz, 1764 at 44100 Hz and
// 320 at 8000 Hz, the shortest, which still holds a whole frame. ttl.cpp refuses a rate whose
// share is not whole or is shorter than the frame.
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
    .rates_hz = kRates,
    .frame = 512,
    .controls = {},
    .init = [](const Stream &) { OndravaGLMInit(&glm); },
    .configure = [](const Stream &, const double *) {},
    .process = nullptr,
    .meters = kBars,
    .measure =
        [](int16_t *frame, int16_t *bars) {
          // The buffers must be set before the run: frame is what is read, and bars takes the
          // heights that go to the meter ports.
          OndravaGLMIoConfig(&glm, frame, bars);
          return OndravaGLMExe(&glm);
        },
    .readings = 25,
};

}  // namespace

ONDRAVA_PLUGIN(kFamily);
