# Cross-compiles for 64-bit Windows (x64) with Debian's mingw-w64 (POSIX
# thread model). Use: cmake --toolchain cmake/mingw-w64.cmake ...
set(RECJOIN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
