# The web platform: the page's console host and the browser file system,
# built with Emscripten into one self-contained page (the WebAssembly
# inlined), its zip, and the tests that run it in node and in Chromium.
# The program is built without C++ exceptions (Emscripten's default: a
# throw aborts), which with Asyncify would cost a quarter of its code: its
# host ends a session without one (WebConsoleHost::RunSession), and the
# search for the game, whose thread's fallback catches one, is not in it
# (the page is given the game folder).

add_library(tamberlyx_platform STATIC
  src/platform/web/WebConsoleHost.cpp
  src/platform/web/WebFileSystem.cpp
  src/platform/web/WebMachine.cpp
  src/platform/web/WebKeys.cpp
)
target_include_directories(tamberlyx_platform PUBLIC src src/platform/web)
target_link_libraries(tamberlyx_platform PUBLIC tamberlyx_core)

# The program as a module the page starts once per run: the key wait and the
# file calls give the browser its thread back (Asyncify) until they are
# answered. Linked for size (the page is fetched whole) but compiled for
# speed: compiled for size, more functions stay calls that Asyncify
# instruments, and the page grows. Its WebAssembly and its script go into
# the page compressed, and the page unpacks them with the browser's own
# decompression.
# Asyncify takes a call through a pointer for one that may wait, so it
# would instrument each function that allocates (operator new calls the new
# handler, which the program never sets), prints (the C library's streams
# write through their own pointers, to the page's console, which never
# waits) or casts (the type walks of dynamic_cast): those are left as they
# are, and the functions that only reach them too.
# The saved call stack of a wait has room to spare (the default is 4 KB).
# The memory starts at what a run uses (512 KB: the program's stack, at
# most some tens of KB deep, in 128 KB, and the files it reads; a typical
# run with saves grows none of it) and grows if ever it needs more: the
# default 16 MB, 5 MB of them stack, would be most of what the page holds.
# Emscripten's file system is left out: the program's files go through the
# page's folders (WebFileSystem), and what it prints goes to the page.
add_executable(tamberlyx src/main/main.cpp)
target_link_libraries(tamberlyx PRIVATE tamberlyx_platform)
set_target_properties(tamberlyx PROPERTIES SUFFIX ".js")
target_link_options(tamberlyx PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_REMOVE=['operator new*','__cxxabiv1::*','printf_core','pop_arg','out','pad','fwrite','__fwritex','fputs','fflush','__uflow']"
  -sMODULARIZE -sEXPORT_NAME=createTamberlyx -sINVOKE_RUN=0
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH -sTOTAL_STACK=131072 -sINITIAL_MEMORY=524288 -sFILESYSTEM=0
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_tamberlyx_read_key
  -sEXPORTED_RUNTIME_METHODS=ccall,stringToUTF8,lengthBytesUTF8
  "$<$<NOT:$<CONFIG:Debug>>:-Oz>")

# The sample game tool (defined after this file) runs in node on the real
# disk, for the tests.
cmake_language(DEFER CALL target_link_options make_sample_game PRIVATE -sNODERAWFS -sENVIRONMENT=node -sEXIT_RUNTIME -sSINGLE_FILE)
cmake_language(DEFER CALL set_target_properties make_sample_game PROPERTIES SUFFIX ".js")

find_program(PYTHON3 python3 REQUIRED)
set(TAMBERLYX_WEB_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/web)
set(TAMBERLYX_PAGE ${CMAKE_BINARY_DIR}/tamberlyx.html)
# The page's scripts: the game folder, the zip of a save, the screen and its keys, the page.
set(TAMBERLYX_PAGE_SCRIPTS
  ${TAMBERLYX_WEB_SOURCES}/folders.js
  ${TAMBERLYX_WEB_SOURCES}/zip.js
  ${TAMBERLYX_WEB_SOURCES}/screen.js
  ${TAMBERLYX_WEB_SOURCES}/page.js
)
add_custom_command(OUTPUT ${TAMBERLYX_PAGE}
  COMMAND ${PYTHON3} ${TAMBERLYX_WEB_SOURCES}/assemble_page.py ${TAMBERLYX_WEB_SOURCES}/page.html
          ${TAMBERLYX_WEB_SOURCES}/page.css ${TAMBERLYX_WEB_SOURCES}/unpack.js $<TARGET_FILE:tamberlyx> ${CMAKE_BINARY_DIR}/tamberlyx.wasm
          ${PROJECT_VERSION} ${TAMBERLYX_ISSUES_URL}
          ${TAMBERLYX_PAGE} ${TAMBERLYX_PAGE_SCRIPTS}
  DEPENDS tamberlyx ${TAMBERLYX_WEB_SOURCES}/assemble_page.py ${TAMBERLYX_WEB_SOURCES}/page.html
          ${TAMBERLYX_WEB_SOURCES}/page.css ${TAMBERLYX_WEB_SOURCES}/unpack.js ${TAMBERLYX_PAGE_SCRIPTS}
  VERBATIM)

# The zip: the page, a short guide and the licence.
set(TAMBERLYX_WEB_ZIP_NAME tamberlyx-${PROJECT_VERSION}-web)
set(TAMBERLYX_WEB_ZIP ${CMAKE_BINARY_DIR}/${TAMBERLYX_WEB_ZIP_NAME}.zip)
set(TAMBERLYX_WEB_STAGE ${CMAKE_BINARY_DIR}/package/${TAMBERLYX_WEB_ZIP_NAME})
add_custom_command(OUTPUT ${TAMBERLYX_WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/package
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAMBERLYX_WEB_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${TAMBERLYX_PAGE} ${CMAKE_SOURCE_DIR}/cmake/web/README.txt
          ${CMAKE_SOURCE_DIR}/LICENSE ${TAMBERLYX_WEB_STAGE}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package
          ${CMAKE_COMMAND} -E tar cf ${TAMBERLYX_WEB_ZIP} --format=zip ${TAMBERLYX_WEB_ZIP_NAME}
  DEPENDS ${TAMBERLYX_PAGE} ${CMAKE_SOURCE_DIR}/cmake/web/README.txt ${CMAKE_SOURCE_DIR}/LICENSE
  VERBATIM)
add_custom_target(web_page ALL DEPENDS ${TAMBERLYX_PAGE} ${TAMBERLYX_WEB_ZIP})

if(NOT TAMBERLYX_TESTS)
  return()
endif()

enable_testing()
find_program(NODE node REQUIRED)

add_test(NAME web.zip COMMAND ${CMAKE_SOURCE_DIR}/tools/check-web-zip.sh ${TAMBERLYX_WEB_ZIP} ${TAMBERLYX_PAGE})
find_program(BROWSER_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# GoogleTest from Debian's sources, built with Emscripten; the portable tests
# and the key translation's run in node, on the real disk through
# Emscripten's POSIX calls.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(gtest_target gtest gtest_main gmock gmock_main)
  set_target_properties(${gtest_target} PROPERTIES COMPILE_OPTIONS "-fexceptions")
endforeach()
include(tests/PortableTests.cmake)
# The tests end their scripted sessions by ConsoleClosed through the core's
# screens, and the search's fallback runs in node without threads: they
# take a copy of the core built with exceptions (made once the core is).
function(tamberlyx_core_with_exceptions)
  get_target_property(core_sources tamberlyx_core SOURCES)
  add_library(tamberlyx_core_exceptions STATIC EXCLUDE_FROM_ALL ${core_sources})
  target_include_directories(tamberlyx_core_exceptions PUBLIC src)
  target_compile_options(tamberlyx_core_exceptions PRIVATE -fexceptions)
endfunction()
cmake_language(DEFER CALL tamberlyx_core_with_exceptions)
add_executable(tamberlyx_tests ${TAMBERLYX_PORTABLE_TESTS} tests/platform/web/WebKeysTest.cpp
  src/platform/web/WebKeys.cpp src/platform/posix/PosixFileSystem.cpp src/platform/posix/PosixMachine.cpp
  src/platform/posix/PosixStatePlace.cpp)
target_include_directories(tamberlyx_tests PRIVATE tests tests/platform/web/node ${TAMBERLYX_TEST_GENERATED})
target_link_libraries(tamberlyx_tests PRIVATE tamberlyx_core_exceptions gtest gtest_main)
target_compile_options(tamberlyx_tests PRIVATE -fexceptions)
target_link_options(tamberlyx_tests PRIVATE -fexceptions -sNODERAWFS -sENVIRONMENT=node -sEXIT_RUNTIME -sALLOW_MEMORY_GROWTH -sSINGLE_FILE)
set_target_properties(tamberlyx_tests PROPERTIES SUFFIX ".js")
add_test(NAME web.unit COMMAND ${NODE} $<TARGET_FILE:tamberlyx_tests>)
tamberlyx_seconds(TAMBERLYX_WEB_UNIT_SECONDS 120)
tamberlyx_seconds(TAMBERLYX_WEB_E2E_SECONDS 300)
set_tests_properties(web.unit PROPERTIES TIMEOUT ${TAMBERLYX_WEB_UNIT_SECONDS})

# The page in headless Chromium (selenium) and Firefox ESR (puppeteer-core over
# WebDriver BiDi, from tools/node), served on 127.0.0.1.
file(GLOB TAMBERLYX_WEB_E2E CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/web_*.py)
list(FILTER TAMBERLYX_WEB_E2E EXCLUDE REGEX "web_harness\\.py$")
foreach(test_file ${TAMBERLYX_WEB_E2E})
  get_filename_component(test_name ${test_file} NAME_WE)
  add_test(NAME web.e2e.${test_name}
    COMMAND ${BROWSER_PYTHON3} -m unittest -v ${test_name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/e2e)
  set_tests_properties(web.e2e.${test_name} PROPERTIES TIMEOUT ${TAMBERLYX_WEB_E2E_SECONDS}
    ENVIRONMENT "TAMBERLYX_PAGE=${TAMBERLYX_PAGE};TAMBERLYX_SAMPLE=$<TARGET_FILE:make_sample_game>;TAMBERLYX_NODE=${NODE};TAMBERLYX_TIME_SCALE=${TAMBERLYX_TIME_SCALE};TAMBERLYX_NODE_MODULES=${CMAKE_SOURCE_DIR}/tools/node/node_modules")
endforeach()
# WebKit's MiniBrowser draws in software on an X server of its own: beside
# the other browsers it slows past the tests' limits, alone it takes seconds.
set_tests_properties(web.e2e.web_webkit PROPERTIES RUN_SERIAL TRUE)
