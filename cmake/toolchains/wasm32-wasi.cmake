# WebAssembly build (wasm32, WASI) with Debian's clang and lld, wasi-libc and
# libc++ for wasm32. The library's objects become libondrava.wasm, a module
# that imports nothing and exports the library's names and its memory
# (web/CMakeLists.txt); the portable form of the primitives is compiled.
#   cmake -S . -B build-web -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/wasm32-wasi.cmake
# scripts/web.sh does this and serves the audition page.
set(CMAKE_SYSTEM_NAME WASI)  # cmake/Platform/WASI.cmake
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/..)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# No shared objects here: the module is linked from the library's objects.
set(ONDRAVA_STATIC ON CACHE BOOL "" FORCE)
set(ONDRAVA_TOOLS OFF CACHE BOOL "" FORCE)
set(ONDRAVA_BENCH OFF CACHE BOOL "" FORCE)
set(ONDRAVA_TESTS OFF CACHE BOOL "" FORCE)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
