// The 8-band equalizer: a preset curve, or the user curve of eight whole-dB
// band gains, on an output path. The block is the host's, one per driver.
#include <ondrava/ondravaeq8.h>

#include <new>

#include "drive.h"

namespace ondrava::drive {
namespace {

constexpr int kUserCurve = 15;  // the module's mode for the user curve
// Indices into the values array, in the order of kSettings: the preset at 0, the gains at 1 to 8,
// the output path at 9.
enum { kPreset, kGain0, kOutputPath = kGain0 + 8 };

// Named after the shape of their curves.
constexpr Name kPresets[] = {{"flat", 0},   {"rock", 1},   {"soft", 2},      {"vocal", 3},
                             {"bright", 4}, {"bass", 5},   {"smile", 6},     {"warm", 7},
                             {"mid", 8},    {"treble", 9}, {"presence", 10}, {"loudness", 11},
                             {"deep", 12},  {"crisp", 13}, {"scoop", 14}};
// One band's gain, 0 dB by default. All eight share a key and differ by index, and they apply only
// while the preset is the user curve.
constexpr Setting gain(int band) {
  return {.key = "gains", .index = band, .min = -6, .max = 6, .under_other = true};
}
constexpr Setting kSettings[] = {
    {.key = "preset", .max = kUserCurve, .def = 1, .names = kPresets, .other = "user"},
    gain(0),
    gain(1),
    gain(2),
    gain(3),
    gain(4),
    gain(5),
    gain(6),
    gain(7),
    {.key = "output-path", .max = 2, .def = 1},
};
// Ten settings against a last index of 9: this catches an added or dropped setting, but not two
// that changed places.
static_assert(std::size(kSettings) == kOutputPath + 1);

class Equalizer final : public Driver {
 public:
  Outcome start(const Stream &s, const double *v) override {
    // Stored before configure() runs, which reads the frame and rate code from it, both now and at
    // later changes of settings.
    stream_ = s;
    if (OndravaMp3EQInit(&eq_) != 0) return refused(-1);
    return configure(v);
  }
  Outcome configure(const double *v) override {
    int16_t gains[8];
    // The gains are copied and handed over whatever the preset. They are whole numbers from -6 to
    // 6, so the cast loses nothing.
    for (int b = 0; b < 8; ++b) gains[b] = static_cast<int16_t>(v[kGain0 + b]);
    // The buffers are null here because process() sets them anew before each frame.
    const int code = OndravaMp3EQConfigAll(&eq_, nullptr, nullptr, stream_.frame, stream_.rate_code,
                                           static_cast<int>(v[kPreset]),
                                           static_cast<int>(v[kOutputPath]), kUserCurve, gains);
    return code == 0 ? Outcome{} : refused(code);
  }
  Outcome process(int16_t *in, int16_t *out) override {
    OndravaMp3EQConfigInBuf(&eq_, in);
    OndravaMp3EQConfigOutBuf(&eq_, out);
    const int code = OndravaMp3EQExe(&eq_);
    // The final true sets with_code, marking that the code says why; a refused configuration
    // leaves it false.
    return code == 0 ? Outcome{} : Outcome{code, "the equalizer refused the frame", true};
  }

 private:
  static Outcome refused(int code) { return {code, "the equalizer refused its configuration"}; }
  Stream stream_{};
  EQMemStruct eq_{};
};

const Family kFamily{
    .name = "eq", .rates_hz = kEveryRate, .settings = kSettings, .make = []() -> Driver * {
      return new (std::nothrow) Equalizer;
    }};
ONDRAVA_DRIVE_FAMILY(kFamily);

}  // namespace
}  // namespace ondrava::drive
