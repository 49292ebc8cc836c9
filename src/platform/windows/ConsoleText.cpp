/*
 * Converts UTF-8 to UTF-16 for WriteConsoleW; a stream that is no console is left untouched.
 */
#include "platform/windows/ConsoleText.h"

#include <io.h>
#include <windows.h>

#include "platform/windows/Utf16.h"

namespace tamberlyx {

std::optional<bool> WriteToConsole(std::FILE* stream, const std::string& text) {
  const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return std::nullopt;
  // WriteConsoleW bypasses the stream's buffer, so text already held there must go out first.
  std::fflush(stream);
  const std::u16string wide = Utf16FromUtf8(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
    DWORD written = 0;
    // A call that succeeds but writes nothing would otherwise repeat this loop forever.
    if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace tamberlyx
