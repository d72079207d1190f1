#!/bin/sh
# The browser tests: builds the WebAssembly module, the audition page and the
# digest tests (build-web/), and the native ondrava-fx (build/), then runs
# web/test/browser_test.py in headless Chromium.
#   scripts/web-test.sh                          the tests
#   scripts/web-test.sh --screenshots web        and keep the phone and desktop screenshots
#   scripts/web-test.sh --only keys,layout       only some of the checks
#   scripts/web-test.sh --only memory --memory-mb 500   the memory check on a longer file
#   JOBS=4 scripts/web-test.sh                   limit the parallel build jobs
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh base wasm browser
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target ondrava-fx
cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/wasm32-wasi.cmake >/dev/null
cmake --build build-web -j "$jobs" --target site_tests
python3 web/test/check_module.py --module build-web/web/site/libondrava.wasm src/*/*.h
exec python3 -B web/test/browser_test.py --site build-web/web/site \
  --tool build/tools/ondrava-fx/ondrava-fx "$@"
