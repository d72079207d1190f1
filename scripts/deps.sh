#!/bin/sh
# Installs the Debian packages a build needs, or prints the apt-get line when
# not run as root. Usage: scripts/deps.sh [base] [hosts] [fuzz] [cross] ...
#   base   compiler, CMake, Ninja, GoogleTest, Google Benchmark, libsndfile, CLI11, cairo
#          (the meter's pictures), libsoxr and libebur128 (the tool's rate conversion
#          and loudness), sox (the tool's checks make their input files in
#          every encoding with it), tmux (they run it on a terminal), the LV2 and
#          LADSPA headers for the plugins, and help2man for the tool's man page
#   hosts  what the plugins' tests load them into: lilv's tools and headers (lv2info, lv2ls
#          and a small host of the tests' own), FFmpeg, ecasound, GStreamer's LV2 wrapper,
#          jalv, PipeWire with its JACK library, LADSPA's analyseplugin, LV2's lv2_validate
#          with sord_validate (sox is in base)
#   fuzz   clang with libFuzzer and the sanitizer runtimes
#   cross  ARMv5TE and AArch64 cross compilers, qemu-user, GoogleTest sources
#   wasm   clang and lld with wasi-libc and libc++ for wasm32, GoogleTest sources
#          (the WebAssembly build and the digest tests for the browser)
#   browser  Debian's Chromium, for the browser tests (headless), and FFmpeg, which
#          makes the M4A file they open
#   peers  hyperfine and FFmpeg, which bench/peers.sh times Ondrava against (with sox)
set -eu

packages_for() {
  case "$1" in
    base) echo "g++ cmake ninja-build pkg-config python3 libgtest-dev googletest libbenchmark-dev libsndfile1-dev libcli11-dev libcairo2-dev libsoxr-dev libebur128-dev sox tmux lv2-dev ladspa-sdk help2man" ;;
    hosts) echo "lilv-utils liblilv-dev ffmpeg ecasound gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad jalv pipewire pipewire-bin pipewire-jack ladspa-sdk lv2-dev sordi" ;;
    fuzz) echo "clang libclang-rt-14-dev" ;;
    cross) echo "g++-arm-linux-gnueabi g++-aarch64-linux-gnu qemu-user googletest" ;;
    wasm) echo "cmake ninja-build python3 clang lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32 googletest" ;;
    browser) echo "chromium ffmpeg" ;;
    peers) echo "hyperfine ffmpeg" ;;
    *) echo "scripts/deps.sh: unknown set '$1' (base, hosts, fuzz, cross, wasm, browser, peers)" >&2; exit 2 ;;
  esac
}

[ $# -gt 0 ] || set -- base
wanted=""
for set_name in "$@"; do wanted="$wanted $(packages_for "$set_name")"; done

missing=""
for p in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    case " $missing " in *" $p "*) ;; *) missing="$missing $p" ;; esac
  fi
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
else
  echo "Missing packages:$missing" >&2
  echo "Run as root:  apt-get update && apt-get install -y$missing" >&2
  exit 1
fi
