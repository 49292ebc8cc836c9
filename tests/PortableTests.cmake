# The tests that build and run on every platform, listed once; each
# platform's CMake file builds them with its own tests and runs them its way.
set(TAMBERLYX_PORTABLE_TESTS
  tests/attributes/AttributeCodecTest.cpp
  tests/attributes/AttributeDialogueTest.cpp
  tests/attributes/AttributeTableTest.cpp
  tests/console/Cp437Test.cpp
  tests/console/FrameDiffTest.cpp
  tests/console/KeyCodesTest.cpp
  tests/console/KeyDecoderTest.cpp
  tests/console/NumberFieldTest.cpp
  tests/console/QuotedTextTest.cpp
  tests/console/ScreenTest.cpp
  tests/main/RunEditorTest.cpp
  tests/storage/GameFolderTest.cpp
  tests/storage/PositionMenuTest.cpp
  tests/storage/SaveNoticesTest.cpp
  tests/storage/SaveRulesTest.cpp
  tests/storage/SaveWalkTest.cpp
)
