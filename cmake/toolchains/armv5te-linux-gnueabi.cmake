# Cross build for 32-bit ARM Linux at ARMv5TE (ARM state, soft float), with
# Debian's arm-linux-gnueabi cross compiler. The DSP extension is part of
# ARMv5TE, so the instruction form of the fixed-point primitives is compiled.
# Test programs run under qemu-arm emulating an ARM926 core, which rejects
# anything newer than ARMv5TE.
#   cmake -S . -B build-armv5te -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armv5te-linux-gnueabi.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(ONDRAVA_CROSS_TRIPLE arm-linux-gnueabi)
set(ONDRAVA_CROSS_SYSROOT /usr/${ONDRAVA_CROSS_TRIPLE})
set(CMAKE_C_COMPILER ${ONDRAVA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ONDRAVA_CROSS_TRIPLE}-g++)
set(CMAKE_C_FLAGS_INIT "-march=armv5te -marm")
set(CMAKE_CXX_FLAGS_INIT "-march=armv5te -marm")

set(CMAKE_FIND_ROOT_PATH ${ONDRAVA_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ONDRAVA_QEMU_ARM qemu-arm)
if(ONDRAVA_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ONDRAVA_QEMU_ARM} -cpu arm926 -L ${ONDRAVA_CROSS_SYSROOT})
endif()
