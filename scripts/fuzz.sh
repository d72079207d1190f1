#!/bin/sh
# Builds the libFuzzer driver with clang (ASan + UBSan) as a check build (every
# fast kernel's portable form runs as well on each call, and a difference
# aborts with the kernel's name) and runs it from the committed seed corpus for
# a bounded time.  Usage: scripts/fuzz.sh [seconds]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/deps.sh base fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DONDRAVA_FUZZ=ON -DONDRAVA_CHECK_KERNELS=ON -DONDRAVA_TESTS=OFF -DONDRAVA_TOOLS=OFF -DONDRAVA_BENCH=OFF >/dev/null
cmake --build build-fuzz --target ondrava_fuzz
# Runs grow a scratch copy of the corpus; a crashing input lands in build-fuzz/artifacts/.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/* "$work"/
mkdir -p build-fuzz/artifacts
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  build-fuzz/fuzz/ondrava_fuzz -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/artifacts/ "$work"
