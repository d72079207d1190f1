// Benchmarks of the room reverb: the late-reverb network alone over one
// 1024-pair frame, in the portable form (fast:0) and the fastest form the
// processor runs (fast:1), and the module's whole frame (halving, network,
// compressor), in the largest room at 48 kHz.
#include <benchmark/benchmark.h>
#include <ondrava/OndravaReverbFunc.h>
#include <ondrava/OndravaReverb_New.h>
#include <ondrava/reverb_new_arm9e.h>

#include "bench_signal.h"
#include "reverb_network.h"

namespace {

void BM_LateReverb(benchmark::State &state) {
  const bench::Form form(state);
  const auto input = bench::music(bench::kFramePairs * 2);
  auto frame = input;
  Set_Late_Channel(&ondrava::reverb::ReverbPara, 3, 0);
  for (auto _ : state) {
    frame = input;
    LateReverb(frame.data(), frame.data(), bench::kFramePairs, &ondrava::reverb::ReverbPara);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, bench::kFramePairs);
}
BENCHMARK(BM_LateReverb)->Apply(bench::both_forms);

void BM_ReverbFrame(benchmark::State &state) {
  const int pairs = bench::frame_pairs(state);
  bench::Stream stream(pairs);
  bench::FrameBuffers frames(pairs);
  const auto input = frames.in, output = frames.out;
  OndravaREVERBInit();
  OndravaREVERBConfigAll(input.data(), output.data(), 0, 2 * pairs, 3);
  for (auto _ : state) {
    stream.next(input.data());
    OndravaREVERB_Exe();
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  bench::report_pairs(state, pairs);
}
ONDRAVA_FRAME_BENCHMARK(BM_ReverbFrame);

}  // namespace
