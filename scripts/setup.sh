#!/bin/sh
# First run on a fresh Debian machine: installs what is missing, builds the
# library and ondrava-fx, and renders the built-in demo into ondrava-demo/.
#   JOBS=4 scripts/setup.sh    limit the parallel build jobs (default: all cores)
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh base
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
build/tools/ondrava-fx/ondrava-fx demo --out-dir ondrava-demo
