#!/bin/sh
# From a fresh clone to an installed tree in one command: installs the packages
# the build needs (scripts/deps.sh base), builds in build/ and installs into
# PREFIX (default /usr/local) the library and its headers, the CMake package
# and ondrava.pc, ondrava-fx and its man page, the LV2 bundle and the LADSPA
# library.
#   scripts/install.sh [PREFIX]        JOBS=4 scripts/install.sh ~/opt/ondrava
set -eu
prefix=${1:-/usr/local}
case "$prefix" in /*) ;; *) prefix="$(pwd)/$prefix" ;; esac
cd "$(dirname "$0")/.."
scripts/deps.sh base
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
cmake --install build --prefix "$prefix"
