// The output compressor alone, in place, at an out-gain: make-up gain in dB
// above 0, peak limiting below it. The block is the host's, one per driver.
#include <ondrava/ondravacomp.h>

#include <new>

#include "drive.h"

namespace ondrava::drive {
namespace {

constexpr Setting kSettings[] = {{.key = "out-gain", .min = -9, .max = 9, .def = 6}};

class Compressor final : public Driver {
 public:
  Outcome start(const Stream &s, const double *v) override {
    OndravaCompInit(&comp_);
    OndravaCompSamplingRateConfig(&comp_, s.rate_code);
    configure(v);
    OndravaCompFrameLengConfig(&comp_, s.frame);
    return {};
  }
  Outcome configure(const double *v) override {
    OndravaCompOutGainConfig(&comp_, static_cast<int>(v[0]));
    return {};
  }
  Outcome process(int16_t *in, int16_t *out) override {
    for (int i = 0; i < comp_.CompFrameLength; ++i) out[i] = in[i];
    OndravaCompInoutConfig(&comp_, out);
    const int code = OndravaCompExe(&comp_);
    return code == 0 ? Outcome{} : Outcome{code, "the compressor refused the frame"};
  }

 private:
  CompMemStruct comp_{};
};

const Family kFamily{
    .name = "compressor", .rates_hz = kEveryRate, .settings = kSettings, .make = []() -> Driver * {
      return new (std::nothrow) Compressor;
    }};
ONDRAVA_DRIVE_FAMILY(kFamily);

}  // namespace
}  // namespace ondrava::drive
