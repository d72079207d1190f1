// Benchmarks of music clarity over one 1024-pair frame: one filter section
// over a mono buffer, each variant alone, and the module's whole frame
// (halving, variant, compressor) with the full variant at 44100 Hz and the
// light one at 48000 Hz.
#include <benchmark/benchmark.h>
#include <ondrava/MC_arm9e.h>
#include <ondrava/MusicClarity.h>
#include <ondrava/OndravaMusicClarity.h>

#include <vector>

#include "bench_signal.h"

namespace {

constexpr int kValues = bench::kFramePairs * 2;

void BM_ClaritySection(benchmark::State &state) {
  const auto stereo = bench::music(kValues);
  const std::vector<int16_t> mono(stereo.begin(), stereo.begin() + bench::kFramePairs);
  std::vector<int16_t> out(mono.size());
  const int16_t coef[5] = {19446, -19291, 5451, 19291, -8514};
  int32_t s[2] = {0, 0};
  for (auto _ : state) {
    IIRFilter(mono.data(), out.data(), coef, s, bench::kFramePairs);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);  // one channel of the frame
}
BENCHMARK(BM_ClaritySection);

// Arg: 1 the full variant, 0 the light one.
void BM_ClarityVariant(benchmark::State &state) {
  const auto input = bench::music(kValues);
  std::vector<int16_t> out(input.size());
  stClarity_fixed clarity;
  initClarity_fixed(&clarity);
  clarity.inSamples = kValues;
  const auto run = state.range(0) == 1 ? musicClairity_fixed : musicClairityEft_fixed;
  for (auto _ : state) {
    run(input.data(), out.data(), &clarity);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_ClarityVariant)->Arg(1)->Arg(0)->ArgName("full");

// The full variant's sections in the portable form (fast:0) and the fastest
// form the processor runs (fast:1).
void BM_ClarityFullForms(benchmark::State &state) {
  const bench::Form form(state);
  const auto input = bench::music(kValues);
  std::vector<int16_t> out(input.size());
  stClarity_fixed clarity;
  initClarity_fixed(&clarity);
  clarity.inSamples = kValues;
  for (auto _ : state) {
    musicClairity_fixed(input.data(), out.data(), &clarity);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_ClarityFullForms)->Apply(bench::both_forms);

// Arg: the rate code, 1 (44100 Hz, full variant) or 0 (48000 Hz, light).
void BM_ClarityFrame(benchmark::State &state) {
  const int pairs = bench::frame_pairs_after_setting(state);
  bench::Stream stream(pairs);
  bench::FrameBuffers frames(pairs);
  const auto input = frames.in, out = frames.out;
  OndravaMC_Init();
  OndravaMC_Cfg_All(input.data(), out.data(), static_cast<int16_t>(2 * pairs),
                    static_cast<int16_t>(bench::setting(state)));
  for (auto _ : state) {
    stream.next(input.data());
    OndravaMC_Exe();
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, pairs);
}
ONDRAVA_FRAME_BENCHMARK(BM_ClarityFrame, "rate", {1, 0});

}  // namespace
