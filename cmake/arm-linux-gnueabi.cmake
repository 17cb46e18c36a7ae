# Cross build for the robot brick: ARM9 (ARMv5TE), no FPU, little-endian,
# Linux 2.6.33. Debian's g++-arm-linux-gnueabi targets exactly that (armel).
# Everything is linked statically so the brick gets one self-contained file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_ASM_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_C_FLAGS_INIT "-march=armv5te -mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-march=armv5te -mfloat-abi=soft")
set(CMAKE_ASM_FLAGS_INIT "-march=armv5te -mfloat-abi=soft")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run under user-mode emulation, pretending to be the brick's kernel.
set(TQX_TARGET_KERNEL 2.6.33)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -r ${TQX_TARGET_KERNEL})
