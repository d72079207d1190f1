# Cross build for 64-bit ARM Linux (AArch64) with Debian's aarch64-linux-gnu
# cross compiler. AArch64 has no DSP-extension form of the primitives, so the
# portable form is compiled. Test programs run under qemu-aarch64.
#   cmake -S . -B build-aarch64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ONDRAVA_CROSS_TRIPLE aarch64-linux-gnu)
set(ONDRAVA_CROSS_SYSROOT /usr/${ONDRAVA_CROSS_TRIPLE})
set(CMAKE_C_COMPILER ${ONDRAVA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ONDRAVA_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH ${ONDRAVA_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ONDRAVA_QEMU_AARCH64 qemu-aarch64)
if(ONDRAVA_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ONDRAVA_QEMU_AARCH64} -L ${ONDRAVA_CROSS_SYSROOT})
endif()
