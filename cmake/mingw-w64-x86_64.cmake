# Cross-compiles for 64-bit Windows with Debian's mingw-w64, posix-threads
# variant (the win32-threads one cannot build GoogleTest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMBERLYX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAMBERLYX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMBERLYX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMBERLYX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAMBERLYX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Runs the cross-built test programs (GoogleTest discovery included) under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
