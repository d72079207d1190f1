#!/bin/sh
# Builds the library as WebAssembly (cmake/toolchains/wasm32-wasi.cmake) into
# build-web/ and serves the audition page on 127.0.0.1, printing its address.
#   scripts/web.sh                 build and serve on port 8765
#   PORT=9000 scripts/web.sh       another port
#   scripts/web.sh --build-only    build the page in build-web/web/site/ and stop
#   JOBS=4 scripts/web.sh          limit the parallel build jobs (default: all cores)
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh wasm
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/wasm32-wasi.cmake >/dev/null
cmake --build build-web -j "$jobs" --target site
[ "${1:-}" = "--build-only" ] && exit 0
port=${PORT:-8765}
echo "The audition page: http://127.0.0.1:$port/  (Ctrl-C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/web/site
