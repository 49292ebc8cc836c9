#include "platform/posix/KeyWait.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tamberlyx {

InputWait WaitForBytes(int input_fd, int wake_fd, int timeout_ms, std::string& bytes) {
  pollfd watched[2] = {{input_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const int ready = poll(watched, wake_fd >= 0 ? 2 : 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? InputWait::kWoken : InputWait::kClosed;
  if (ready == 0) return InputWait::kTimedOut;
  if ((watched[0].revents & POLLNVAL) != 0) return InputWait::kClosed;
  if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return InputWait::kWoken;
  // The terminal is in raw mode with VMIN 1: after poll, read returns what
  // is waiting and does not block.
  char buffer[4096];
  const ssize_t length = read(input_fd, buffer, sizeof buffer);
  if (length > 0) {
    bytes.assign(buffer, static_cast<std::size_t>(length));
    return InputWait::kBytes;
  }
  if (length < 0 && (errno == EINTR || errno == EAGAIN)) return InputWait::kWoken;
  return InputWait::kClosed;
}

}  // namespace tamberlyx
