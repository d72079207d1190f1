// Benchmarks of the externalization: its whole chain over one 1024-pair frame
// (halving and reverb copy, -3 dB and 64-tap filter, compressor), and each
// stage on its own, beside the reverb and 3D sound benchmarks.
#include <benchmark/benchmark.h>
#include <ondrava/OndravaReverb_Ext.h>
#include <ondrava/ondrava3dsound_Ext.h>
#include <ondrava/ondravaExt.h>

#include <vector>

#include "bench_signal.h"

namespace {

// The configuration hands the module its buffers once, so OndravaExtExe takes no arguments and the
// loop has to refill the same input span before each call. That copy is inside the timed loop and
// counts towards the result.
void BM_ExtFrame(benchmark::State &state) {
  const int pairs = bench::frame_pairs(state);
  bench::Stream stream(pairs);
  bench::FrameBuffers frames(pairs);
  const auto input = frames.in, output = frames.out;
  OndravaExtInit();
  // The length is in int16_t values, not pairs: 256 pairs are passed as 512.
  OndravaExtConfigAll(input.data(), output.data(), 0, 2 * pairs, 1, 1);
  for (auto _ : state) {
    stream.next(input.data());
    if (OndravaExtExe() != 0) state.SkipWithError("the chain refused its frame");
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, pairs);
}
ONDRAVA_FRAME_BENCHMARK(BM_ExtFrame);

// Runs at a fixed 1024 pairs, so --pairs does not affect it. The loop never refills the input,
// which keeps the copy that BM_ExtFrame pays for out of the time.
void BM_ExtReverbStage(benchmark::State &state) {
  auto input = bench::music(bench::kFramePairs * 2);
  std::vector<int16_t> output(input.size());
  OndravaREVERBInit_Ext();
  OndravaREVERBConfigAll_Ext(input.data(), output.data(), 0, bench::kFramePairs * 2, 2);
  for (auto _ : state) {
    OndravaREVERB_Exe_Ext();
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_ExtReverbStage);

void BM_Ext3DStage(benchmark::State &state) {
  auto input = bench::music(bench::kFramePairs * 2);
  std::vector<int16_t> output(input.size());
  Ondrava3DInit_Ext();
  // The length, 2048 values, comes before the buffers here, whereas the reverb's configuration
  // takes the buffers first.
  Ondrava3DConfigAll_Ext(0, bench::kFramePairs * 2, input.data(), output.data(), 1, 1, 0);
  for (auto _ : state) {
    Ondrava3DExe_Ext();
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_Ext3DStage);

}  // namespace
