# The Windows platform: the console host and the Windows file system, one
# static console program that needs no DLL beyond Windows' own, its zip, and
# the tests that run it under wine.

add_link_options(-static)
# Optimised for size (-Os): nothing the program does waits on the processor.
# make bench shows what each object file adds to it.
add_compile_options("$<$<CONFIG:Release>:-Os>")
# Each function and constant in a section of its own, so that the link leaves
# out those nothing calls; no compiler's name in every object.
add_compile_options(-ffunction-sections -fdata-sections -fno-ident)
add_link_options(-Wl,--gc-sections)

add_library(tamberlyx_platform STATIC
  src/platform/windows/ConsoleText.cpp
  src/platform/windows/FolderDialog.cpp
  src/platform/windows/SystemLibrary.cpp
  src/platform/windows/Utf16.cpp
  src/platform/windows/WindowsConsoleHost.cpp
  src/platform/windows/WindowsConsoleStop.cpp
  src/platform/windows/WindowsFileSystem.cpp
  src/platform/windows/WindowsGamePlaces.cpp
  src/platform/windows/WindowsStatePlace.cpp
  src/platform/windows/WindowsKeys.cpp
  src/platform/windows/WindowsMachine.cpp
  src/platform/windows/WindowsStart.cpp
)
target_include_directories(tamberlyx_platform PUBLIC src src/platform/windows)
# The DLLs beyond kernel32 that the folder dialog, the registry's records and
# the machine call are looked up when needed (SystemLibrary.h): none is linked.
target_link_libraries(tamberlyx_platform PUBLIC tamberlyx_core)

# RuntimeErrors.cpp is the program's own file, not the library's, so that the
# link takes its calls over the C++ runtime's (see its head).
add_executable(tamberlyx src/main/main.cpp src/platform/windows/RuntimeErrors.cpp)
target_link_libraries(tamberlyx PRIVATE tamberlyx_platform)
# The link's map, which says what each object file adds to the program (make bench).
target_link_options(tamberlyx PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/tamberlyx.map)

# The zip: the program stripped, the guide with Windows line ends, the licence.
set(TAMBERLYX_ZIP_NAME tamberlyx-${PROJECT_VERSION}-windows-x64)
set(TAMBERLYX_ZIP ${CMAKE_BINARY_DIR}/${TAMBERLYX_ZIP_NAME}.zip)
set(TAMBERLYX_STAGE ${CMAKE_BINARY_DIR}/package/${TAMBERLYX_ZIP_NAME})
set(TAMBERLYX_ZIP_TEXTS ${CMAKE_SOURCE_DIR}/cmake/windows/README.txt)
foreach(licence LICENSE LICENSE.txt LICENSE.md COPYING)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${licence})
    list(APPEND TAMBERLYX_ZIP_TEXTS ${CMAKE_SOURCE_DIR}/${licence})
    break()
  endif()
endforeach()
add_custom_command(OUTPUT ${TAMBERLYX_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/package
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAMBERLYX_STAGE}
  COMMAND ${CMAKE_STRIP} -o ${TAMBERLYX_STAGE}/tamberlyx.exe $<TARGET_FILE:tamberlyx>
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${TAMBERLYX_STAGE} "-DTEXTS=${TAMBERLYX_ZIP_TEXTS}"
          -DVERSION=${PROJECT_VERSION} -DISSUES_URL=${TAMBERLYX_ISSUES_URL} -P ${CMAKE_SOURCE_DIR}/cmake/WindowsTexts.cmake
  COMMAND ${CMAKE_COMMAND} -DZIPS=${CMAKE_BINARY_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/WindowsTexts.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package
          ${CMAKE_COMMAND} -E tar cf ${TAMBERLYX_ZIP} --format=zip ${TAMBERLYX_ZIP_NAME}
  DEPENDS tamberlyx ${TAMBERLYX_ZIP_TEXTS} ${CMAKE_SOURCE_DIR}/cmake/WindowsTexts.cmake
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${TAMBERLYX_ZIP})

# The yardstick of the program's start under wine (make bench): a bare console
# program, stripped as the zip's program is.
enable_language(C)
add_executable(bare_console EXCLUDE_FROM_ALL bench/bare_console.c)
set_target_properties(bare_console PROPERTIES COMPILE_OPTIONS "-Os" LINK_OPTIONS "-s")

if(NOT TAMBERLYX_TESTS)
  return()
endif()

# GoogleTest from Debian's sources, built with the cross compiler.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(gtest_target gtest gtest_main gmock gmock_main)
  set_target_properties(${gtest_target} PROPERTIES COMPILE_OPTIONS "")
endforeach()

include(tests/PortableTests.cmake)
add_executable(tamberlyx_tests ${TAMBERLYX_PORTABLE_TESTS}
  tests/platform/windows/Utf16Test.cpp
  tests/platform/windows/WindowsKeysTest.cpp
)
target_include_directories(tamberlyx_tests PRIVATE tests ${TAMBERLYX_TEST_GENERATED})
target_link_libraries(tamberlyx_tests PRIVATE tamberlyx_platform gtest gtest_main)

add_executable(tamberlyx_windows_tests tests/platform/windows/WindowsFileSystemTest.cpp
  tests/platform/windows/WindowsMachineTest.cpp)
target_include_directories(tamberlyx_windows_tests PRIVATE tests)
target_link_libraries(tamberlyx_windows_tests PRIVATE tamberlyx_platform gtest gtest_main)
# Holds a file open as the game does, for the machine's tests beside it.
add_executable(hold_file tests/platform/windows/HoldFile.cpp)
target_link_options(hold_file PRIVATE -municode)
add_dependencies(tamberlyx_windows_tests hold_file)

# The console host's own tests need a console: they run in a tmux pane.
add_executable(tamberlyx_console_tests tests/platform/windows/WindowsConsoleHostTest.cpp)
target_include_directories(tamberlyx_console_tests PRIVATE tests)
target_link_libraries(tamberlyx_console_tests PRIVATE tamberlyx_platform gtest gtest_main)

# Starts the program under test with a state folder of the test's own.
add_executable(run_with_environment tests/platform/windows/RunWithEnvironment.cpp)
target_link_options(run_with_environment PRIVATE -municode)

# Meets the C++ runtime's errors as the program is linked to end on them.
add_executable(runtime_errors_check tests/platform/windows/RuntimeErrorsCheck.cpp
  src/platform/windows/RuntimeErrors.cpp)

# Reads what wine's windowed console and the program's windows show.
add_executable(shown_text tests/platform/windows/ShownText.cpp)
target_link_options(shown_text PRIVATE -municode)

enable_testing()
find_program(WINE wine REQUIRED)
find_program(WINEBOOT wineboot REQUIRED)
find_program(PYTHON3 python3 REQUIRED)
set(TAMBERLYX_SAMPLE_TOOL "${CMAKE_SOURCE_DIR}/build/make_sample_game" CACHE FILEPATH
    "The sample game tool of a native build, for the end-to-end tests")
set(TAMBERLYX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
# Wine spells a Windows name on the Unix disk in the locale's character set:
# in the C locale of a bare system (a chroot, a container) a name beyond ASCII
# cannot be made at all, so the tests' names need a UTF-8 one, there always.
set(TAMBERLYX_WINE_ENV "WINEPREFIX=${TAMBERLYX_WINEPREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;LC_ALL=C.UTF-8")
tamberlyx_seconds(TAMBERLYX_WINEBOOT_SECONDS 120)
tamberlyx_seconds(TAMBERLYX_WINE_SECONDS 300)

# wineboot has been seen to end at once with a failure, its prefix half made,
# on a loaded machine: the prefix is then made once more from nothing.
find_program(WINESERVER wineserver REQUIRED)
add_test(NAME windows.wineprefix
  COMMAND sh -c "test -f '${TAMBERLYX_WINEPREFIX}/system.reg' || '${WINEBOOT}' -i || { echo 'wineboot failed: the prefix is made again' >&2; '${WINESERVER}' -k; rm -rf '${TAMBERLYX_WINEPREFIX}'; '${WINEBOOT}' -i; }")
set_tests_properties(windows.wineprefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${TAMBERLYX_WINE_ENV}"
  TIMEOUT ${TAMBERLYX_WINEBOOT_SECONDS})

add_test(NAME windows.zip
  COMMAND ${CMAKE_SOURCE_DIR}/tools/check-windows-zip.sh ${TAMBERLYX_ZIP} ${CMAKE_OBJDUMP})
add_test(NAME windows.unit COMMAND ${WINE} $<TARGET_FILE:tamberlyx_tests>)
add_test(NAME windows.files COMMAND ${WINE} $<TARGET_FILE:tamberlyx_windows_tests>)
set_tests_properties(windows.unit windows.files PROPERTIES
  FIXTURES_REQUIRED wine ENVIRONMENT "${TAMBERLYX_WINE_ENV}" TIMEOUT ${TAMBERLYX_WINE_SECONDS})

file(GLOB TAMBERLYX_WINE_E2E CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/wine_*.py)
list(FILTER TAMBERLYX_WINE_E2E EXCLUDE REGEX "wine_harness\\.py$")
foreach(test_file ${TAMBERLYX_WINE_E2E})
  get_filename_component(test_name ${test_file} NAME_WE)
  add_test(NAME windows.e2e.${test_name}
    COMMAND ${PYTHON3} -m unittest -v ${test_name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/e2e)
  set_tests_properties(windows.e2e.${test_name} PROPERTIES
    FIXTURES_REQUIRED wine TIMEOUT ${TAMBERLYX_WINE_SECONDS}
    ENVIRONMENT "${TAMBERLYX_WINE_ENV};TAMBERLYX_TIME_SCALE=${TAMBERLYX_TIME_SCALE};TAMBERLYX_EXE=$<TARGET_FILE:tamberlyx>;TAMBERLYX_WITH_ENVIRONMENT=$<TARGET_FILE:run_with_environment>;TAMBERLYX_SHOWN_TEXT=$<TARGET_FILE:shown_text>;TAMBERLYX_SAMPLE=${TAMBERLYX_SAMPLE_TOOL};TAMBERLYX_CONSOLE_TESTS=$<TARGET_FILE:tamberlyx_console_tests>;TAMBERLYX_HOLD_FILE=$<TARGET_FILE:hold_file>;TAMBERLYX_RUNTIME_ERRORS=$<TARGET_FILE:runtime_errors_check>")
endforeach()
