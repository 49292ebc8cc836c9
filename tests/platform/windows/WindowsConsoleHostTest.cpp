/*
 * Drives WindowsConsoleHost from both ends of the console it shares with this process. Key tests
 * put records into the input buffer and read them with ReadKey; drawing tests present a Screen and
 * read the cells or the cursor from the active buffer. The fixture opens a host for each of its
 * tests, while the last test opens its own, because it must note the console's state before that.
 */
#include "platform/windows/WindowsConsoleHost.h"

#include <windows.h>

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/WindowsConsoleStop.h"

// Runs on a real console (a tmux pane under wine): input events are put into
// the console's input buffer with WriteConsoleInputW and read back through the
// host; frames are read back from the screen buffer the console shows.

namespace tamberlyx {
namespace {

// Bits of dwControlKeyState, joined with | where several keys are held.
constexpr DWORD kLeftAlt = 0x0002;
constexpr DWORD kLeftCtrl = 0x0008;
constexpr DWORD kRightAlt = 0x0001;

std::string Extended(int code) { return std::string(1, '\0') + static_cast<char>(code); }

// Builds one input record. A character of 0 means that the key types nothing, and a repeat above 1
// lets a single record stand for several presses.
INPUT_RECORD KeyRecord(bool down, WORD vk, WORD scan, wchar_t character, DWORD state, WORD repeat = 1) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = repeat;
  record.Event.KeyEvent.wVirtualKeyCode = vk;
  record.Event.KeyEvent.wVirtualScanCode = scan;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// The count is checked because a partial write would look like keys lost by the host. ASSERT
// leaves only this helper, not the test that called it.
void Inject(const std::vector<INPUT_RECORD>& records) {
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), records.data(), static_cast<DWORD>(records.size()),
                                 &written));
  ASSERT_EQ(written, records.size());
}

// CONOUT$ opens the buffer that is active at this moment, and the handle stays with that buffer
// when another is shown later. The caller closes it.
HANDLE ActiveBuffer() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

// `length` cells of row `row` (0-based) of the active screen buffer.
std::wstring ShownRow(int row, int length = Screen::kColumns) {
  // Opened anew for each call, to follow a change of the active buffer. If the read fails, read
  // stays 0 and the row comes back empty.
  const HANDLE buffer = ActiveBuffer();
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(buffer, text.data(), static_cast<DWORD>(length), {0, static_cast<SHORT>(row)}, &read);
  CloseHandle(buffer);
  text.resize(read);
  return text;
}

class WindowsConsoleHostTest : public ::testing::Test {
 protected:
  // Events left over from an earlier test would be read as this test's first keys, so they are
  // dropped before the host opens.
  void SetUp() override {
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    std::string error;
    host_ = WindowsConsoleHost::Open(error);
    ASSERT_TRUE(host_) << error;
  }

  std::unique_ptr<WindowsConsoleHost> host_;
};

// Nineteen records give ten keys. Releases and lone modifiers give none, except the release of Alt
// that ends Alt+0233: it carries U+00E9, read as 0x82, and the four digits before it must stay
// silent. Right Alt with left Ctrl gives the typed "@" and not the code of Alt+Q.
TEST_F(WindowsConsoleHostTest, KeysAsDosReportsThem) {
  Inject({
      KeyRecord(true, 0x1B, 0x01, 0, 0),  // Esc without a character, as wine sends it
      KeyRecord(false, 0x1B, 0x01, 0, 0),
      KeyRecord(true, 0x10, 0x2A, 0, 0x0010),  // Shift alone
      KeyRecord(false, 0x10, 0x2A, 0, 0),
      KeyRecord(true, 0x12, 0x38, 0, kLeftAlt),  // Alt+Q
      KeyRecord(true, 0x51, 0x10, L'q', kLeftAlt),
      KeyRecord(false, 0x51, 0x10, L'q', kLeftAlt),
      KeyRecord(false, 0x12, 0x38, 0, 0),
      KeyRecord(true, 0x58, 0x2D, L'x', 0, 3),                   // x held down: three presses
      KeyRecord(true, 0x51, 0x10, L'@', kRightAlt | kLeftCtrl),  // AltGr+Q on a German layout
      KeyRecord(true, 0x12, 0x38, 0, kLeftAlt),                  // Alt+0233 on the keypad
      KeyRecord(true, 0x60, 0x52, 0, kLeftAlt | 0x0020),
      KeyRecord(true, 0x62, 0x50, 0, kLeftAlt | 0x0020),
      KeyRecord(true, 0x63, 0x51, 0, kLeftAlt | 0x0020),
      KeyRecord(true, 0x63, 0x51, 0, kLeftAlt | 0x0020),
      KeyRecord(false, 0x12, 0x38, L'\u00e9', 0x0020),
      KeyRecord(true, 0x70, 0x3B, 0, 0),       // F1
      KeyRecord(true, 0x26, 0x48, 0, 0x0100),  // Up
      KeyRecord(true, 0x0D, 0x1C, L'\r', 0),
  });
  const std::vector<std::string> expected = {"\x1b", Extended(16), "x",          "x",          "x",
                                             "@",    "\x82",       Extended(59), Extended(72), "\r"};
  for (const std::string& key : expected) {
    SCOPED_TRACE(testing::PrintToString(key));
    EXPECT_EQ(host_->ReadKey(true).value_or("none"), key);
  }
  // Reads without waiting, to show that no record gave a key too many.
  EXPECT_EQ(host_->ReadKey(false), std::nullopt);
}

TEST_F(WindowsConsoleHostTest, FramesDrawOnlyTheChangedRowsAsCodePage437Glyphs) {
  Screen screen;
  // Control bytes must be drawn as glyphs: 0x1b becomes a left arrow, and "[2J" stays as text
  // instead of clearing the screen. The part compared is 10 + 4 + 1 + 3 = 18 cells.
  screen.PrintItem("Tamberlyx \x01\xc9\xcd\xbb\x1b[2J");
  screen.EndLine();
  screen.PrintItem("second row");
  host_->Present(screen, 0);
  EXPECT_EQ(ShownRow(0, 18), L"Tamberlyx \u263a\u2554\u2550\u2557\u2190[2J");
  EXPECT_EQ(ShownRow(1, 10), L"second row");

  // A row written behind the host's back stays as it is while the model's
  // row 2 does not change: only changed rows are drawn.
  const HANDLE buffer = ActiveBuffer();
  DWORD written = 0;
  WriteConsoleOutputCharacterW(buffer, L"MARK", 4, {0, 1}, &written);
  CloseHandle(buffer);
  // The model counts rows and columns from 1, so this is the top left corner. "First" covers five
  // cells and the rest of the old row stays, giving "Firstrlyx ".
  screen.MoveCursor(1, 1, false);
  screen.PrintItem("First");
  host_->Present(screen, 0);
  EXPECT_EQ(ShownRow(0, 10), L"Firstrlyx ");
  EXPECT_EQ(ShownRow(1, 10), L"MARKnd row");
}

TEST_F(WindowsConsoleHostTest, TheCursorShowsOnlyWhenTheModelShowsIt) {
  Screen screen;
  screen.PrintItem("Value: ");
  host_->Present(screen, 0);
  // This handle is kept over the second Present, so the host must go on showing the same buffer
  // for the checks below to see its cursor.
  const HANDLE buffer = ActiveBuffer();
  CONSOLE_CURSOR_INFO cursor;
  ASSERT_TRUE(GetConsoleCursorInfo(buffer, &cursor));
  EXPECT_FALSE(cursor.bVisible);
  screen.MoveCursor(3, 8, true);
  host_->Present(screen, 0);
  ASSERT_TRUE(GetConsoleCursorInfo(buffer, &cursor));
  EXPECT_TRUE(cursor.bVisible);
  EXPECT_LE(cursor.dwSize, 25u);
  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_TRUE(GetConsoleScreenBufferInfo(buffer, &info));
  // Row 3, column 8 of the model is Y 2, X 7 on the console, which counts from 0.
  EXPECT_EQ(info.dwCursorPosition.X, 7);
  EXPECT_EQ(info.dwCursorPosition.Y, 2);
  CloseHandle(buffer);
}

// Group 0 sends the event to every process on this console, this one included. Windows runs the
// handlers on a thread of their own, so the event may come before ReadKey or during its wait;
// either way ReadKey must throw.
TEST_F(WindowsConsoleHostTest, CtrlCEndsTheKeyWait) {
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  try {
    host_->ReadKey(true);
    ADD_FAILURE() << "the key wait did not end";
  } catch (const ConsoleClosed& closed) {
    EXPECT_EQ(closed.signal, SIGINT);
  }
}

TEST(WindowsConsoleHostCloseTest, CloseGivesBackTheUsersBufferAndInputMode) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode_before = 0;
  ASSERT_TRUE(GetConsoleMode(input, &mode_before));
  // Taken before the host opens, so it refers to the user's own buffer, where the mark is written.
  const HANDLE user = ActiveBuffer();
  DWORD written = 0;
  WriteConsoleOutputCharacterW(user, L"USER", 4, {0, 0}, &written);
  std::string error;
  std::unique_ptr<WindowsConsoleHost> host = WindowsConsoleHost::Open(error);
  ASSERT_TRUE(host) << error;
  DWORD mode_during = 0;
  GetConsoleMode(input, &mode_during);
  // Without line input and echo, keys arrive one by one; processed input stays on so that Ctrl+C
  // is still a control event and not a character.
  EXPECT_EQ(mode_during, static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT));
  EXPECT_NE(ShownRow(0, 4), L"USER");
  Screen last;
  last.PrintItem("farewell");
  host->Close(last);
  DWORD mode_after = 0;
  GetConsoleMode(input, &mode_after);
  EXPECT_EQ(mode_after, mode_before);
  // The farewell lines may have scrolled the user's buffer: look at every row.
  bool marked = false;
  bool farewell = false;
  // After Close the active buffer must hold both the user's mark and the last screen's text.
  for (int row = 0; row < Screen::kRows; ++row) {
    marked = marked || ShownRow(row, 4) == L"USER";
    farewell = farewell || ShownRow(row, 8) == L"farewell";
  }
  EXPECT_TRUE(marked);
  EXPECT_TRUE(farewell);
  CloseHandle(user);
}

}  // namespace
}  // namespace tamberlyx
