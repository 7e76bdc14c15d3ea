# What the two mingw-w64 toolchain files share; each sets
# RECJOIN_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR first. Debian's posix
# flavour links against msvcrt.dll, which every Windows since XP carries:
# the executables import no ucrtbase.dll and no api-ms-win-* sets, and so
# load on Windows 7 SP1.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${RECJOIN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RECJOIN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RECJOIN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RECJOIN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread go into each executable, so it runs on a
# machine (or a Wine prefix) without the toolchain's runtime DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
