// Benchmarks of the movie mode: the module's whole frame in both output modes
// (up/down-mix with deep bass, and widening), the up/down-mix and deep-bass
// paths on their own, and the up/down-mix kernels, over 1024-pair frames.
#include <benchmark/benchmark.h>
#include <ondrava/OndravaVLMV.h>
#include <ondrava/OndravaVLMV_arm9e.h>
#include <ondrava/updownmix.h>
#include <ondrava/woofermix.h>

#include <vector>

#include "bench_signal.h"

namespace {

constexpr int kValues = bench::kFramePairs * 2;

// Setting: the output mode (0 widening, 1 up/down-mix with deep bass), at
// 48000 Hz. The up/down-mix takes frames of at most 1152 pairs.
void BM_MovieModuleFrame(benchmark::State &state) {
  const int pairs = bench::frame_pairs_after_setting(state);
  const auto output_mode = static_cast<int16_t>(bench::setting(state));
  // --pairs accepts up to 4096, so a length such as 2048 can reach this point. The check has to
  // come before the module is configured with it. Mode 0 still runs at that length.
  if (output_mode == 1 && pairs > 1152) {
    state.SkipWithError("the up/down-mix takes frames of at most 1152 pairs");
    return;
  }
  bench::Stream stream(pairs);
  bench::FrameBuffers frames(pairs);
  const auto in = frames.in, out = frames.out;
  OndravaVLMVInit();
  // The cast cannot overflow: main() admits at most 4096 pairs, which makes 8192 values.
  OndravaVLMVConfigAll(in.data(), out.data(), 0, static_cast<int16_t>(2 * pairs), 1, output_mode);
  for (auto _ : state) {
    stream.next(in.data());
    OndravaVLMVExe();
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, pairs);
}
// Both modes are crossed with each frame length, so the three default lengths give six runs. The
// setting is registered first, which makes it range(0) and the length range(1).
ONDRAVA_FRAME_BENCHMARK(BM_MovieModuleFrame, "output_mode", {0, 1});

// The input is const and the output separate, so each iteration reads the same samples. The
// parameter block is set once and reused by each call.
void BM_MovieUpDownMix(benchmark::State &state) {
  const auto input = bench::music(kValues);
  std::vector<int16_t> out(input.size());
  sUpdownmixParameter p{};
  initUpdownmix();
  setUpdownmixPara(&p, kValues, 0);
  for (auto _ : state) {
    upDownmix00_7th(input.data(), out.data(), &p, 16384, 32767);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_MovieUpDownMix);

void BM_MovieDeepBass(benchmark::State &state) {
  auto half = bench::music(kValues);
  // Halved once before the timed loop, so the time covers the deep-bass call alone. The shift
  // rounds down: 5 becomes 2 and -5 becomes -3.
  for (auto &v : half) v = static_cast<int16_t>(v >> 1);
  sBassEnhancementPara_fixed p{};
  initWoofer(&p);
  setWooferPara(&p, kValues, 0);
  for (auto _ : state) {
    // No separate output buffer is passed, so the loop marks p.bassSignal as used instead.
    GetDeepBassOnly(half.data(), 32767, &p);
    benchmark::DoNotOptimize(p.bassSignal);
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_MovieDeepBass);

// The up/down-mix kernels on their own, over the frame's (sum, difference) pairs.
struct UpmixKernels {
  // The plain music signal serves as the pairs; no sums or differences are formed from it.
  std::vector<int16_t> pairs = bench::music(kValues), out = std::vector<int16_t>(kValues);
  // The parentheses matter: (32) makes 32 zeros, while {32} would make a single element of value
  // 32.
  std::vector<int16_t> taps32 = std::vector<int16_t>(32), taps16 = std::vector<int16_t>(16);
  std::vector<int16_t> state = std::vector<int16_t>(5568, 0);
  UpmixKernels() {
    // The product is taken before the remainder, so these taps stay within -300 to 599: j = 9
    // gives 573, and j = 10 wraps round to -230.
    for (int j = 0; j < 32; ++j)
      taps32[static_cast<size_t>(j)] = static_cast<int16_t>(97 * j % 900 - 300);
    // These stay within -200 to 499: j = 13 gives 489, and j = 14 wraps round to -158.
    for (int j = 0; j < 16; ++j)
      taps16[static_cast<size_t>(j)] = static_cast<int16_t>(53 * j % 700 - 200);
  }
};

void BM_MovieKernelAddSub(benchmark::State &state) {
  UpmixKernels k;
  for (auto _ : state) {
    Add_SubOut(k.pairs.data(), k.out.data(), kValues);
    benchmark::DoNotOptimize(k.out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
void BM_MovieKernelFront32(benchmark::State &state) {
  // Form reads range(0), so a benchmark that holds one must be registered with an argument, which
  // both_forms supplies.
  const bench::Form form(state);
  UpmixKernels k;
  for (auto _ : state) {
    // The same 32 taps are passed for both tap sets. The loop does not clear k.state between
    // iterations.
    firFilteringFixed32tab(k.pairs.data(), k.out.data(), k.taps32.data(), k.taps32.data(),
                           k.state.data(), kValues);
    benchmark::DoNotOptimize(k.out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
void BM_MovieKernelCentre16(benchmark::State &state) {
  const bench::Form form(state);
  UpmixKernels k;
  for (auto _ : state) {
    firFilteringFixed16tab(k.pairs.data(), k.out.data(), k.taps16.data(), k.state.data(), kValues,
                           16384);
    benchmark::DoNotOptimize(k.out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
void BM_MovieKernelSurround16(benchmark::State &state) {
  const bench::Form form(state);
  UpmixKernels k;
  for (auto _ : state) {
    firFilteringFixed16tab_rear(k.pairs.data(), k.out.data(), k.taps16.data(), k.state.data(),
                                kValues, 32767, 1440);
    benchmark::DoNotOptimize(k.out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
void BM_MovieKernelMerge(benchmark::State &state) {
  UpmixKernels k;
  for (auto _ : state) {
    // The third and fourth buffers are stretches of k.state that begin 1024 values apart, as many
    // as the frame has pairs. Both hold zeros when the loop starts.
    MergeOutput(k.out.data(), k.pairs.data(), k.state.data(), k.state.data() + 1024, kValues);
    benchmark::DoNotOptimize(k.out.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_MovieKernelAddSub);
BENCHMARK(BM_MovieKernelFront32)->Apply(bench::both_forms);
BENCHMARK(BM_MovieKernelCentre16)->Apply(bench::both_forms);
BENCHMARK(BM_MovieKernelSurround16)->Apply(bench::both_forms);
BENCHMARK(BM_MovieKernelMerge);

}  // namespace
