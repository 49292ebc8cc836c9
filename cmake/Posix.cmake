# The POSIX platform: the terminal host over ncursesw and the POSIX file
# system, the program, its tests, and its packaging.
#
# Calls that only some systems have are used where a check here finds them
# (a HAVE_* definition); elsewhere the code takes the POSIX way. With
# TAMBERLYX_PORTABLE every check is skipped, so this machine builds and tests
# what macOS or a BSD would get.

include(CheckSymbolExists)
include(CheckLinkerFlag)

set(CURSES_NEED_NCURSES TRUE)
set(CURSES_NEED_WIDE TRUE)
find_package(Curses REQUIRED)

# The program carries its own copy of the C++ runtime and of ncursesw: loading
# and relocating the shared ones costs every start more than a command's own
# work (for a `set`, 2.1 M of its 2.5 M instructions and 48 of its 201 system
# calls). The Debian package keeps the system's (make package turns this off).
option(TAMBERLYX_STATIC_RUNTIME "POSIX: link the C++ runtime and ncursesw into the program" ON)
# The Linux tarballs (make portable): the program must need nothing of the
# system but the C library and libgcc_s, and the build fails where it would.
option(TAMBERLYX_SELF_CONTAINED "POSIX: fail unless the C++ runtime and ncursesw can be linked in" OFF)
# The oldest C library the program runs on (README.md says so): Ubuntu 22.04,
# RHEL 9, Fedora, Arch and SteamOS have it. A program linked here needs 2.34
# at least (its start-up code); the build fails where a change needs more.
set(TAMBERLYX_GLIBC_FLOOR 2.34)
set(TAMBERLYX_CURSES_LIBRARIES ${CURSES_LIBRARIES})
set(TAMBERLYX_LINK_RUNTIME OFF)
if(TAMBERLYX_STATIC_RUNTIME AND NOT TAMBERLYX_PORTABLE AND NOT TAMBERLYX_SANITIZE)
  find_library(TAMBERLYX_NCURSESW_ARCHIVE libncursesw.a)
  find_library(TAMBERLYX_TINFO_ARCHIVE libtinfo.a)
  check_linker_flag(CXX "-static-libstdc++" TAMBERLYX_LINKER_STATIC_LIBSTDCXX)
  if(TAMBERLYX_NCURSESW_ARCHIVE AND TAMBERLYX_TINFO_ARCHIVE)
    set(TAMBERLYX_CURSES_LIBRARIES ${TAMBERLYX_NCURSESW_ARCHIVE} ${TAMBERLYX_TINFO_ARCHIVE})
  endif()
  set(TAMBERLYX_LINK_RUNTIME ${TAMBERLYX_LINKER_STATIC_LIBSTDCXX})
endif()
if(TAMBERLYX_SELF_CONTAINED AND NOT (TAMBERLYX_LINK_RUNTIME AND TAMBERLYX_NCURSESW_ARCHIVE AND TAMBERLYX_TINFO_ARCHIVE))
  message(FATAL_ERROR "A self-contained program needs libncursesw.a, libtinfo.a and -static-libstdc++ "
    "(libncurses-dev and g++ have them), with TAMBERLYX_STATIC_RUNTIME on and TAMBERLYX_PORTABLE and TAMBERLYX_SANITIZE off")
endif()

# Hardening as Debian builds its packages; fortify needs the optimiser.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")

# tamberlyx_check(NAME HEADER SYMBOL): defines NAME when HEADER declares SYMBOL.
function(tamberlyx_check name header symbol)
  if(TAMBERLYX_PORTABLE)
    return()
  endif()
  set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
  check_symbol_exists(${symbol} "${header}" ${name})
  if(${name})
    add_compile_definitions(${name})
  endif()
endfunction()
tamberlyx_check(HAVE_PIPE2 "unistd.h;fcntl.h" pipe2)
tamberlyx_check(HAVE_SIGPWR signal.h SIGPWR)
tamberlyx_check(HAVE_SIGRTMIN signal.h SIGRTMIN)
tamberlyx_check(HAVE_RENAMEAT2 "stdio.h;fcntl.h" RENAME_NOREPLACE)
tamberlyx_check(HAVE_RENAME_EXCHANGE "stdio.h;fcntl.h" RENAME_EXCHANGE)
tamberlyx_check(HAVE_GETDENTS64 dirent.h getdents64)
tamberlyx_check(HAVE_GETAUXVAL sys/auxv.h getauxval)

if(NOT TAMBERLYX_PORTABLE)
  check_linker_flag(CXX "-Wl,-z,relro,-z,now" TAMBERLYX_LINKER_RELRO)
  if(TAMBERLYX_LINKER_RELRO)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
  endif()
endif()

add_library(tamberlyx_platform STATIC
  src/platform/posix/DBusWire.cpp
  src/platform/posix/KeyWait.cpp
  src/platform/posix/PosixFileSystem.cpp
  src/platform/posix/PosixFolderChooser.cpp
  src/platform/posix/PosixGamePlaces.cpp
  src/platform/posix/PosixMachine.cpp
  src/platform/posix/PosixStatePlace.cpp
  src/platform/posix/PortalFolderChooser.cpp
  src/platform/posix/ProgramFolderChooser.cpp
  src/platform/posix/TerminalFrames.cpp
  src/platform/posix/TerminalHost.cpp
  src/platform/posix/TerminalModes.cpp
  src/platform/posix/TerminalSignals.cpp
  src/platform/posix/TerminfoFolders.cpp
  src/platform/posix/TerminfoKeys.cpp
  src/platform/posix/TypedFolderPath.cpp
  src/platform/posix/WrappedMessages.cpp
)
target_include_directories(tamberlyx_platform PUBLIC src src/platform/posix PRIVATE ${CURSES_INCLUDE_DIRS})
target_link_libraries(tamberlyx_platform PUBLIC tamberlyx_core ${TAMBERLYX_CURSES_LIBRARIES})

add_executable(tamberlyx src/main/main.cpp)
target_link_libraries(tamberlyx PRIVATE tamberlyx_platform)

# A program built for the machine it runs on (make, make install) takes in
# the C library too and starts without the dynamic loader: mapping libgcc_s
# and binding the C library's functions, and the page faults they cost, made
# a `show` 1.36x what a small C program doing it takes, and linked whole 1.01x.
# It reads this machine's locales and name service modules, which must match
# the C library that reads them (the linker says so of getpwuid), as they do
# where it was built. The tarballs, which run on other systems, keep the
# system's C library (below).
set(TAMBERLYX_LINK_LIBC OFF)
if(TAMBERLYX_LINK_RUNTIME AND NOT TAMBERLYX_SELF_CONTAINED)
  check_linker_flag(CXX "-static-pie" TAMBERLYX_LINKER_STATIC_PIE)
  set(TAMBERLYX_LINK_LIBC ${TAMBERLYX_LINKER_STATIC_PIE})
endif()

# Otherwise (the tarballs), the program's own copy of the C++ runtime
# (TAMBERLYX_STATIC_RUNTIME, above) beside the system's C library. libgcc
# stays shared: its static unwinder calls _dl_find_object, which would
# raise the C library needed to 2.35; libgcc_s.so.1 comes with every glibc
# system, since glibc itself loads it to cancel threads. Unused sections go:
# the C++ runtime's exception texts would otherwise bring in its
# random_device, which calls arc4random (2.36).
if(TAMBERLYX_LINK_LIBC)
  # Among the libraries, so that it comes after CMake's own -pie, which would
  # otherwise take its place.
  target_link_options(tamberlyx PRIVATE -Wl,--gc-sections)
  target_link_libraries(tamberlyx PRIVATE -static-pie)
elseif(TAMBERLYX_LINK_RUNTIME)
  target_link_options(tamberlyx PRIVATE -static-libstdc++ -shared-libgcc -Wl,--gc-sections)
  set(only_libraries)
  if(TAMBERLYX_SELF_CONTAINED)
    set(only_libraries -DONLY_LIBRARIES=libc.so.6,libm.so.6,libgcc_s.so.1,ld-linux-x86-64.so.2,ld-linux-aarch64.so.1)
  endif()
  add_custom_command(TARGET tamberlyx POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=$<TARGET_FILE:tamberlyx>
            -DGLIBC_FLOOR=${TAMBERLYX_GLIBC_FLOOR} ${only_libraries} -P ${PROJECT_SOURCE_DIR}/cmake/LinuxLibraries.cmake
    VERBATIM)
endif()

include(cmake/Packaging.cmake)

if(NOT TAMBERLYX_TESTS)
  return()
endif()

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
include(tests/PortableTests.cmake)

# The portable tests, and those whose fixtures make POSIX calls of their own.
add_executable(tamberlyx_tests ${TAMBERLYX_PORTABLE_TESTS}
  tests/main/CommandLineTest.cpp
  tests/main/CompletionTest.cpp
  tests/platform/posix/FolderChooserTest.cpp
  tests/storage/MemoryFileSystemTest.cpp
  tests/storage/SaveDocumentsTest.cpp
  tests/storage/SaveProcedureTest.cpp
  tests/storage/WholeFileTest.cpp
)
target_include_directories(tamberlyx_tests PRIVATE tests ${TAMBERLYX_TEST_GENERATED})
target_compile_definitions(tamberlyx_tests PRIVATE TAMBERLYX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# Fixtures call POSIX functions for their effect alone; fortify's demand that
# every result be used is for the program, not for them.
target_compile_options(tamberlyx_tests PRIVATE -Wno-unused-result)
target_link_libraries(tamberlyx_tests PRIVATE tamberlyx_platform GTest::gtest GTest::gtest_main)
tamberlyx_seconds(TAMBERLYX_UNIT_SECONDS 60)
tamberlyx_seconds(TAMBERLYX_E2E_SECONDS 300)
gtest_discover_tests(tamberlyx_tests DISCOVERY_TIMEOUT ${TAMBERLYX_UNIT_SECONDS}
  PROPERTIES TIMEOUT ${TAMBERLYX_UNIT_SECONDS})

# The terminal host on a pseudo-terminal.
add_executable(tamberlyx_terminal_tests tests/platform/posix/TerminalHostTest.cpp
  tests/platform/posix/TerminfoFoldersTest.cpp tests/platform/posix/TerminfoKeysTest.cpp)
target_include_directories(tamberlyx_terminal_tests PRIVATE tests ${CURSES_INCLUDE_DIRS})
target_link_libraries(tamberlyx_terminal_tests PRIVATE tamberlyx_platform GTest::gtest GTest::gtest_main)
gtest_discover_tests(tamberlyx_terminal_tests DISCOVERY_TIMEOUT ${TAMBERLYX_UNIT_SECONDS}
  PROPERTIES TIMEOUT ${TAMBERLYX_UNIT_SECONDS})

# The machine as /proc shows it, with child processes of the tests' own.
add_executable(tamberlyx_machine_tests tests/platform/posix/PosixMachineTest.cpp
  tests/platform/posix/PosixStatePlaceTest.cpp)
target_include_directories(tamberlyx_machine_tests PRIVATE tests)
target_compile_options(tamberlyx_machine_tests PRIVATE -Wno-unused-result)
target_link_libraries(tamberlyx_machine_tests PRIVATE tamberlyx_platform GTest::gtest GTest::gtest_main)
gtest_discover_tests(tamberlyx_machine_tests DISCOVERY_TIMEOUT ${TAMBERLYX_UNIT_SECONDS}
  PROPERTIES TIMEOUT ${TAMBERLYX_UNIT_SECONDS})

# The built program in tmux, on real disks.
if(TAMBERLYX_E2E)
  find_program(PYTHON3 python3 REQUIRED)
  file(GLOB E2E_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/test_*.py)
  foreach(test_file ${E2E_TESTS})
    get_filename_component(test_name ${test_file} NAME_WE)
    add_test(NAME e2e.${test_name}
      COMMAND ${PYTHON3} -m unittest -v ${test_name}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/e2e)
    set_tests_properties(e2e.${test_name} PROPERTIES
      ENVIRONMENT "TAMBERLYX_BIN=$<TARGET_FILE:tamberlyx>;TAMBERLYX_SAMPLE=$<TARGET_FILE:make_sample_game>;TAMBERLYX_PORTABLE=$<BOOL:${TAMBERLYX_PORTABLE}>;TAMBERLYX_TIME_SCALE=${TAMBERLYX_TIME_SCALE}"
      TIMEOUT ${TAMBERLYX_E2E_SECONDS})
  endforeach()
endif()
