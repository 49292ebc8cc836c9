#include "platform/posix/WrappedMessages.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "console/WrappedLines.h"

namespace tamberlyx {

namespace {

bool WriteAll(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t count = write(STDERR_FILENO, text.data() + at, text.size() - at);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    at += static_cast<std::size_t>(count);
  }
  return true;
}

// Writes the whole lines of `data` wrapped, the rest of it as it is.
ssize_t WriteWrapped(void* /*cookie*/, const char* data, std::size_t size) {
  return WriteAll(WrapLines(std::string_view(data, size), MessageWidth())) ? static_cast<ssize_t>(size) : -1;
}

}  // namespace

std::size_t MessageWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void WrapMessagesToTerminal() {
  if (isatty(STDERR_FILENO) == 0) return;
  cookie_io_functions_t functions{nullptr, WriteWrapped, nullptr, nullptr};
  std::FILE* wrapped = fopencookie(nullptr, "w", functions);
  if (wrapped == nullptr) return;
  // Whole lines reach the writer: a message is written as a line or more at once.
  std::setvbuf(wrapped, nullptr, _IOLBF, 0);
  std::fflush(stderr);
  stderr = wrapped;
}

}  // namespace tamberlyx
