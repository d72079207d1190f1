// Benchmarks of the output compressor: one 1024-pair frame at 48 kHz.
#include <benchmark/benchmark.h>

#include "bench_signal.h"
#include "compx1.h"
#include "ondravacomp.h"

namespace {

void BM_CompressorFrame(benchmark::State &state) {
  const auto input = bench::music(bench::kFramePairs * 2);
  auto frame = input;
  CompMemStruct comp;
  OndravaCompInit(&comp);
  OndravaCompConfigALL(&comp, frame.data(), bench::kFramePairs * 2, 0, 6);
  for (auto _ : state) {
    frame = input;
    OndravaCompExe(&comp);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_CompressorFrame);

}  // namespace
