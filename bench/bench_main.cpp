// The benchmark program's entry: registers the frame benchmarks at the frame
// lengths of --pairs, then runs Google Benchmark as usual.
//
//   ondrava_bench                         every benchmark; frames of 64, 256 and 1024 pairs
//   ondrava_bench --pairs=64              the frame benchmarks at 64-pair frames only
//   ondrava_bench --pairs=128,2048 --benchmark_filter=Frame
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_signal.h"

namespace {

// The longest frame every family takes: the movie mode's up/down-mix holds at
// most 1152 pairs, the other families 4096.
constexpr long kMaxPairs = 4096;

bool parse_pairs(const char *list, std::vector<int64_t> &pairs) {
  pairs.clear();
  const char *at = list;
  while (*at != '\0') {
    char *end = nullptr;
    const long n = std::strtol(at, &end, 10);
    if (end == at || n < 2 || n > kMaxPairs || n % 2 != 0) return false;
    pairs.push_back(n);
    at = end;
    if (*at == ',')
      ++at;
    else if (*at != '\0')
      return false;
  }
  return !pairs.empty();
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<int64_t> pairs = {64, 256, 1024};
  std::vector<char *> rest;
  for (int i = 0; i < argc; ++i) {
    constexpr const char *kOption = "--pairs=";
    if (i > 0 && std::strncmp(argv[i], kOption, std::strlen(kOption)) == 0) {
      if (!parse_pairs(argv[i] + std::strlen(kOption), pairs)) {
        std::fprintf(stderr,
                     "ondrava_bench: --pairs takes even frame lengths from 2 to %ld pairs, "
                     "separated by commas (got '%s')\n",
                     kMaxPairs, argv[i] + std::strlen(kOption));
        return 2;
      }
      continue;
    }
    rest.push_back(argv[i]);
  }
  for (const bench::FrameBenchmark &b : bench::frame_benchmarks()) {
    auto *registered = benchmark::RegisterBenchmark(b.name, b.fn);
    if (b.setting == nullptr) {
      registered->ArgName("pairs")->ArgsProduct({pairs});
    } else {
      registered->ArgNames({b.setting, "pairs"})->ArgsProduct({b.values, pairs});
    }
  }
  int rest_count = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  benchmark::Initialize(&rest_count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
