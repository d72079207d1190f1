// The externalization: on the earphone output a small room and a cross-feed
// filter; on the speaker output the input passes unchanged.
#include <ondrava/ondravaExt.h>

#include "module.h"

namespace ondrava::drive {
namespace {

constexpr Name kOutputs[] = {{"speaker", 0, "the phone's loudspeaker: the input passes unchanged"},
                             {"earphone", 1, "earphones or headphones"}};
constexpr Setting kSettings[] = {{.key = "output", .max = 1, .def = 1, .names = kOutputs}};

constexpr Module kModule{.init = OndravaExtInit,
                         .configure = [](const Stream &s, const double *v) -> Outcome {
                           OndravaExtConfigAll(nullptr, nullptr, short_of(s.rate_code),
                                               short_of(s.frame), 1, short_of(v[0]));
                           return {};
                         },
                         .buffers = OndravaExtInOutConfig,
                         .exe = OndravaExtExe,
                         .refused_frame = "the externalization refused the frame"};

// The room has no tables at 8000 Hz.
const Family kFamily{.name = "externalize",
                     .rates_hz = kRatesTo16000,
                     .settings = kSettings,
                     .make = ModuleDriver<kModule>::make};
ONDRAVA_DRIVE_FAMILY(kFamily);

}  // namespace
}  // namespace ondrava::drive
