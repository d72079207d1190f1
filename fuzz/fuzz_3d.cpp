// Fuzz script of the 3D sound family: configuration calls with any values
// (null buffers, odd, zero, negative and oversized lengths, unknown modes,
// output types and rate codes) between frames, each frame in a buffer of the
// length the module was told; and the kernels and set-up called directly.
#include <ondrava/Ondrava3DSound_arm9e.h>
#include <ondrava/Ondrava3DSound_wide.h>
#include <ondrava/ondrava3dsound.h>

#include <cstdint>
#include <vector>

#include "fuzz_registry.h"

namespace {

int16_t small(fuzz::Input &in, int lo, int hi) { return static_cast<int16_t>(in.range(lo, hi)); }

void run_3d(fuzz::Input &in) {
  Ondrava3DInit();
  std::vector<int16_t> input, output;
  int16_t length = 0;
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    switch (in.range(0, 11)) {
      case 0:
        Ondrava3DModeConfig(small(in, -2, 7));
        break;
      case 1:
        Ondrava3DOutputModeConfig(small(in, -2, 3));
        break;
      case 2:
        Ondrava3DSamplingRateConfig(static_cast<int16_t>(in.any_int()));
        break;
      case 3:
        Ondrava3DLevelConfig(static_cast<int16_t>(in.any_int()));
        break;
      case 4:
        Ondrava3DInit();
        break;
      case 5:
        Ondrava3DInOutConfig(nullptr, in.byte() & 1 ? nullptr : output.data());
        break;
      case 6: {
        // Any length; the buffers hold what the module is told (at least one value).
        length = static_cast<int16_t>(in.range(-4, 8200));
        const size_t n = length > 0 ? static_cast<size_t>(length) : 1;
        input = in.samples(n);
        output.assign(n, 0);
        const bool in_place = in.byte() & 1;
        Ondrava3DConfigAll(small(in, -1, 7), length, input.data(),
                           in_place ? input.data() : output.data(), small(in, -1, 6),
                           small(in, -1, 2), 0);
        break;
      }
      case 7: {
        // A kernel on its own, with any length and a buffer sized for the longest frame.
        static int16_t mid[2 * 127 + 8192];
        std::vector<int16_t> taps_d = in.samples(128), taps_c = in.samples(128);
        const int32_t len = in.range(-4, 8200);
        std::vector<int16_t> frame = in.samples(len > 0 ? static_cast<size_t>(len) : 0);
        frame.resize(8200);
        switch (in.range(0, 3)) {
          case 0:
            firFilteringFixed44tab(frame.data(), taps_d.data(), taps_c.data(), mid, len);
            break;
          case 1:
            firFiltering_Surround_Fixed(frame.data(), taps_d.data(), taps_c.data(), mid, len);
            break;
          case 2:
            firFilteringFixed64tab(frame.data(), taps_d.data(), taps_c.data(), mid, len);
            break;
          default:
            firFilteringFixed128tab(frame.data(), taps_d.data(), taps_c.data(), mid, len);
            break;
        }
        break;
      }
      case 8: {
        // The set-up and dispatch on a record of their own.
        static sSoundModeParameter rec;
        std::vector<int16_t> frame = in.samples(64);
        initEnhancedSoundMode(small(in, -1, 7), 64, small(in, -1, 6), small(in, -1, 2), &rec);
        execute_3D(frame.data(), frame.data(), &rec);
        break;
      }
      default:
        if (!input.empty()) {
          // Fresh samples for the frame the module is set up for.
          const std::vector<int16_t> fresh = in.samples(input.size());
          input = fresh;
          Ondrava3DInOutConfig(input.data(), output.data());
        }
        Ondrava3DExe();
        break;
    }
  }
}

}  // namespace

ONDRAVA_FUZZ_FAMILY('3', "3d", run_3d);
