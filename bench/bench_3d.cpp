// Benchmarks of the 3D sound stage: each cross-feed kernel over one 1024-pair
// frame, in the portable form (fast:0) and the fastest form the processor
// runs (fast:1), and the module's whole frame (halving, filter, compressor)
// per mode.
#include <benchmark/benchmark.h>
#include <ondrava/Ondrava3DSound_arm9e.h>
#include <ondrava/ondrava3dsound.h>

#include <vector>

#include "bench_signal.h"

namespace {

using Kernel = void (*)(int16_t *, int16_t *, int16_t *, int16_t *, int32_t);

void run_kernel(benchmark::State &state, Kernel kernel, int taps) {
  const bench::Form form(state);
  const auto input = bench::music(bench::kFramePairs * 2);
  auto frame = input;
  std::vector<int16_t> taps_d(static_cast<size_t>(taps)), taps_c(static_cast<size_t>(taps));
  for (int j = 0; j < taps; ++j) {
    taps_d[static_cast<size_t>(j)] = static_cast<int16_t>(j == taps - 1 ? 16384 : 97 * j % 700);
    taps_c[static_cast<size_t>(j)] = static_cast<int16_t>(j == taps - 1 ? 16384 : -(53 * j % 500));
  }
  std::vector<int16_t> mid(static_cast<size_t>(2 * (taps - 1) + bench::kFramePairs * 2), 0);
  for (auto _ : state) {
    frame = input;
    kernel(frame.data(), taps_d.data(), taps_c.data(), mid.data(), bench::kFramePairs * 2);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}

void BM_3DKernel44(benchmark::State &state) { run_kernel(state, firFilteringFixed44tab, 44); }
void BM_3DKernelSurround(benchmark::State &state) {
  run_kernel(state, firFiltering_Surround_Fixed, 44);
}
void BM_3DKernel64(benchmark::State &state) { run_kernel(state, firFilteringFixed64tab, 64); }
void BM_3DKernel128(benchmark::State &state) { run_kernel(state, firFilteringFixed128tab, 128); }
BENCHMARK(BM_3DKernel44)->Apply(bench::both_forms);
BENCHMARK(BM_3DKernelSurround)->Apply(bench::both_forms);
BENCHMARK(BM_3DKernel64)->Apply(bench::both_forms);
BENCHMARK(BM_3DKernel128)->Apply(bench::both_forms);

// Arg: requested mode; widening and the others on the earphone output,
// speaker widening (mode 4) as chosen.
void BM_3DModuleFrame(benchmark::State &state) {
  const int pairs = bench::frame_pairs_after_setting(state);
  bench::Stream stream(pairs);
  bench::FrameBuffers frames(pairs);
  const auto in = frames.in, out = frames.out;
  Ondrava3DInit();
  Ondrava3DConfigAll(0, 2 * pairs, in.data(), out.data(),
                     static_cast<int16_t>(bench::setting(state)), 1, 0);
  for (auto _ : state) {
    stream.next(in.data());
    Ondrava3DExe();
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, pairs);
}
ONDRAVA_FRAME_BENCHMARK(BM_3DModuleFrame, "mode", {0, 1, 2, 3, 4});

}  // namespace
