#include "platform/windows/WindowsStart.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "platform/windows/Utf16.h"
#include "platform/windows/WindowsConsoleHost.h"
#include "platform/windows/WindowsKeys.h"
#include "state/ProgramTexts.h"

// The C runtime's own parser of the command line into wide arguments; the
// name is the runtime's.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expand_wildcards,
                              int* start_info);

namespace tamberlyx {

namespace {

std::string Utf8(const wchar_t* text) { return Utf8FromUtf16(std::u16string(text, text + std::wcslen(text))); }

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Waits for one key press on the console's input, as the screens read keys.
void WaitForKey() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return;
  std::fputs(kPressAKey, stdout);
  std::fflush(stdout);
  SetConsoleMode(input, ENABLE_PROCESSED_INPUT);
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(input, &record, 1, &count)) break;
    if (count == 1 && record.EventType == KEY_EVENT) {
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      const WindowsKeyEvent event{key.bKeyDown != FALSE,
                                  key.wRepeatCount,
                                  key.wVirtualKeyCode,
                                  key.wVirtualScanCode,
                                  static_cast<char16_t>(key.uChar.UnicodeChar),
                                  key.dwControlKeyState};
      if (KeyStringForKeyEvent(event)) break;
    }
  }
  SetConsoleMode(input, mode);
}

}  // namespace

bool WaitsBeforeClosing(unsigned long console_processes, bool under_wine, bool screens_shown) {
  return console_processes == 1 && !under_wine && !screens_shown;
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
  if (WaitsBeforeClosing(console_processes_, UnderWine(), WindowsConsoleHost::EverOpened())) WaitForKey();
  if (output_code_page_ != 0) SetConsoleOutputCP(output_code_page_);
}

}  // namespace tamberlyx
