# The tests that build and run on every platform, listed once; each
# platform's CMake file builds them with its own tests and runs them its way.
set(TAMBERLYX_PORTABLE_TESTS
  tests/attributes/AttributeCodecTest.cpp
  tests/attributes/AttributeDialogueTest.cpp
  tests/attributes/AttributeTableTest.cpp
  tests/console/Cp437Test.cpp
  tests/console/FrameDiffTest.cpp
  tests/console/HostCoreTest.cpp
  tests/console/KeyCodesTest.cpp
  tests/console/KeyDecoderTest.cpp
  tests/console/LocaleGlyphsTest.cpp
  tests/console/NumberFieldTest.cpp
  tests/console/NumberTextTest.cpp
  tests/console/QuotedTextTest.cpp
  tests/console/ScreenTest.cpp
  tests/console/SizeNoticeTest.cpp
  tests/console/Utf8Test.cpp
  tests/console/WrappedLinesTest.cpp
  tests/main/CommandOutputTest.cpp
  tests/main/CommandTableTest.cpp
  tests/main/CommandsTest.cpp
  tests/main/GameChoiceTest.cpp
  tests/main/NearestNameTest.cpp
  tests/main/RunEditorTest.cpp
  tests/main/SaveSummaryTest.cpp
  tests/storage/GameFolderTest.cpp
  tests/storage/GameSearchTest.cpp
  tests/storage/LastGameFolderTest.cpp
  tests/storage/ListedOnceTest.cpp
  tests/storage/PositionMenuTest.cpp
  tests/storage/SaveHistoryTest.cpp
  tests/storage/SaveLockTest.cpp
  tests/storage/SaveNoticesTest.cpp
  tests/storage/SaveRulesTest.cpp
  tests/storage/SaveWalkTest.cpp
  tests/storage/ShortLivedFilesTest.cpp
  tests/storage/SteamLibrariesTest.cpp
  tests/support/PrivateStateFolder.cpp
)

# The code page's glyphs as references outside the program give them, for Cp437Test.
find_program(TAMBERLYX_PYTHON3 python3 REQUIRED)
set(TAMBERLYX_TEST_GENERATED ${CMAKE_BINARY_DIR}/tests-generated)
add_custom_command(OUTPUT ${TAMBERLYX_TEST_GENERATED}/cp437_reference.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAMBERLYX_TEST_GENERATED}
  COMMAND ${TAMBERLYX_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/support/cp437_reference.py
          ${TAMBERLYX_TEST_GENERATED}/cp437_reference.h
  DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/cp437_reference.py VERBATIM)
list(APPEND TAMBERLYX_PORTABLE_TESTS ${TAMBERLYX_TEST_GENERATED}/cp437_reference.h)
