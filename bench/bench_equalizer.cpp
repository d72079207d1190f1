// Benchmarks of the equalizer on 1024-pair frames at 48 kHz: the whole frame
// (halving, eight bands and the compressor), the eight-section cascade alone
// and one section alone (iir_fixed2), the kernels in the portable form
// (fast:0) and the fastest form the processor runs (fast:1).
#include <benchmark/benchmark.h>
#include <ondrava/eq8_arm9e.h>
#include <ondrava/ondravaeq8.h>

#include "bench_signal.h"
#include "eq8_biquad.h"
#include "eq_tables.h"

namespace {

void BM_EqualizerFrame(benchmark::State &state) {
  const int pairs = bench::frame_pairs(state);
  bench::Stream stream(pairs);
  bench::FrameBuffers frames(pairs);
  const auto in = frames.in, out = frames.out;
  static EQMemStruct eq;
  OndravaMp3EQInit(&eq);
  // Preset 6 on output path 1 sets every band to a gain other than 0 dB.
  OndravaMp3EQConfigAll(&eq, in.data(), out.data(), 2 * pairs, 0, 6, 1, 15, nullptr);
  for (auto _ : state) {
    stream.next(in.data());
    OndravaMp3EQExe(&eq);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, pairs);
}
ONDRAVA_FRAME_BENCHMARK(BM_EqualizerFrame);

// The eight bands of preset 6 at 48000 Hz, one after the other, over the
// halved input as the equalizer runs them; setting "fast" as for the kernels.
void BM_BiquadCascade(benchmark::State &state) {
  const bench::Form form(state);
  const int pairs = bench::frame_pairs_after_setting(state);
  bench::Stream stream(pairs);
  bench::FrameBuffers frames(pairs);
  const auto frame = frames.in;
  sEqBuffer_fixed hist[2][8] = {};
  sEqFilterCoefficients_fixed coef[8];
  static const int kGains[8] = {5, 4, 3, 1, -1, 2, 4, 5};
  for (int b = 0; b < 8; ++b) coef[b] = eqiircf_48000_fixed[(kGains[b] + 12) * 8 + b];
  for (auto _ : state) {
    stream.next(frame.data());
    for (int16_t &v : frame) v = static_cast<int16_t>(v >> 1);
    ondrava::eq::biquad_cascade(frame.data(), pairs, coef, &hist[0][0], 8, 8);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, pairs);
}
ONDRAVA_FRAME_BENCHMARK(BM_BiquadCascade, "fast", {0, 1});

void BM_IirFixed2(benchmark::State &state) {
  const bench::Form form(state);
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
BENCHMARK(BM_IirFixed2)->Apply(bench::both_forms);

}  // namespace
