// Fuzz script of the movie-mode family: configuration calls with any values
// (null buffers, odd, zero, negative and oversized lengths, unknown modes,
// output modes and rate codes, rate-less length changes after init) between
// frames, each frame in buffers of the length the module was told; and every
// exported routine called directly, with records of its own and with buffers
// of the sizes the routine's contract names.
#include <ondrava/OndravaVLMV.h>
#include <ondrava/OndravaVLMV_arm9e.h>
#include <ondrava/updownmix.h>
#include <ondrava/woofermix.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_registry.h"

namespace {

int16_t short_of(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
size_t size_of(int len) { return len > 0 ? static_cast<size_t>(len) : 0; }

// The up/down-mix kernels, each with state buffers of the module's sizes.
void upmix_kernel(fuzz::Input &in) {
  static int16_t front[4160], centre[4128], surround[5568];
  const int len = in.range(-4, 4200);
  std::vector<int16_t> frame = in.samples(size_of(len)), pairs(size_of(len));
  std::vector<int16_t> mono(size_of(len) / 2 + 1);
  const std::vector<int16_t> taps = in.samples(64);  // two sets of 32
  switch (in.range(0, 4)) {
    case 0:
      Add_SubOut(frame.data(), pairs.data(), len);
      break;
    case 1:
      firFilteringFixed32tab(frame.data(), pairs.data(), taps.data(), taps.data() + 32, front, len);
      break;
    case 2:
      firFilteringFixed16tab(frame.data(), mono.data(), taps.data(), centre, len, in.sample());
      break;
    case 3: {
      const int16_t gain = in.sample();
      const int16_t delay = short_of(in.any_int());
      firFilteringFixed16tab_rear(frame.data(), mono.data(), taps.data(), surround, len, gain,
                                  delay);
      break;
    }
    default:
      MergeOutput(pairs.data(), frame.data(), mono.data(), mono.data(), len);
      break;
  }
}

// The deep-bass and widening kernels, each over buffers of its own.
void other_kernel(fuzz::Input &in) {
  const int len = in.range(-4, 2400);
  std::vector<int16_t> a = in.samples(size_of(len)), b = in.samples(size_of(len));
  std::vector<int16_t> out(size_of(len));
  const std::vector<int16_t> coeff = in.samples(5);
  std::vector<int16_t> mem = in.samples(8);
  std::vector<int32_t> err = {in.any_int(), in.any_int()};
  switch (in.range(0, 6)) {
    case 0:
      TransposedDirectFormIIOnetabFiltWithRoundingError(a.data(), out.data(), coeff.data(), &err[0],
                                                        &err[1], len);
      break;
    case 1:
      CoupledFormBandPassFiltWithRoundingError(a.data(), out.data(), coeff.data(), mem.data(),
                                               &err[0], len);
      break;
    case 2:
      genHarmonicsSimpleMethod(out.data(), a.data(), b.data(), len, in.sample(), mem.data());
      break;
    case 3:
      AddBassHarmonics(a.data(), b.data(), len);
      break;
    case 4:
      Directform2ndOrderIIRStereoFrameProc_VLMV(a.data(), len, coeff.data(), mem.data(),
                                                err.data());
      break;
    case 5: {
      static int16_t buf[16384];
      firFilteringFixed5tab(a.data(), buf, short_of(len));
      break;
    }
    default: {
      static int16_t mid[126 + 8192];
      std::vector<int16_t> frame = in.samples(8192);
      const std::vector<int16_t> taps = in.samples(64);
      firFilteringFixed64tab_VLMV(frame.data(), taps.data(), taps.data(), mid, in.range(-4, 8200));
      break;
    }
  }
}

// The path routines on records of their own.
void path_routine(fuzz::Input &in) {
  static sUpdownmixParameter up;
  static sBassEnhancementPara_fixed bass;
  static sSimpleSpkWideningPara widening;
  const int len = in.range(-4, 8200);
  std::vector<int16_t> frame = in.samples(size_of(len)), out(size_of(len));
  switch (in.range(0, 3)) {
    case 0: {
      // The record is set up for this frame, or left as it was (then it runs
      // only if it was set up for this length).
      if (in.byte() & 1) setUpdownmixPara(&up, short_of(len), in.any_int());
      int16_t *dest = in.byte() & 1 ? frame.data() : out.data();
      const int16_t centgain = in.sample();
      const int16_t surgain = in.sample();
      upDownmix00_7th(frame.data(), dest, up.processedSamples == short_of(len) ? &up : nullptr,
                      centgain, surgain);
      break;
    }
    case 1: {
      setWooferPara(&bass, short_of(len), in.any_int());
      const int16_t gain = in.sample();
      GetDeepBassOnly(frame.data(), gain, in.byte() < 8 ? nullptr : &bass);
      break;
    }
    case 2:
      initSimpleSpkWidening(&widening, short_of(len), in.any_int());
      ExeSpkWidening(frame.data(), &widening);
      break;
    default:
      initUpdownmix();
      initWoofer(nullptr);
      break;
  }
}

void run_movie(fuzz::Input &in) {
  OndravaVLMVInit();
  std::vector<int16_t> input, output;
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    switch (in.range(0, 11)) {
      case 0:
        OndravaVLMVModeConfig(short_of(in.range(-2, 3)));
        break;
      case 1:
        OndravaVLMVOutputModeConfig(short_of(in.range(-2, 3)));
        break;
      case 2:
        OndravaVLMVSamplingRateConfig(short_of(in.any_int()));
        break;
      case 3:
        OndravaVLMVInit();
        break;
      case 4:
        OndravaVLMVInOutConfig(nullptr, in.byte() & 1 ? nullptr : output.data());
        break;
      case 5: {
        // A new length with buffers to match, set alone (no rate call) or with everything.
        const int length = in.range(-4, 9000);
        const size_t n = length > 0 ? static_cast<size_t>(length) : 1;
        input = in.samples(n);
        output.assign(n, 0);
        int16_t *out = in.byte() & 1 ? input.data() : output.data();
        if (in.byte() & 1) {
          OndravaVLMVInOutConfig(input.data(), out);
          OndravaVLMVFrameLengthConfig(short_of(length));
        } else {
          const int16_t rate = short_of(in.range(-1, 7));
          const int16_t mode = short_of(in.range(-1, 2));
          const int16_t output_mode = short_of(in.range(-1, 2));
          OndravaVLMVConfigAll(input.data(), out, rate, short_of(length), mode, output_mode);
        }
        break;
      }
      case 6:
        upmix_kernel(in);
        break;
      case 7:
        other_kernel(in);
        break;
      case 8:
        path_routine(in);
        break;
      default:
        if (!input.empty()) {
          // Fresh samples for the frame the module is set up for.
          const std::vector<int16_t> fresh = in.samples(input.size());
          std::copy(fresh.begin(), fresh.end(), input.begin());
        }
        OndravaVLMVExe();
        break;
    }
  }
  OndravaVLMVInOutConfig(nullptr, nullptr);
}

}  // namespace

ONDRAVA_FUZZ_FAMILY('v', "movie", run_movie);
