#!/bin/sh
# Cross-builds the library and the whole test suite for ARMv5TE (DSP form of
# the primitives) and AArch64 (portable form), and runs the suite under
# qemu-user with each target's Debian sysroot.
#   scripts/cross-test.sh                   both targets
#   scripts/cross-test.sh armv5te           one target: armv5te or aarch64
#   JOBS=2 scripts/cross-test.sh armv5te    limit the parallel jobs (default: nproc)
# Trees go to build-cross/<target>/: GoogleTest built from its Debian source
# (GTEST_SOURCE_DIR, default /usr/src/googletest) for the target in gtest/,
# the project in build/. The audition tool and the benchmarks are not built.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/deps.sh base cross
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
gtest_src=${GTEST_SOURCE_DIR:-/usr/src/googletest}

say() { echo "=== cross $*"; }

# The ARMv5TE library must really use the DSP instructions, and the
# comparison of the two primitive forms must have run rather than skipped.
check_dsp_form() {
  dir=$1
  code=$(arm-linux-gnueabi-objdump -d --no-show-raw-insn "$dir/src/libondrava.so")
  for insn in qadd smulbb; do
    if ! printf '%s\n' "$code" | grep -Eq "[[:space:]]${insn}[[:space:]]"; then
      echo "cross-test: libondrava.so for armv5te has no $insn: the DSP form was not compiled" >&2
      exit 1
    fi
  done
  if ctest --test-dir "$dir" -R '^FixedDsp\.' -V | grep -q '\[  SKIPPED \]'; then
    echo "cross-test: the DSP form comparison was skipped on armv5te" >&2
    exit 1
  fi
  say "armv5te: libondrava.so uses qadd and smulbb; DSP comparison ran"
}

run_target() {
  target=$1
  case "$target" in
    armv5te) toolchain=$root/cmake/toolchains/armv5te-linux-gnueabi.cmake qemu=qemu-arm ;;
    aarch64) toolchain=$root/cmake/toolchains/aarch64-linux-gnu.cmake qemu=qemu-aarch64 ;;
    *)
      echo "scripts/cross-test.sh: unknown target '$target' (armv5te, aarch64)" >&2
      exit 2
      ;;
  esac
  command -v $qemu >/dev/null || {
    echo "scripts/cross-test.sh: $qemu is missing (scripts/deps.sh cross)" >&2
    exit 1
  }
  top=$root/build-cross/$target
  start=$(date +%s)
  if [ ! -f "$top/gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    say "$target: building GoogleTest from $gtest_src"
    cmake -S "$gtest_src" -B "$top/gtest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DBUILD_GMOCK=OFF \
      -DCMAKE_INSTALL_PREFIX="$top/gtest" >/dev/null
    cmake --build "$top/gtest-build" -j "$jobs" >/dev/null
    cmake --install "$top/gtest-build" >/dev/null
  fi
  say "$target: building"
  cmake -S . -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DONDRAVA_TOOLS=OFF -DONDRAVA_BENCH=OFF \
    -DGTest_DIR="$top/gtest/lib/cmake/GTest" >/dev/null
  cmake --build "$top/build" -j "$jobs"
  built=$(date +%s)
  say "$target: testing under $qemu"
  ctest --test-dir "$top/build" -j "$jobs" --output-on-failure
  if [ "$target" = armv5te ]; then check_dsp_form "$top/build"; fi
  say "$target: build $((built - start)) s, tests $(($(date +%s) - built)) s"
}

[ $# -gt 0 ] || set -- armv5te aarch64
for t in "$@"; do run_target "$t"; done
