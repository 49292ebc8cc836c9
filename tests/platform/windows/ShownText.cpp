// Prints in UTF-8 what a console or a window shows, for the tests that drive
// the program in wine's windowed console:
//   shown_text console PROGRAM.EXE   the rows of the window of PROGRAM.EXE's
//                                    console, each as wide as the window
//   shown_text window TITLE          the texts of the window titled TITLE and
//                                    of its controls, one a line
// Exit status 0 when shown, 1 when there is no such program, console or window.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// The process list needs windows.h first.
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

std::optional<DWORD> ProcessNamed(const wchar_t* name) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  std::optional<DWORD> found;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, name) == 0) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

// The rows of the console's window, from the buffer it shows now.
std::optional<std::vector<std::wstring>> ConsoleRows(DWORD process) {
  FreeConsole();
  if (!AttachConsole(process)) return std::nullopt;
  const HANDLE shown = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  std::optional<std::vector<std::wstring>> rows;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (shown != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(shown, &info)) {
    rows.emplace();
    const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
      std::wstring row(static_cast<std::size_t>(width), L' ');
      DWORD read = 0;
      ReadConsoleOutputCharacterW(shown, row.data(), static_cast<DWORD>(width), {info.srWindow.Left, y}, &read);
      row.resize(read);
      rows->push_back(row);
    }
  }
  if (shown != INVALID_HANDLE_VALUE) CloseHandle(shown);
  FreeConsole();
  return rows;
}

std::wstring TextOf(HWND window) {
  std::wstring text(4096, L'\0');
  const LRESULT length =
      SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

BOOL CALLBACK AddText(HWND control, LPARAM texts) {
  const std::wstring text = TextOf(control);
  if (!text.empty()) reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(text);
  return TRUE;
}

std::optional<std::vector<std::wstring>> WindowTexts(const wchar_t* title) {
  const HWND window = FindWindowW(nullptr, title);
  if (window == nullptr) return std::nullopt;
  std::vector<std::wstring> texts{TextOf(window)};
  EnumChildWindows(window, AddText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 || (std::wcscmp(argv[1], L"console") != 0 && std::wcscmp(argv[1], L"window") != 0)) {
    std::fputs("usage: shown_text console PROGRAM.EXE | shown_text window TITLE\n", stderr);
    return 2;
  }
  std::optional<std::vector<std::wstring>> lines;
  if (std::wcscmp(argv[1], L"console") == 0) {
    if (const std::optional<DWORD> process = ProcessNamed(argv[2])) lines = ConsoleRows(*process);
  } else {
    lines = WindowTexts(argv[2]);
  }
  if (!lines) return 1;
  _setmode(_fileno(stdout), _O_BINARY);
  for (const std::wstring& line : *lines) {
    const std::string bytes = Utf8(line) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
