// The movie mode, in either output mode: the loudspeaker widening (0), or
// the up/down-mix with deep bass (1), which takes frames up to 2304 values.
#include <ondrava/OndravaVLMV.h>

#include "module.h"

namespace ondrava::drive {
namespace {

// Registers the movie mode as a family driven by ModuleDriver: start runs Init and then configure,
// a change of settings runs configure alone, and each frame hands over its buffers before Exe.
// These calls take no block of the driver's, so the sound state stays in the module. The output
// setting picks the mode and, for updownmix, the lower frame limit.
constexpr int kUpdownmix = 1;
constexpr Name kOutputs[] = {
    {"widening", 0,
     "64-tap loudspeaker widening, 45 sample pairs late (0.94 ms at 48000 Hz); frames up to "
     "8192"},
    {"updownmix", kUpdownmix,
     "front, centre and 15 ms surround paths, with deep bass near 58 and 87 Hz (at 8000 Hz: "
     "82.75 ms, 10.5 and 15.8 Hz); frames up to 2304"}};
constexpr Setting kSettings[] = {{.key = "output", .max = 1, .def = 1, .names = kOutputs}};
// Setting 0 is the place of "output" in kSettings, as in v[0] below; reordering the settings means
// changing both.
constexpr FrameLimit kLimits[] = {{.setting = 0, .value = kUpdownmix, .max_frame = 2304}};

constexpr Module kModule{.init = OndravaVLMVInit,
                         .configure = [](const Stream &s, const double *v) -> Outcome {
                           // Null buffers, because each frame supplies its own through .buffers
                           // before Exe.
                           OndravaVLMVConfigAll(nullptr, nullptr, short_of(s.rate_code),
                                                short_of(s.frame), 1, short_of(v[0]));
                           return {};
                         },
                         .buffers = OndravaVLMVInOutConfig,
                         .exe = OndravaVLMVExe,
                         .refused_frame = "the movie mode refused the frame"};

const Family kFamily{.name = "movie",
                     .rates_hz = kEveryRate,
                     .settings = kSettings,
                     .frame_limits = kLimits,
                     .make = ModuleDriver<kModule>::make};
ONDRAVA_DRIVE_FAMILY(kFamily);

}  // namespace
}  // namespace ondrava::drive
