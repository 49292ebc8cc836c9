#include "platform/windows/WindowsStart.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cwchar>

#include "platform/windows/KeyEventRecord.h"
#include "platform/windows/Utf16.h"
#include "platform/windows/WindowsConsoleStop.h"
#include "platform/windows/WindowsKeys.h"

// The C runtime's own parser of the command line into wide arguments; the
// name is the runtime's.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expand_wildcards,
                              int* start_info);

namespace tamberlyx {

namespace {

constexpr const wchar_t* kPressToClose = L"Press any key to close this window.";

std::string Utf8(const wchar_t* text) { return Utf8FromUtf16(std::u16string(text, text + std::wcslen(text))); }

// The console's own output, whatever standard output was made.
HANDLE OpenConsoleOutput() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

void WriteLine(HANDLE console, const wchar_t* text) {
  DWORD written = 0;
  WriteConsoleW(console, text, static_cast<DWORD>(std::wcslen(text)), &written, nullptr);
}

// Puts the line that says a key closes the window below what was printed last.
void SayAKeyCloses(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(console, &info) && info.dwCursorPosition.X != 0) WriteLine(console, L"\r\n");
  WriteLine(console, L"\r\n");
  WriteLine(console, kPressToClose);
}

bool IsKeyPress(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) return false;
  return KeyStringForKeyEvent(KeyEventOf(record.Event.KeyEvent)).has_value();
}

// Says that a key closes the window and waits for one key press on the
// console's input, as the screens read keys; keys pressed before the line
// showed do not count.
void WaitForKey() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  const HANDLE console = OpenConsoleOutput();
  if (!GetConsoleMode(input, &mode) || console == INVALID_HANDLE_VALUE) {
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
    return;
  }
  SayAKeyCloses(console);
  SetConsoleMode(input, ENABLE_PROCESSED_INPUT);
  FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(input, &record, 1, &count)) break;
    if (count == 1 && IsKeyPress(record)) break;
  }
  WriteLine(console, L"\r\n");
  CloseHandle(console);
  SetConsoleMode(input, mode);
}

}  // namespace

bool WaitsBeforeClosing(unsigned long console_processes, int stop_signal) {
  return console_processes == 1 && stop_signal != SIGTERM;
}

WindowsStart::WindowsStart(int& argc, char**& argv) {
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  int start_info = 0;
  if (__wgetmainargs(&count, &wide, &environment, 0, &start_info) == 0 && wide != nullptr) {
    for (int i = 0; i < count; ++i) arguments_.push_back(Utf8(wide[i]));
  }
  if (!arguments_.empty()) {
    for (std::string& argument : arguments_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
    argc = static_cast<int>(arguments_.size());
    argv = pointers_.data();
  }
  DWORD processes[2];
  console_processes_ = GetConsoleProcessList(processes, 2);
  output_code_page_ = GetConsoleOutputCP();
  if (output_code_page_ != 0) SetConsoleOutputCP(CP_UTF8);
  // To a pipe or a file the output goes byte for byte, the same UTF-8 as on
  // POSIX; a console shows it as characters, lines ended as it expects.
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) _setmode(_fileno(stdout), _O_BINARY);
  if (!GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) _setmode(_fileno(stderr), _O_BINARY);
}

WindowsStart::~WindowsStart() {
  std::fflush(stdout);
  std::fflush(stderr);
  if (WaitsBeforeClosing(console_processes_, StopRequested())) WaitForKey();
  if (output_code_page_ != 0) SetConsoleOutputCP(output_code_page_);
}

}  // namespace tamberlyx
