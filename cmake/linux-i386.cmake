# 32-bit x86 Linux programs, built on 64-bit Debian with g++-multilib and
# run through qemu-i386 (a 64-bit kernel may run no 32-bit code itself).
# The engine's and the core's tests use it to show that offsets, sizes and
# the block arithmetic hold where pointers and longs are 32 bits wide.
# Use: cmake --toolchain cmake/linux-i386.cmake ...
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)

# Programs that CMake itself runs go through the emulator.
find_program(RECJOIN_QEMU_I386 qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${RECJOIN_QEMU_I386})
