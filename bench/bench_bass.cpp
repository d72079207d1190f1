// Benchmarks of the bass enhancement: each kernel alone over one 1024-pair
// frame, and the module's whole frame (in-place halving, kernel, compressor)
// per device mode, at 48 kHz.
#include <benchmark/benchmark.h>
#include <ondrava/OndravaBE.h>
#include <ondrava/OndravaBE_arm9e.h>
#include <ondrava/bass_enhancement_alg.h>

#include <vector>

#include "bench_signal.h"

namespace {

// Arg: device mode, profile 1 of each; the kernel reads `input` and writes
// its own output buffer, so every iteration sees the same frame.
void BM_BassKernel(benchmark::State &state) {
  static void (*const kKernels[])(BEMemStruct *) = {OndravaBEearphoneExe, OndravaBEMicroSpkExe,
                                                    OndravaBEMixedExe};
  const int mode = static_cast<int>(state.range(0));
  auto input = bench::music(bench::kFramePairs * 2);
  std::vector<int16_t> output(input.size());
  BEMemStruct b{};
  b.DeviceMode = static_cast<int16_t>(mode);
  b.Profile = 1;
  b.Gain = 25000;
  mapCoeff44k_fixed(&b);
  b.InBuf = input.data();
  b.OutBuf = output.data();
  b.FrameLength = bench::kFramePairs * 2;
  for (auto _ : state) {
    kKernels[mode](&b);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_BassKernel)->DenseRange(0, 2)->ArgName("device");

// Settings: the device mode (output mode 1 sets the mixed one's profile 1).
// The module halves the host's input in place; each frame brings new input.
void BM_BassModuleFrame(benchmark::State &state) {
  const int pairs = bench::frame_pairs_after_setting(state);
  bench::Stream stream(pairs);
  bench::FrameBuffers frames(pairs);
  const auto input = frames.in, output = frames.out;
  OndravaBEInit();
  OndravaBEConfigALL(input.data(), output.data(), 0, static_cast<int16_t>(2 * pairs), 1);
  OndravaBEDeviceModeConfig(static_cast<int16_t>(bench::setting(state)));
  OndravaBECoeffConfig();
  for (auto _ : state) {
    stream.next(input.data());
    OndravaBEExe();
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, pairs);
}
ONDRAVA_FRAME_BENCHMARK(BM_BassModuleFrame, "device", {0, 1, 2});

}  // namespace
