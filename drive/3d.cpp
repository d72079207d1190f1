// The 3D sound stage: one of its four sound modes, for the loudspeaker or
// the earphone output.
#include <ondrava/ondrava3dsound.h>

#include "module.h"

namespace ondrava::drive {
namespace {

// The numbers run from 1 to 4, the range of the mode setting, and reach the module unchanged as
// its mode argument.
constexpr Name kModes[] = {
    {"widening", 1, "44-tap cross-feed; on the speaker output it runs as speaker widening"},
    {"dynamic", 2, "44-tap cross-feed with a late main lobe"},
    {"surround", 3, "44-tap surround filter, the difference raised by 1.25"},
    {"speaker", 4, "64-tap speaker widening"}};
constexpr Name kOutputs[] = {{"speaker", 0, "the phone's loudspeaker"},
                             {"earphone", 1, "earphones or headphones"}};
constexpr Setting kSettings[] = {
    {.key = "mode", .min = 1, .max = 4, .def = 1, .names = kModes},
    {.key = "output", .max = 1, .def = 1, .names = kOutputs},
};

constexpr Module kModule{.init = Ondrava3DInit,
                         .configure = [](const Stream &s, const double *v) -> Outcome {
                           // v follows the order of kSettings: v[0] is the mode and v[1] the
                           // output, so reordering the settings without changing these indices
                           // would swap the two. The buffers stay null here because
                           // Ondrava3DInOutConfig, the separate buffers hook below, takes them.
                           Ondrava3DConfigAll(short_of(s.rate_code), short_of(s.frame), nullptr,
                                              nullptr, short_of(v[0]), short_of(v[1]), 0);
                           // An empty Outcome has a null refused, so ok() holds: this step reports
                           // no refusal, and the only refusal text given here is the one for a
                           // frame.
                           return {};
                         },
                         .buffers = Ondrava3DInOutConfig,
                         .exe = Ondrava3DExe,
                         .refused_frame = "the 3D stage refused the frame"};

const Family kFamily{.name = "3d",
                     .rates_hz = kRatesTo16000,
                     .settings = kSettings,
                     .make = ModuleDriver<kModule>::make};
ONDRAVA_DRIVE_FAMILY(kFamily);

}  // namespace
}  // namespace ondrava::drive
