// Benchmarks of the equalizer: the whole frame (halving, eight bands and the
// compressor) and one biquad section alone, on 1024-pair frames at 48 kHz.
#include <benchmark/benchmark.h>

#include "bench_signal.h"
#include "eq8_arm9e.h"
#include "eq_tables.h"
#include "ondravaeq8.h"

namespace {

void BM_EqualizerFrame(benchmark::State &state) {
  const auto input = bench::music(bench::kFramePairs * 2);
  auto in = input;
  std::vector<int16_t> out(input.size());
  static EQMemStruct eq;
  OndravaMp3EQInit(&eq);
  // Preset 6 on output path 1 sets every band to a gain other than 0 dB.
  OndravaMp3EQConfigAll(&eq, in.data(), out.data(), bench::kFramePairs * 2, 0, 6, 1, 15, nullptr);
  for (auto _ : state) {
    OndravaMp3EQExe(&eq);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_EqualizerFrame);

void BM_IirFixed2(benchmark::State &state) {
  const auto input = bench::music(bench::kFramePairs * 2);
  auto frame = input;
  sEqBuffer_fixed hist[2][8] = {};
  const sEqFilterCoefficients_fixed &coef = eqiircf_48000_fixed[(6 + 12) * 8 + 3];
  for (auto _ : state) {
    frame = input;
    iir_fixed2(frame.data(), &hist[0][0], &coef, 3, bench::kFramePairs * 2);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_IirFixed2);

}  // namespace
