// Music clarity, which the rate alone sets: the full variant at 44100 Hz,
// the light one at the others. The buffers come with each frame.
#include <ondrava/OndravaMusicClarity.h>

#include "module.h"

namespace ondrava::drive {
namespace {

constexpr Module kModule{.init = OndravaMC_Init,
                         .configure = [](const Stream &s, const double *) -> Outcome {
                           if (OndravaMC_Cfg_FrmLen(short_of(s.frame)) != 0 ||
                               OndravaMC_Cfg_SampleRate(short_of(s.rate_code)) != 0)
                             return {1, "music clarity refused its configuration"};
                           return {};
                         },
                         .buffers = OndravaMC_Cfg_IO,
                         .exe = OndravaMC_Exe,
                         .refused_frame = "music clarity refused the frame"};

const Family kFamily{.name = "clarity",
                     .rates_hz = kEveryRate,
                     .max_frame = ONDRAVA_MC_MAX_FRAME_LENGTH,
                     .frame_multiple = 4,
                     .make = ModuleDriver<kModule>::make};
ONDRAVA_DRIVE_FAMILY(kFamily);

}  // namespace
}  // namespace ondrava::drive
