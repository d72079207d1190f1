// Fuzz script of the bass enhancement family: device mode, profile, gain and
// output-mode changes with any values between frames, re-mapping or not,
// Init in the middle, null buffers, zero, negative and odd lengths; and the
// mapping functions and kernels called directly on a block of the script's
// own. Every frame runs in buffers of the length the module was told; the
// module never holds buffers of an earlier input.
#include <ondrava/OndravaBE.h>
#include <ondrava/OndravaBE_arm9e.h>
#include <ondrava/bass_enhancement_alg.h>

#include <cstdint>
#include <vector>

#include "fuzz_registry.h"

namespace {

int16_t small(fuzz::Input &in, int lo, int hi) { return static_cast<int16_t>(in.range(lo, hi)); }
int16_t any16(fuzz::Input &in) { return static_cast<int16_t>(in.any_int()); }

// A kernel or a mapping function on a block of our own: mapped by any of the
// six functions, then perhaps with records or states taken away.
void direct_call(fuzz::Input &in) {
  static int (*const kMappers[])(BEMemStruct *) = {mapCoeff44k_fixed, mapCoeff48k_fixed,
                                                   mapCoeff32k_fixed, mapCoeff24k_fixed,
                                                   mapCoeff22k_fixed, mapCoeff16k_fixed};
  static void (*const kKernels[])(BEMemStruct *) = {OndravaBEearphoneExe, OndravaBEMicroSpkExe,
                                                    OndravaBEMixedExe};
  BEMemStruct b{};
  for (int i = in.range(1, 3); i > 0; --i) {
    b.DeviceMode = small(in, -1, 3);
    b.Profile = small(in, -1, 6);
    kMappers[in.range(0, 5)](in.byte() < 8 ? nullptr : &b);
  }
  if (in.byte() < 32) b.fstBpfCoeff = nullptr;
  if (in.byte() < 32) b.thdBpfMem = nullptr;
  if (in.byte() < 16) b.roughOnepoleFilterMem = nullptr;
  const int16_t length = small(in, -2, 2000);
  std::vector<int16_t> frame = in.samples(length > 0 ? static_cast<size_t>(length) : 0);
  std::vector<int16_t> out(frame.size());
  b.InBuf = frame.empty() ? nullptr : frame.data();
  b.OutBuf = in.byte() & 1 ? b.InBuf : (out.empty() ? nullptr : out.data());
  b.FrameLength = length;
  b.Gain = any16(in);
  kKernels[in.range(0, 2)](in.byte() < 8 ? nullptr : &b);
}

void run_bass(fuzz::Input &in) {
  OndravaBEInit();
  std::vector<int16_t> input, output;
  bool have_frame = false;  // the module holds this input's buffers and their length
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    switch (in.range(0, 11)) {
      case 0:
        OndravaBEDeviceModeConfig(small(in, -2, 4));
        break;
      case 1:
        OndravaBEProfileConfig(small(in, -2, 7));
        break;
      case 2:
        OndravaBEGainConfig(any16(in));
        break;
      case 3:
        OndravaBEOutModeConfig(in.byte() & 1 ? any16(in) : small(in, -1, 3));
        break;
      case 4:
        OndravaBECoeffConfig();
        break;
      case 5:
        OndravaBEInit();
        break;
      case 6:
        OndravaBESamplingRateConfig(any16(in));
        OndravaBEInputGainConfig(any16(in));
        break;
      case 7: {
        // Null buffers, or the output buffer in place of both.
        const bool null = in.byte() & 1;
        OndravaBEInOutBufConfig(null ? nullptr : output.data(), null ? nullptr : output.data());
        break;
      }
      case 8:
        if (have_frame) OndravaBEExe();
        break;
      case 9:
        direct_call(in);
        break;
      default: {
        const int16_t length = small(in, -4, 9000);
        const size_t size = length > 0 ? static_cast<size_t>(length) : 1;
        input = in.samples(size);
        const bool in_place = in.byte() & 1;
        if (in_place) {
          output = input;
        } else {
          output.assign(size, 0);
        }
        int16_t *src = in_place ? output.data() : input.data();
        if (in.byte() & 1) {
          const int16_t rate = small(in, -1, 7);
          const int16_t out_mode = small(in, -1, 3);
          OndravaBEConfigALL(src, output.data(), rate, length, out_mode);
        } else {
          OndravaBEInOutBufConfig(src, output.data());
          OndravaBEFrameLengthConfig(length);
        }
        have_frame = true;
        OndravaBEExe();
        break;
      }
    }
  }
  OndravaBEInOutBufConfig(nullptr, nullptr);
}

}  // namespace

ONDRAVA_FUZZ_FAMILY('b', "bass", run_bass);
