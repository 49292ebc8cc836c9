#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/posix/TerminalHost.h"

namespace tamberlyx::testing {

// A pseudo-terminal of 80x25 (or another size): the program's side is a
// TerminalDevice, the test's side types bytes and reads what was drawn.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(unsigned short rows = 25, unsigned short columns = 80) {
    winsize size{rows, columns, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    input_ = fdopen(slave_, "r");
    output_ = fdopen(dup(slave_), "w");
  }

  ~PseudoTerminal() {
    if (input_ != nullptr) std::fclose(input_);
    if (output_ != nullptr) std::fclose(output_);
    HangUp();
  }

  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool IsOpen() const { return input_ != nullptr && output_ != nullptr; }

  TerminalDevice Device(const char* type) const { return {input_, output_, type}; }

  // Types `bytes` on the keyboard, as one burst.
  void Type(std::string_view bytes) const {
    [[maybe_unused]] ssize_t written = write(master_, bytes.data(), bytes.size());
  }

  // Everything the program wrote since the last call. A marker written
  // behind it tells when all of it has come through.
  std::string Output() const {
    static constexpr std::string_view kMarker = "\x1b_end of output\x1b\\";
    [[maybe_unused]] ssize_t written = write(slave_, kMarker.data(), kMarker.size());
    std::string seen;
    char buffer[4096];
    while (seen.size() < kMarker.size() || seen.compare(seen.size() - kMarker.size(), kMarker.size(), kMarker) != 0) {
      pollfd readable{master_, POLLIN, 0};
      if (poll(&readable, 1, 5000) <= 0) break;
      const ssize_t length = read(master_, buffer, sizeof buffer);
      if (length <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(length));
    }
    if (seen.size() >= kMarker.size()) seen.resize(seen.size() - kMarker.size());
    return seen;
  }

  // The modes of the program's side, to compare before and after.
  std::string Modes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return std::string(reinterpret_cast<const char*>(&modes), sizeof modes);
  }

  void Resize(unsigned short rows, unsigned short columns) const {
    winsize size{rows, columns, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // Closes the test's side: the program's terminal hangs up.
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
};

}  // namespace tamberlyx::testing
