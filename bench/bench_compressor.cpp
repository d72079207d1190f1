// Benchmarks of the output compressor on 1024-pair frames at 48 kHz: the
// whole frame, and each of its two passes in the portable form (fast:0) and
// the fastest form the processor runs (fast:1).
#include <benchmark/benchmark.h>
#include <ondrava/compx1.h>
#include <ondrava/ondravacomp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench_signal.h"
#include "compx1_curve.h"

namespace {

// The stream at one steady level: the gain comes to rest.
void BM_CompressorFrame(benchmark::State &state) {
  const int pairs = bench::frame_pairs(state);
  bench::Stream stream(pairs);
  bench::FrameBuffers frames(pairs);
  const auto frame = frames.in;
  CompMemStruct comp;
  OndravaCompInit(&comp);
  OndravaCompConfigALL(&comp, frame.data(), 2 * pairs, 0, 6);
  for (auto _ : state) {
    stream.next(frame.data());
    OndravaCompExe(&comp);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, pairs);
}
ONDRAVA_FRAME_BENCHMARK(BM_CompressorFrame);

// The level changes every 1024 pairs, as in music with dynamics: the target
// keeps changing and the gain keeps moving, so it never comes to rest as it
// does at a steady level (BM_CompressorFrame).
void BM_CompressorMoving(benchmark::State &state) {
  constexpr int kStretches = 48;
  constexpr size_t kStretch = 2 * 1024;  // values at one level
  const int pairs = bench::frame_pairs(state);
  const size_t values = 2 * static_cast<size_t>(pairs);
  auto input = bench::music(static_cast<int>(kStretch) * kStretches);
  for (int f = 0; f < kStretches; ++f) {
    // Peaks from about -17 to -3 dBFS (the signal's own are at -8.4 dBFS).
    const int scale = 6000 + (f * 7919) % 26000;
    for (size_t i = 0; i < kStretch; ++i) {
      int16_t &v = input[static_cast<size_t>(f) * kStretch + i];
      v = static_cast<int16_t>(v * scale / 16384);
    }
  }
  bench::FrameBuffers frames(pairs);
  const auto frame = frames.in;
  CompMemStruct comp;
  OndravaCompInit(&comp);
  OndravaCompConfigALL(&comp, frame.data(), static_cast<int>(values), 0, 6);
  // The input held half a page from the frame's place in the page (see
  // bench::kPageValues).
  std::vector<int16_t> held(input.size() + 2 * bench::kPageValues);
  const auto skew =
      (reinterpret_cast<uintptr_t>(held.data()) / sizeof(int16_t) + bench::kPageValues / 2) %
      bench::kPageValues;
  int16_t *source = held.data() + (bench::kPageValues - skew);
  std::copy(input.begin(), input.end(), source);
  size_t at = 0;
  for (auto _ : state) {
    if (at + values > input.size()) at = 0;
    std::copy_n(source + at, values, frame.begin());
    at += values;
    OndravaCompExe(&comp);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, pairs);
}
ONDRAVA_FRAME_BENCHMARK(BM_CompressorMoving);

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
