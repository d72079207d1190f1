// The room reverb: one of its three rooms. A change of room starts the new
// room from silence, as the module does.
#include <ondrava/OndravaReverb_New.h>

#include "module.h"

namespace ondrava::drive {
namespace {

// Registers the reverb as a family with one setting, the room, whose value goes to the module
// unchanged as its room code. ModuleDriver runs Init and then configure at start, and configure
// again at each change. A refusal there comes back from that call, while one from the buffers or
// Exe comes back from the frame.
constexpr Name kRooms[] = {
    {"small", 1, "about 0.6 s of decay (0.7 s at 44100 Hz); dry 1.0, wet 0.7"},
    {"medium", 2, "about 0.9 s (1.0 s at 44100 Hz); dry 0.8, wet 0.9"},
    {"large", 3, "about 1.3 s; dry 0.7, wet 1.0"}};
constexpr Setting kSettings[] = {{.key = "room", .min = 1, .max = 3, .def = 2, .names = kRooms}};

// A constexpr object at namespace scope, since ModuleDriver takes it by reference as a template
// argument.
constexpr Module kModule{.init = OndravaREVERBInit,
                         .configure = [](const Stream &s, const double *v) -> Outcome {
                           // With the default, v[0] is 2.0 and the module gets 2, medium; any
                           // nonzero answer becomes code -1.
                           if (OndravaREVERBConfigAll(nullptr, nullptr, short_of(s.rate_code),
                                                      short_of(s.frame), short_of(v[0])) != 0)
                             return {-1, "the reverb refused its configuration"};
                           return {};
                         },
                         .buffers = OndravaREVERBInOutConfig,
                         .exe = OndravaREVERB_Exe,
                         .refused_frame = "the reverb refused the frame"};

const Family kFamily{.name = "reverb",
                     .rates_hz = kRatesTo16000,
                     .settings = kSettings,
                     .make = ModuleDriver<kModule>::make};
ONDRAVA_DRIVE_FAMILY(kFamily);

}  // namespace
}  // namespace ondrava::drive
