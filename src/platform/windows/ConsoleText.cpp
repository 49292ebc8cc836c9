#include "platform/windows/ConsoleText.h"

#include <io.h>
#include <windows.h>

#include "console/WrappedLines.h"
#include "platform/windows/Utf16.h"

namespace tamberlyx {

namespace {

// The console `stream` writes to, or nullopt when it writes to none.
std::optional<HANDLE> ConsoleOf(std::FILE* stream) {
  const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return std::nullopt;
  return console;
}

}  // namespace

std::optional<bool> WriteToConsole(std::FILE* stream, const std::string& text) {
  const std::optional<HANDLE> found = ConsoleOf(stream);
  if (!found) return std::nullopt;
  const HANDLE console = *found;
  std::fflush(stream);
  const std::u16string wide = Utf16FromUtf8(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

std::optional<bool> WriteMessageToConsole(std::FILE* stream, const std::string& lines) {
  const std::optional<HANDLE> console = ConsoleOf(stream);
  if (!console) return std::nullopt;
  CONSOLE_SCREEN_BUFFER_INFO info;
  // A line that fills the last column moves the cursor on by itself: the blank line after it would be one too many.
  const std::size_t width = GetConsoleScreenBufferInfo(*console, &info) && info.dwSize.X > 1
                                ? static_cast<std::size_t>(info.dwSize.X) - 1
                                : 0;
  return WriteToConsole(stream, WrapLines(lines, width));
}

}  // namespace tamberlyx
