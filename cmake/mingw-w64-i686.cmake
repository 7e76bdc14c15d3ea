# Cross-compiles for 32-bit Windows (x86) with Debian's mingw-w64 (POSIX
# thread model). Use: cmake --toolchain cmake/mingw-w64-i686.cmake ...
set(RECJOIN_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
