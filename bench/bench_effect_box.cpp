// Benchmarks of the effect box: each effect over the stream's frames, through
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

// Runs `exe(in, out, pairs)` over the stream's frames.
template <class Exe>
void run_frames(benchmark::State &state, int pairs, Exe exe) {
  bench::Stream stream(pairs);
  bench::FrameBuffers frames(pairs);
  const auto input = frames.in, output = frames.out;
  const auto n = static_cast<int16_t>(pairs);
  for (auto _ : state) {
    stream.next(input.data());
    exe(input.data(), output.data(), n);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, pairs);
}

void BM_Flanger(benchmark::State &state) {
  const bench::Form form(state);
  sFlangeParameter p;
  init_flange_para(&p);
  run_frames(state, bench::frame_pairs_after_setting(state),
             [&](const int16_t *in, int16_t *out, int16_t n) { exe_lin_flange(in, out, n, &p); });
}
ONDRAVA_FRAME_BENCHMARK(BM_Flanger, "fast", {0, 1});

void BM_Chorus(benchmark::State &state) {
  const bench::Form form(state);
  sVibratoParameter p;
  init_chorus_para(&p);
  run_frames(state, bench::frame_pairs_after_setting(state),
             [&](const int16_t *in, int16_t *out, int16_t n) { exe_chorus(in, out, n, &p); });
}
ONDRAVA_FRAME_BENCHMARK(BM_Chorus, "fast", {0, 1});

void BM_Vibrato(benchmark::State &state) {
  const bench::Form form(state);
  sVibratoParameter p;
  init_vibrato_para(&p);
  run_frames(state, bench::frame_pairs_after_setting(state),
             [&](const int16_t *in, int16_t *out, int16_t n) { exe_lin_vibrato(in, out, n, &p); });
}
ONDRAVA_FRAME_BENCHMARK(BM_Vibrato, "fast", {0, 1});

void BM_Tremolo(benchmark::State &state) {
  init_tremolo();
  run_frames(state, bench::frame_pairs(state),
             [](const int16_t *in, int16_t *out, int16_t n) { exe_lin_tremolo(in, out, n); });
}
ONDRAVA_FRAME_BENCHMARK(BM_Tremolo);

void BM_WahWah(benchmark::State &state) {
  const bench::Form form(state);
  const sWhawhaParameter p{1};
  init_whawha_para(&p);
  run_frames(state, bench::frame_pairs_after_setting(state),
             [&](const int16_t *in, int16_t *out, int16_t n) { exe_whawha(in, out, n, &p); });
}
ONDRAVA_FRAME_BENCHMARK(BM_WahWah, "fast", {0, 1});

}  // namespace
