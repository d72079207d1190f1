#!/bin/sh
# Builds everything and runs every test (unit tests, table reproduction, the
# exports check, the C-header program, the fuzz corpus and the tool's checks).
#   scripts/test.sh             Release build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   JOBS=4 scripts/test.sh      limit the parallel build and test jobs (default: all cores)
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh base hosts
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDRAVA_SANITIZE=ON \
    -DONDRAVA_BENCH=OFF >/dev/null
  export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
else
  dir=build
  cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build $dir -j "$jobs"
ctest --test-dir $dir -j "$jobs" --output-on-failure
