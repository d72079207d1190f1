// The 19-band spectrum meter: each reading analyses 256 sample pairs and
// gives 19 bar heights, 0 to 16, lowest band first. The block is the host's,
// one per driver.
#include <ondrava/ondravaglm.h>

#include <new>

#include "drive.h"

namespace ondrava::drive {
namespace {

class SpectrumMeter final : public Driver {
 public:
  Outcome start(const Stream &, const double *) override {
    OndravaGLMInit(&glm_);
    return {};
  }
  Outcome configure(const double *) override { return {}; }
  Outcome process(int16_t *in, int16_t *bars) override {
    OndravaGLMIoConfig(&glm_, in, bars);
    const int code = OndravaGLMExe(&glm_);
    return code == 0 ? Outcome{} : Outcome{code, "the spectrum meter refused a block"};
  }

 private:
  GLMStruct glm_{};
};

// As the library sets them in a block.
int edge_bin(int band) {
  static const GLMStruct block = [] {
    GLMStruct b{};
    OndravaGLMInit(&b);
    return b;
  }();
  return block.bandOrder[band];
}

constexpr Meter kMeter{
    .outputs = ONDRAVA_GLM_BANDS, .maximum = 16, .readings = 25, .edge_bin = edge_bin};
const Family kFamily{.name = "meter",
                     .rates_hz = kEveryRate,
                     .default_frame = 512,
                     .max_frame = 512,
                     .meter = &kMeter,
                     .make = []() -> Driver * { return new (std::nothrow) SpectrumMeter; }};
ONDRAVA_DRIVE_FAMILY(kFamily);

}  // namespace
}  // namespace ondrava::drive
