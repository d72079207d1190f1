#!/bin/sh
# First run on a fresh Debian machine: installs what is missing, builds the
# library and ondrava-fx, and renders the built-in demo into ondrava-demo/.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh base
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
build/tools/ondrava-fx/ondrava-fx demo --out-dir ondrava-demo
