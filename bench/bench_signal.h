// Shared input and reporting of the benchmarks: a deterministic music-like
// stereo signal, and throughput counted in stereo sample pairs per second.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "forms.h"

namespace bench {

// Frames are 1024 stereo pairs (2048 values) at 48 kHz unless a benchmark says otherwise.
inline constexpr int kFramePairs = 1024;

// Interleaved stereo: three partials per channel with a little noise, about -6 dBFS peak.
// Integer arithmetic only, so that every build benchmarks the same samples.
inline std::vector<int16_t> music(int values) {
  std::vector<int16_t> v(static_cast<size_t>(values));
  uint32_t seed = 12345u, p1 = 0, p2 = 0, p3 = 0;
  for (int i = 0; i + 1 < values; i += 2) {
    p1 += 40000000u;  // about 447 Hz at 48 kHz
    p2 += 61000000u;
    p3 += 97000000u;
    seed = seed * 1664525u + 1013904223u;
    const auto tri = [](uint32_t p) {  // triangle wave, -8192..8191
      const int32_t x = static_cast<int32_t>(p >> 16) - 32768;
      return (x < 0 ? -x : x) / 2 - 8192;
    };
    const int noise = static_cast<int>(seed >> 24) - 128;
    v[static_cast<size_t>(i)] = static_cast<int16_t>(tri(p1) + tri(p2) / 2 + noise);
    v[static_cast<size_t>(i) + 1] = static_cast<int16_t>(tri(p1) + tri(p3) / 2 - noise);
  }
  return v;
}

// Reports throughput as stereo sample pairs per second ("items").
inline void report_pairs(benchmark::State &state, int pairs_per_iteration) {
  state.SetItemsProcessed(state.iterations() * pairs_per_iteration);
  state.counters["x_realtime_48k"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * pairs_per_iteration / 48000.0,
                         benchmark::Counter::kIsRate);
}

// Benchmarks of one kernel take an argument "fast": 0 runs the portable form,
// 1 the fastest form this processor runs, so both show in one run.
inline void both_forms(benchmark::internal::Benchmark *b) { b->ArgName("fast")->Arg(0)->Arg(1); }

// Holds the form a benchmark asked for while it runs.
class Form {
 public:
  explicit Form(const benchmark::State &state) {
    ondrava::forms::force_portable(state.range(0) == 0);
  }
  ~Form() { ondrava::forms::force_portable(false); }
  Form(const Form &) = delete;
  Form &operator=(const Form &) = delete;
};

}  // namespace bench
