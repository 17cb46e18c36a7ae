# Cross build for the robot brick: ARM9 (ARMv5TE), no FPU, little-endian,
# Linux 2.6.33. Debian's g++-arm-linux-gnueabi targets exactly that (armel).
# Everything is linked statically so the brick gets one self-contained file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_ASM_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_C_FLAGS_INIT "-march=armv5te -mfloat-abi=soft")
# -Wno-psabi: notes about an argument-passing change in GCC 7.1; everything
# here is built by one compiler.
set(CMAKE_CXX_FLAGS_INIT "-march=armv5te -mfloat-abi=soft -Wno-psabi")
set(CMAKE_ASM_FLAGS_INIT "-march=armv5te -mfloat-abi=soft")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Release at -O2: smaller code for the ARM926's 16 KB instruction cache, and
# GCC 12 at -O3 reports false array-bounds errors in the table generator and
# the table tests for this target.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run under user-mode emulation of the brick's ARM926EJ-S (ARMv5TE: an
# instruction the brick lacks traps), pretending to be the brick's kernel. The
# kernel release only changes uname: newer system calls still work, which is
# why docs/brick-syscalls.md checks each call the daemon makes.
set(TQX_TARGET_KERNEL 2.6.33)
set(TQX_TARGET_CPU arm926)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu ${TQX_TARGET_CPU} -r ${TQX_TARGET_KERNEL})
