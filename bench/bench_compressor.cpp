// Benchmarks of the output compressor on 1024-pair frames at 48 kHz: the
// whole frame, and each of its two passes in the portable form (fast:0) and
// the fastest form the processor runs (fast:1).
#include <benchmark/benchmark.h>
#include <ondrava/compx1.h>
#include <ondrava/ondravacomp.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "bench_signal.h"
#include "compx1_curve.h"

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

// Frames at a different level each, as in music with dynamics: the target
// changes every frame and the gain keeps moving, so it never comes to rest
// as it does in BM_CompressorFrame (one frame over and over).
void BM_CompressorMoving(benchmark::State &state) {
  constexpr int kFrames = 48;
  constexpr size_t kValues = 2 * bench::kFramePairs;
  auto input = bench::music(static_cast<int>(kValues) * kFrames);
  for (int f = 0; f < kFrames; ++f) {
    // Peaks from about -17 to -3 dBFS (the signal's own are at -8.4 dBFS).
    const int scale = 6000 + (f * 7919) % 26000;
    for (size_t i = 0; i < kValues; ++i) {
      int16_t &v = input[static_cast<size_t>(f) * kValues + i];
      v = static_cast<int16_t>(v * scale / 16384);
    }
  }
  std::vector<int16_t> frame(kValues);
  CompMemStruct comp;
  OndravaCompInit(&comp);
  OndravaCompConfigALL(&comp, frame.data(), static_cast<int>(kValues), 0, 6);
  size_t f = 0;
  for (auto _ : state) {
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(f * kValues), kValues, frame.begin());
    f = (f + 1) % kFrames;
    OndravaCompExe(&comp);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_CompressorMoving);

// The envelope follower with the curve lookup, at the 48 kHz factors.
void BM_CompressorEnvelope(benchmark::State &state) {
  const bench::Form form(state);
  const auto input = bench::music(bench::kFramePairs * 2);
  int16_t env = 0;
  const int16_t *curve = &gEnvBasedDRCCurve_PeakComp[14 * kDrcCurveSliceLength];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        searchPeakCompGain(input.data(), bench::kFramePairs * 2, &env, curve, 1311, 2));
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_CompressorEnvelope)->Apply(bench::both_forms);

// The gain stage, its target alternating between two levels so that the gain
// keeps moving as it does in music.
void BM_CompressorGain(benchmark::State &state) {
  const bench::Form form(state);
  const auto input = bench::music(bench::kFramePairs * 2);
  auto frame = input;
  int32_t gain = 0;
  int32_t target = 200000000;
  for (auto _ : state) {
    frame = input;
    target = target == 200000000 ? 150000000 : 200000000;
    SimplifiedDRC_LinEnvBasedFrameByFrame2(frame.data(), bench::kFramePairs * 2, target, 271, 68,
                                           &gain, 31783);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_CompressorGain)->Apply(bench::both_forms);

}  // namespace
