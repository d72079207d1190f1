// Fuzz script of the reverb family: configuration calls with any values
// (unknown rate codes and modes, null, zero, odd and negative lengths), mode
// and rate changes, bypass and back, repeated frames, and direct calls of the
// set-up and the kernel. Every frame runs in buffers of its exact size; the
// module never holds buffers of an earlier input.
#include <ondrava/OndravaReverbFunc.h>
#include <ondrava/OndravaReverb_New.h>
#include <ondrava/reverb_new_arm9e.h>

#include <cstdint>
#include <vector>

#include "fuzz_registry.h"
#include "reverb_network.h"

namespace {

int16_t short_of(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

void run_reverb(fuzz::Input &in) {
  OndravaREVERBInit();
  std::vector<int16_t> input, output;
  bool have_frame = false;  // the module holds this input's buffers and their length
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    switch (in.range(0, 9)) {
      case 0:
        OndravaREVERBSamplingRateConfig(short_of(in.any_int()));
        break;
      case 1:
        OndravaREVERBModeConfig(short_of(in.range(-2, 8)));
        break;
      case 2:
        OndravaREVERBInit();
        have_frame = false;
        break;
      case 3:
        OndravaREVERBInOutConfig(in.byte() & 1 ? nullptr : output.data(), nullptr);
        have_frame = false;
        break;
      case 4: {
        // One read per statement: argument evaluation order is unspecified,
        // and a seed must mean the same calls under every compiler.
        sRevbPara *const para = in.byte() < 8 ? nullptr : &ondrava::reverb::ReverbPara;
        const int16_t mode = short_of(in.any_int());
        const int16_t fs = short_of(in.any_int());
        Set_Late_Channel(para, mode, fs);
        break;
      }
      case 5: {
        const int pairs = in.range(-1, 300);
        std::vector<int16_t> frame = in.samples(pairs > 0 ? 2 * static_cast<size_t>(pairs) : 0);
        LateReverb(frame.empty() ? nullptr : frame.data(), nullptr, pairs,
                   &ondrava::reverb::ReverbPara);
        break;
      }
      case 6:
        if (have_frame) OndravaREVERB_Exe();
        break;
      default: {
        const int length = in.range(-2, 1200);
        const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
        input = in.samples(size);
        output.assign(size, 0);
        const bool in_place = in.byte() & 1;
        if (in_place) output = input;
        int16_t *src = in_place ? output.data() : input.data();
        const int16_t rate = short_of(in.range(-1, 7));
        const int16_t mode = short_of(in.range(-1, 7));
        if (in.byte() & 1) {
          OndravaREVERBConfigAll(src, output.data(), rate, short_of(length), mode);
        } else {
          OndravaREVERBInOutConfig(src, output.data());
          OndravaREVERBFrameLengthConfig(short_of(length));
        }
        have_frame = true;
        OndravaREVERB_Exe();
        break;
      }
    }
  }
  OndravaREVERBInOutConfig(nullptr, nullptr);
}

}  // namespace

ONDRAVA_FUZZ_FAMILY('r', "reverb", run_reverb);
