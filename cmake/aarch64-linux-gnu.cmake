# The arm64 Linux program, cross-built on Debian with g++-aarch64-linux-gnu
# against Debian's arm64 libraries (libncurses-dev:arm64, libgtest-dev:arm64
# beside the native ones), and run here under qemu-user-static.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The arm64 C library that runs the programs is Debian's own (libc6:arm64,
# in /lib/aarch64-linux-gnu): under qemu 7.2 the cross compiler's copy in
# /usr/aarch64-linux-gnu hangs in pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
# pkg-config (which FindCurses asks) reads the arm64 libraries' files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
