// The movie mode, in either output mode: the loudspeaker widening (0), or
// the up/down-mix with deep bass (1), which takes frames up to 2304 values.
#include <ondrava/OndravaVLMV.h>

#include "module.h"

namespace ondrava::drive {
namespace {

constexpr int kUpdownmix = 1;
constexpr Name kOutputs[] = {{"widening", 0}, {"updownmix", kUpdownmix}};
constexpr Setting kSettings[] = {{.key = "output", .max = 1, .def = 1, .names = kOutputs}};
constexpr FrameLimit kLimits[] = {{.setting = 0, .value = kUpdownmix, .max_frame = 2304}};

constexpr Module kModule{.init = OndravaVLMVInit,
                         .configure = [](const Stream &s, const double *v) -> Outcome {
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
