// Benchmarks of the spectrum view: the 256-point FFT alone (in the portable
// form, fast:0, and the fastest form the processor runs, fast:1), the band levels
// (copy, FFT, powers, sums, logarithm), and one display refresh of the meter
// (mono mix, levels, animation). Each iteration is one call; the counter
// gives calls per second.
#include <benchmark/benchmark.h>
#include <ondrava/glm.h>
#include <ondrava/ondravaglm.h>

#include <vector>

#include "bench_signal.h"

namespace {

const int16_t kBandEdges[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                              11, 14, 18, 23, 31, 42, 57, 76, 98, 128};

void BM_GLMFft(benchmark::State &state) {
  const bench::Form form(state);
  const auto input = bench::music(256);
  auto block = input;
  for (auto _ : state) {
    block = input;
    FFT_DIT_BRI(block.data());
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GLMFft)->Apply(bench::both_forms);

void BM_GLMLevels(benchmark::State &state) {
  const auto input = bench::music(256);
  GLMStruct meter;
  OndravaGLMInit(&meter);
  int16_t levels[ONDRAVA_GLM_BANDS];
  for (auto _ : state) {
    exeGLM(input.data(), levels, meter.bandOrder, meter.numOfBand);
    benchmark::DoNotOptimize(levels);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GLMLevels);

void BM_GLMExe(benchmark::State &state) {
  // Two different stretches in turn, so that the bars move on every call.
  const auto music = bench::music(4096);
  std::vector<int16_t> bars(19);
  GLMStruct meter;
  OndravaGLMInit(&meter);
  bool second = false;
  for (auto _ : state) {
    OndravaGLMIoConfig(&meter, const_cast<int16_t *>(music.data()) + (second ? 2048 : 0),
                       bars.data());
    second = !second;
    OndravaGLMExe(&meter);
    benchmark::DoNotOptimize(bars.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GLMExe);

}  // namespace
