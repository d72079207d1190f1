// Shared input and reporting of the benchmarks: a deterministic music-like
// stereo signal, a stream of it cut into frames, the frames' buffers,
// throughput counted in stereo sample pairs per second, and the frame
// benchmarks that main() registers at the frame lengths asked for.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "forms.h"

namespace bench {

// Frames are 1024 stereo pairs (2048 values) at 48 kHz unless a benchmark says
// otherwise; the frame benchmarks take their length as the argument "pairs".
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

// ---- Frame benchmarks ----
//
// Each family's whole frame (init, configuration, then one call per frame, as
// a host runs it) is registered through ONDRAVA_FRAME_BENCHMARK and run by
// main() at every frame length of --pairs (64, 256 and 1024 by default). The
// frame length is the benchmark's last argument, "pairs"; a benchmark with a
// setting of its own (a mode, a device) takes that first.

using BenchmarkFn = void (*)(benchmark::State &);

struct FrameBenchmark {
  const char *name;
  BenchmarkFn fn;
  const char *setting;          // name of the second argument, or null
  std::vector<int64_t> values;  // its values
};

inline std::vector<FrameBenchmark> &frame_benchmarks() {
  static std::vector<FrameBenchmark> all;
  return all;
}

inline bool add_frame_benchmark(const char *name, BenchmarkFn fn, const char *setting = nullptr,
                                std::vector<int64_t> values = {}) {
  frame_benchmarks().push_back({name, fn, setting, std::move(values)});
  return true;
}

#define ONDRAVA_FRAME_BENCHMARK(fn, ...)        \
  [[maybe_unused]] const bool fn##_registered = \
      bench::add_frame_benchmark(#fn, fn __VA_OPT__(, ) __VA_ARGS__)

// The frame length of a frame benchmark without a setting, and the setting and
// frame length of one with a setting.
inline int frame_pairs(const benchmark::State &state) { return static_cast<int>(state.range(0)); }
inline int64_t setting(const benchmark::State &state) { return state.range(0); }
inline int frame_pairs_after_setting(const benchmark::State &state) {
  return static_cast<int>(state.range(1));
}

// Addresses that agree in their low 12 bits (the same place in a 4 KiB page)
// look alike to the processor's check of a load against the stores before
// it: a load from one waits on a store to the other as if it read it. Two
// buffers a host allocates one after the other often lie so, and a frame
// benchmark would then measure where the allocator put them rather than the
// effect (the compressor's 1024-pair frame took 2.3 us instead of 1.0 from
// such a copy of its input). The frame benchmarks' buffers are therefore
// placed each half a page from the next.
inline constexpr size_t kPageValues = 4096 / sizeof(int16_t);

// The music signal as a stream, handed out one frame at a time: every frame
// length processes the same audio, and no frame repeats the one before it.
// The signal is held twice, half a page apart, and each frame is copied from
// the copy whose place in the page is farther from the destination's.
class Stream {
 public:
  explicit Stream(int pairs) : pairs_(pairs), storage_(2 * (2 * kStreamPairs) + 2 * kPageValues) {
    const std::vector<int16_t> signal = music(2 * kStreamPairs);
    const auto skew =
        (reinterpret_cast<uintptr_t>(storage_.data()) / sizeof(int16_t)) % kPageValues;
    copies_[0] = storage_.data() + (kPageValues - skew);
    copies_[1] = copies_[0] + 2 * kStreamPairs + kPageValues / 2;
    for (int16_t *c : copies_) std::copy(signal.begin(), signal.end(), c);
  }

  // Copies the next frame (2 * pairs values) to `to`.
  void next(int16_t *to) {
    if (at_ + pairs_ > kStreamPairs) at_ = 0;
    const int16_t *from = copies_[0] + 2 * static_cast<std::ptrdiff_t>(at_);
    if (!apart(from, to)) from = copies_[1] + 2 * static_cast<std::ptrdiff_t>(at_);
    std::copy_n(from, 2 * pairs_, to);
    at_ += pairs_;
  }

 private:
  // True when the two lie at least a quarter of a page apart within it.
  static bool apart(const int16_t *a, const int16_t *b) {
    const uintptr_t d = (reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(b)) % 4096;
    return d >= 1024 && d <= 3072;
  }

  static constexpr int kStreamPairs = 32768;
  int pairs_;
  int at_ = 0;
  std::vector<int16_t> storage_;
  int16_t *copies_[2];
};

// A frame benchmark's input and output buffers of 2 * pairs values each, the
// output starting half a page after a page boundary past the input's end.
class FrameBuffers {
 public:
  explicit FrameBuffers(int pairs)
      : values_(2 * static_cast<size_t>(pairs)),
        stride_((values_ + kPageValues - 1) / kPageValues * kPageValues + kPageValues / 2),
        storage_(kPageValues + stride_ + values_) {
    const auto skew =
        (reinterpret_cast<uintptr_t>(storage_.data()) / sizeof(int16_t)) % kPageValues;
    int16_t *base = storage_.data() + (kPageValues - skew) % kPageValues;
    in = {base, values_};
    out = {base + stride_, values_};
  }
  FrameBuffers(const FrameBuffers &) = delete;
  FrameBuffers &operator=(const FrameBuffers &) = delete;

 private:
  size_t values_, stride_;
  std::vector<int16_t> storage_;

 public:
  std::span<int16_t> in, out;
};

}  // namespace bench
