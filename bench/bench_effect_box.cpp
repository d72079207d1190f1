// Benchmarks of the effect box: each effect over one 1024-pair frame, through
// its exe function as a host calls it; the modulated delays and the wah-wah
// in the portable form (fast:0) and the fastest form the processor runs
// (fast:1).
#include <benchmark/benchmark.h>
#include <ondrava/flange.h>
#include <ondrava/tremolo.h>
#include <ondrava/vibrato.h>
#include <ondrava/whawha.h>

#include "bench_signal.h"

namespace {

// Runs `exe` over the same input frame into an output frame.
template <class Exe>
void run_frames(benchmark::State &state, Exe exe) {
  const auto input = bench::music(bench::kFramePairs * 2);
  std::vector<int16_t> output(input.size());
  for (auto _ : state) {
    exe(input.data(), output.data());
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}

constexpr int16_t kPairs = bench::kFramePairs;

void BM_Flanger(benchmark::State &state) {
  const bench::Form form(state);
  sFlangeParameter p;
  init_flange_para(&p);
  run_frames(state, [&](const int16_t *in, int16_t *out) { exe_lin_flange(in, out, kPairs, &p); });
}
BENCHMARK(BM_Flanger)->Apply(bench::both_forms);

void BM_Chorus(benchmark::State &state) {
  const bench::Form form(state);
  sVibratoParameter p;
  init_chorus_para(&p);
  run_frames(state, [&](const int16_t *in, int16_t *out) { exe_chorus(in, out, kPairs, &p); });
}
BENCHMARK(BM_Chorus)->Apply(bench::both_forms);

void BM_Vibrato(benchmark::State &state) {
  const bench::Form form(state);
  sVibratoParameter p;
  init_vibrato_para(&p);
  run_frames(state, [&](const int16_t *in, int16_t *out) { exe_lin_vibrato(in, out, kPairs, &p); });
}
BENCHMARK(BM_Vibrato)->Apply(bench::both_forms);

void BM_Tremolo(benchmark::State &state) {
  init_tremolo();
  run_frames(state, [](const int16_t *in, int16_t *out) { exe_lin_tremolo(in, out, kPairs); });
}
BENCHMARK(BM_Tremolo);

void BM_WahWah(benchmark::State &state) {
  const bench::Form form(state);
  const sWhawhaParameter p{1};
  init_whawha_para(&p);
  run_frames(state, [&](const int16_t *in, int16_t *out) { exe_whawha(in, out, kPairs, &p); });
}
BENCHMARK(BM_WahWah)->Apply(bench::both_forms);

}  // namespace
