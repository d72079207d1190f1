#!/bin/sh
# Builds everything and runs every test (unit tests, table reproduction, the
# exports check, the C-header program, the fuzz corpus and the tool's checks).
#   scripts/test.sh             Release build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   scripts/test.sh --check     check build in build-check/: every fast kernel's portable form
#                               runs as well on each call, and a difference aborts with its name
#   scripts/test.sh --portable  the portable kernels alone, in build-portable/
#   scripts/test.sh --check-fixed  checked primitives in build-check-fixed/: each fixed-point
#                               operation checks its operands and result against its contract,
#                               and a breach aborts with the file and line of the call
#   scripts/test.sh --tsan      ThreadSanitizer build in build-tsan/ of the library and the test that
#                               runs every pair of families at once on two threads (it prints the
#                               forms that ran; ThreadSanitizer must report nothing)
#   JOBS=4 scripts/test.sh      limit the parallel build and test jobs (default: all cores)
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh base hosts
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
case "${1:-}" in
  --sanitize)
    dir=build-asan
    cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDRAVA_SANITIZE=ON \
      -DONDRAVA_BENCH=OFF >/dev/null
    export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    ;;
  --check)
    dir=build-check
    cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=Release -DONDRAVA_CHECK_KERNELS=ON \
      -DONDRAVA_BENCH=OFF >/dev/null
    ;;
  --check-fixed)
    dir=build-check-fixed
    cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=Release -DONDRAVA_CHECK_FIXED=ON \
      -DONDRAVA_BENCH=OFF >/dev/null
    ;;
  --portable)
    dir=build-portable
    cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=Release -DONDRAVA_FORCE_PORTABLE=ON \
      -DONDRAVA_BENCH=OFF >/dev/null
    ;;
  --tsan)
    dir=build-tsan
    cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDRAVA_TSAN=ON \
      -DONDRAVA_TOOLS=OFF -DONDRAVA_BENCH=OFF >/dev/null
    cmake --build $dir -j "$jobs" --target families_test
    # Any report ends the run with a failure.
    TSAN_OPTIONS=halt_on_error=1:exitcode=66 $dir/tests/families_test
    exit 0
    ;;
  "")
    dir=build
    cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    ;;
  *)
    echo "scripts/test.sh: unknown option '$1' (--sanitize, --check, --check-fixed, --portable, --tsan)" >&2
    exit 2
    ;;
esac
cmake --build $dir -j "$jobs"
ctest --test-dir $dir -j "$jobs" --output-on-failure
