// Fuzz script of the compressor family: configuration calls with any values
// (null block and buffer, odd, zero and negative lengths, unknown rate codes
// and out-gains) between frames, each frame in a buffer of its exact size.
#include <ondrava/ondravacomp.h>

#include <cstdint>
#include <vector>

#include "fuzz_registry.h"

namespace {

void run_compressor(fuzz::Input &in) {
  static CompMemStruct comp;
  OndravaCompInit(&comp);
  std::vector<int16_t> frame;
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    switch (in.range(0, 7)) {
      case 0:
        OndravaCompSamplingRateConfig(&comp, in.any_int());
        break;
      case 1:
        OndravaCompOutGainConfig(&comp, in.range(-2, 20));
        break;
      case 2:
        OndravaCompInit(in.byte() < 8 ? nullptr : &comp);
        break;
      case 3:
        OndravaCompInoutConfig(&comp, nullptr);
        break;
      default: {
        // The block describes exactly the buffer it points at.
        const int length = in.range(-2, 600);
        frame = in.samples(length > 0 ? static_cast<size_t>(length) : 0);
        OndravaCompConfigALL(&comp, frame.empty() ? nullptr : frame.data(), length, in.range(-1, 7),
                             in.range(0, 17));
        OndravaCompExe(&comp);
        break;
      }
    }
  }
}

}  // namespace

ONDRAVA_FUZZ_FAMILY('c', "compressor", run_compressor);
