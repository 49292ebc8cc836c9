#include "platform/windows/WindowsConsoleHost.h"

#include <windows.h>

#include <string_view>
#include <vector>

#include "console/Cp437.h"
#include "platform/windows/KeyEventRecord.h"
#include "platform/windows/Utf16.h"
#include "platform/windows/WindowsConsoleStop.h"
#include "platform/windows/WindowsKeys.h"

namespace tamberlyx {

namespace {

constexpr std::string_view kNotAConsole = "tamberlyx: standard input and output must be a console.";

// Percent of the cell the cursor fills: a low bar, the console's underline.
constexpr DWORD kUnderlineCursor = 15;

// Keys of the input mode: Ctrl+C reaches the control handler, not the input;
// size changes arrive as events; no line editing, echo, mouse or VT input.
constexpr DWORD kInputMode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;

constexpr DWORD kEventsPerRead = 64;

struct WindowArea {
  int left = 0;
  int top = 0;
  int columns = 0;
  int rows = 0;
};

std::optional<WindowArea> WindowOf(HANDLE buffer) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(buffer, &info)) return std::nullopt;
  return WindowArea{info.srWindow.Left, info.srWindow.Top, info.srWindow.Right - info.srWindow.Left + 1,
                    info.srWindow.Bottom - info.srWindow.Top + 1};
}

void BlankBuffer(HANDLE buffer, WORD attributes) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(buffer, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  FillConsoleOutputCharacterW(buffer, L' ', cells, {0, 0}, &written);
  FillConsoleOutputAttribute(buffer, attributes, cells, {0, 0}, &written);
}

void ShowCursor(HANDLE buffer, bool visible) {
  const CONSOLE_CURSOR_INFO cursor{kUnderlineCursor, visible ? TRUE : FALSE};
  SetConsoleCursorInfo(buffer, &cursor);
}

// The code page 437 glyph of `byte` as the console takes it: one UTF-16 unit.
wchar_t ConsoleGlyph(std::uint8_t byte) { return static_cast<wchar_t>(Cp437Glyph(byte)); }

}  // namespace

std::unique_ptr<WindowsConsoleHost> WindowsConsoleHost::Open(std::string& error) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  if (!GetConsoleMode(input, &input_mode) || !GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &output_mode)) {
    error = kNotAConsole;
    return nullptr;
  }
  // CONOUT$ is the buffer the console shows now, the one to give back.
  HANDLE user = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO user_info;
  if (user == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(user, &user_info)) {
    if (user != INVALID_HANDLE_VALUE) CloseHandle(user);
    error = kNotAConsole;
    return nullptr;
  }
  HANDLE own = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (own == INVALID_HANDLE_VALUE) {
    CloseHandle(user);
    error = "tamberlyx: cannot prepare the console.";
    return nullptr;
  }
  std::unique_ptr<WindowsConsoleHost> host(new WindowsConsoleHost());
  host->input_ = input;
  host->user_buffer_ = user;
  host->own_buffer_ = own;
  host->user_input_mode_ = input_mode;
  host->attributes_ = user_info.wAttributes;
  // A buffer no larger than the window: no scroll bars, and size changes of
  // the window reach the program as buffer size events.
  const COORD window_size{static_cast<SHORT>(user_info.srWindow.Right - user_info.srWindow.Left + 1),
                          static_cast<SHORT>(user_info.srWindow.Bottom - user_info.srWindow.Top + 1)};
  SetConsoleScreenBufferSize(own, window_size);
  SetConsoleTextAttribute(own, host->attributes_);
  BlankBuffer(own, host->attributes_);
  ShowCursor(own, false);
  WatchStopEvents(input, user, input_mode);
  SetConsoleMode(input, kInputMode);
  SetConsoleActiveScreenBuffer(own);
  return host;
}

void WindowsConsoleHost::ShowTitle(const std::string& title) {
  if (!title_shown_) {
    std::wstring user(1024, L'\0');
    user.resize(GetConsoleTitleW(user.data(), static_cast<DWORD>(user.size())));
    user_title_ = user;
  }
  const std::u16string utf16 = Utf16FromUtf8(title);
  const std::wstring wide(utf16.begin(), utf16.end());
  title_shown_ = SetConsoleTitleW(wide.c_str()) != FALSE || title_shown_;
}

WindowsConsoleHost::~WindowsConsoleHost() { Close(Shown()); }

// The window's size; the whole buffer is drawn again when the window moved
// over it or its height changed.
WindowSize WindowsConsoleHost::Window() {
  const std::optional<WindowArea> window = WindowOf(own_buffer_);
  if (!window) return {};
  const int rows_shown = std::min(window->rows, static_cast<int>(Screen::kRows));
  const bool moved = window->left != left_ || window->top != top_ || rows_shown != rows_shown_;
  left_ = window->left;
  top_ = window->top;
  rows_shown_ = rows_shown;
  return {window->columns, window->rows, moved};
}

void WindowsConsoleHost::BlankWindow() { BlankBuffer(own_buffer_, attributes_); }

void WindowsConsoleHost::DrawNotice(const std::vector<std::string>& lines) {
  BlankBuffer(own_buffer_, attributes_);
  ShowCursor(own_buffer_, false);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const std::wstring line(lines[row].begin(), lines[row].end());
    DWORD written = 0;
    const COORD origin{static_cast<SHORT>(left_), static_cast<SHORT>(top_ + static_cast<int>(row))};
    WriteConsoleOutputCharacterW(own_buffer_, line.data(), static_cast<DWORD>(line.size()), origin, &written);
  }
}

// Writes the whole of `row`, whichever of its columns changed.
void WindowsConsoleHost::DrawCells(const Screen& screen, int row, ColumnSpan /*span*/) {
  std::array<CHAR_INFO, Screen::kColumns> cells;
  for (int column = 1; column <= Screen::kColumns; ++column) {
    cells[column - 1].Char.UnicodeChar = ConsoleGlyph(screen.Cell(row, column));
    cells[column - 1].Attributes = attributes_;
  }
  const SHORT y = static_cast<SHORT>(top_ + row - 1);
  SMALL_RECT area{static_cast<SHORT>(left_), y, static_cast<SHORT>(left_ + Screen::kColumns - 1), y};
  WriteConsoleOutputW(own_buffer_, cells.data(), {Screen::kColumns, 1}, {0, 0}, &area);
}

void WindowsConsoleHost::FinishFrame(const Screen& screen) {
  const COORD at{static_cast<SHORT>(left_ + screen.DrawColumn() - 1),
                 static_cast<SHORT>(top_ + screen.DrawRow() - 1)};
  SetConsoleCursorPosition(own_buffer_, at);
  ShowCursor(own_buffer_, screen.CursorVisible());
}

// The console sounds its bell for BEL written with processed output; the
// character itself is not shown and the cursor does not move.
void WindowsConsoleHost::RingBells(int beeps) {
  for (int i = 0; i < beeps; ++i) {
    DWORD written = 0;
    WriteConsoleW(own_buffer_, L"\a", 1, &written, nullptr);
  }
}

void WindowsConsoleHost::TakeOutsideEvents() {
  if (const int stop = StopRequested()) throw ConsoleClosed{stop};
}

bool WindowsConsoleHost::ReadInput(bool wait) {
  if (!TakeEvents()) throw ConsoleClosed{0};
  if (!WaitingKeys().empty()) return true;
  if (!wait) return false;
  const HANDLE watched[2] = {input_, StopEvent()};
  if (WaitForMultipleObjects(2, watched, FALSE, INFINITE) == WAIT_FAILED) throw ConsoleClosed{0};
  return true;
}

// Reads every input event waiting, without blocking: keys go to the held
// keys, size changes redraw. False when the console is gone.
bool WindowsConsoleHost::TakeEvents() {
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting)) return false;
    if (waiting == 0) return true;
    std::array<INPUT_RECORD, kEventsPerRead> records;
    DWORD count = 0;
    if (!ReadConsoleInputW(input_, records.data(), std::min(waiting, kEventsPerRead), &count)) return false;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        DrawShown();
        continue;
      }
      if (records[i].EventType != KEY_EVENT) continue;
      const WindowsKeyEvent event = KeyEventOf(records[i].Event.KeyEvent);
      if (std::optional<KeyString> typed = keys_.Take(event)) {
        // A held key repeats: each repeat is a key press of its own, as on DOS.
        for (int repeat = 0; repeat < std::max(1, event.repeat_count); ++repeat) WaitingKeys().push_back(*typed);
      }
    }
  }
}

void WindowsConsoleHost::GiveBack() {
  if (title_shown_) SetConsoleTitleW(user_title_.c_str());
  SetConsoleActiveScreenBuffer(user_buffer_);
  CloseHandle(own_buffer_);
  SetConsoleMode(input_, user_input_mode_);
  StopWatching();
}

void WindowsConsoleHost::ShowAfterExit(const Screen& last) {
  const std::wstring text = LastRowsText(last, ConsoleGlyph, L"\r\n");
  DWORD written = 0;
  WriteConsoleW(user_buffer_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(user_buffer_);
}

}  // namespace tamberlyx
