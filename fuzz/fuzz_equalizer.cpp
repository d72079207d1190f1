// Fuzz script of the equalizer family: single setters and the all-in-one call
// with any values (unknown rate codes and modes, output paths, user gains far
// outside the range, null blocks, buffers and gain arrays, odd, zero and
// negative lengths) between frames. The frame buffers always hold at least the
// configured length; input and output are sometimes the same buffer.
#include <ondrava/eq8_arm9e.h>
#include <ondrava/ondrava_mod.h>
#include <ondrava/ondravaeq8.h>

#include <array>
#include <cstdint>
#include <vector>

#include "fuzz_registry.h"

namespace {

void run_equalizer(fuzz::Input &in) {
  static EQMemStruct eq;
  OndravaMp3EQInit(&eq);
  std::vector<int16_t> input, output;
  int length = 0;
  std::array<int16_t, 8> gains{};
  const auto resize = [&](int len) {
    length = len;
    const size_t n = len > 0 ? static_cast<size_t>(len) : 0;
    input = in.samples(n);
    output.assign(n, 0);
  };
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    switch (in.range(0, 11)) {
      case 0:
        OndravaMp3EQConfigSampleRate(&eq, in.byte() < 200 ? in.range(-1, 8) : in.any_int());
        break;
      case 1:
        OndravaMp3EQConfigModeOutput(&eq, in.range(-1, 3));
        break;
      case 2: {
        for (int16_t &g : gains)
          g = in.byte() < 220 ? static_cast<int16_t>(in.range(-8, 8)) : in.sample();
        const int mode = in.byte() < 230 ? in.range(0, 15) : in.any_int();
        OndravaMp3EQConfigMode(&eq, mode, in.byte() < 16 ? nullptr : gains.data());
        break;
      }
      case 3:
        OndravaMp3EQInit(in.byte() < 16 ? nullptr : &eq);
        break;
      case 4:
        OndravaMp3EQConfigInBuf(&eq, in.byte() < 128 ? nullptr : input.data());
        break;
      case 5:
        // Only shorter lengths: the buffers must hold the frame.
        if (length > 0) OndravaMp3EQConfigPCMNum(&eq, in.range(-2, length));
        break;
      case 6: {
        // In place: the output buffer is the input.
        OndravaMp3EQConfigOutBuf(&eq, input.empty() ? nullptr : input.data());
        OndravaMp3EQExe(&eq);
        OndravaMp3EQConfigOutBuf(&eq, output.empty() ? nullptr : output.data());
        break;
      }
      case 7: {
        // The module's tables in any state, through the exported selection routine.
        EQintStruct state{};
        OndravaMp3EQConfigMaxMode(&eq, in.any_int());
        EQMemStruct probe = eq;
        probe.EQSampleRate = in.range(-2, 8);
        probe.EQMode = in.range(-2, 17);
        for (int16_t &g : probe.EQInfo) g = static_cast<int16_t>(in.range(-14, 14));
        const sEqFilterCoefficients_fixed *t[12] = {};
        std::vector<sEqFilterCoefficients_fixed> table(200);
        for (auto &p : t) p = in.byte() < 32 ? nullptr : table.data();
        ModCoeff(&probe, in.byte() < 16 ? nullptr : &state, t[0], t[1], t[2], t[3], t[4], t[5],
                 t[6], t[7], t[8], t[9], t[10], t[11]);
        break;
      }
      default: {
        resize(in.range(-2, 2100));
        for (int16_t &g : gains)
          g = in.byte() < 200 ? static_cast<int16_t>(in.range(-9, 9)) : in.sample();
        OndravaMp3EQConfigAll(&eq, input.empty() ? nullptr : input.data(),
                              output.empty() ? nullptr : output.data(), length, in.range(-1, 7),
                              in.range(-1, 16), in.range(-1, 2), in.range(0, 15),
                              in.byte() < 8 ? nullptr : gains.data());
        OndravaMp3EQExe(in.byte() < 8 ? nullptr : &eq);
        break;
      }
    }
  }
}

}  // namespace

ONDRAVA_FUZZ_FAMILY('e', "equalizer", run_equalizer);
