// The core's clock, from a chain of dependent adds: each add waits for the one
// before it, and an add takes one cycle on every core this runs on, so adds
// per second are cycles per second. The counter "GHz" turns the benchmarks'
// times into cycles (bench/peers.sh prints it beside the table).
#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int64_t kAdds = 1 << 20;

void BM_ClockChain(benchmark::State &state) {
  for (auto _ : state) {
    uint64_t x = 0;
    for (int64_t i = 0; i < kAdds / 16; ++i) {
#if defined(__x86_64__)
      __asm__ volatile(
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
          : "+r"(x));
#elif defined(__aarch64__)
      __asm__ volatile(
          "add %0, %0, #1\n\tadd %0, %0, #1\n\tadd %0, %0, #1\n\tadd %0, %0, #1\n\t"
          "add %0, %0, #1\n\tadd %0, %0, #1\n\tadd %0, %0, #1\n\tadd %0, %0, #1\n\t"
          "add %0, %0, #1\n\tadd %0, %0, #1\n\tadd %0, %0, #1\n\tadd %0, %0, #1\n\t"
          "add %0, %0, #1\n\tadd %0, %0, #1\n\tadd %0, %0, #1\n\tadd %0, %0, #1"
          : "+r"(x));
#else
      state.SkipWithError("no chain of adds written for this processor");
      return;
#endif
    }
    benchmark::DoNotOptimize(x);
  }
  // (The loop's own counter and branch run beside the chain, off it.)
  state.counters["GHz"] = benchmark::Counter(static_cast<double>(state.iterations()) * kAdds / 1e9,
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClockChain);

}  // namespace
