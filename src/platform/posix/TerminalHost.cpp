#define NCURSES_WIDECHAR 1

#include "platform/posix/TerminalHost.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <term.h>

#include "platform/posix/KeyWait.h"
#include "platform/posix/TerminalSignals.h"
#include "platform/posix/TerminfoKeys.h"

namespace tamberlyx {

namespace {

constexpr int kBlinkingUnderline = 3;
constexpr int kEscapeDelayMs = 25;

SCREEN* g_curses = nullptr;

const char* Capability(const char* name) {
  char* value = tigetstr(name);
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// Reads the terminal type's description before curses touches the terminal:
// a type that is unknown, or cannot place the cursor or clear the screen,
// is refused. Gives the sequences that restore the terminal in `restore`.
bool CheckTerminalType(const char* type, int output_fd, std::string& restore, std::string& error) {
  const std::string name = type != nullptr ? type : "";
  int status = 0;
  if (setupterm(type, output_fd, &status) != OK) {
    error = "tamberlyx: cannot use the terminal type '" + name + "'";
    return false;
  }
  const bool usable = Capability("cup") != nullptr && Capability("clear") != nullptr;
  restore = TerminalRestoreSequence();
  del_curterm(cur_term);
  if (!usable) {
    error = "tamberlyx: the terminal type '" + name + "' cannot place the cursor or clear the screen";
  }
  return usable;
}

// The cursor's shape is set apart from curses, which knows no shapes: after
// what curses has sent, on the terminal's own stream (putp would write to
// standard output).
void SendAfterCurses(const char* sequence, std::FILE* output) {
  std::fputs(sequence, output);
  std::fflush(output);
}

void SetCursorShape(std::FILE* output) {
  if (const char* shape = Capability("Ss")) {
    refresh();
    SendAfterCurses(tiparm(shape, kBlinkingUnderline), output);
  }
}

void ResetCursorShape(std::FILE* output) {
  if (Capability("Ss") == nullptr) return;
  const char* reset = Capability("Se");
  SendAfterCurses(reset != nullptr ? reset : "\033[0 q", output);
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::Open(std::string& error) { return Open(TerminalDevice{}, error); }

std::unique_ptr<TerminalHost> TerminalHost::Open(const TerminalDevice& device, std::string& error) {
  const int input_fd = fileno(device.input);
  const int output_fd = fileno(device.output);
  if (!isatty(input_fd) || !isatty(output_fd)) {
    error = "tamberlyx: standard input and output must be a terminal";
    return nullptr;
  }
  std::setlocale(LC_ALL, "");
  unsetenv("LINES");
  unsetenv("COLUMNS");
  const char* type = device.type != nullptr ? device.type : std::getenv("TERM");
  std::string restore;
  if (!CheckTerminalType(type, output_fd, restore, error)) return nullptr;
  if (!CatchTerminalSignals(input_fd, output_fd, restore, error)) return nullptr;
  g_curses = newterm(type, device.output, device.input);
  if (g_curses == nullptr) {
    ReleaseTerminalSignals();
    error = std::string("tamberlyx: cannot use the terminal type '") + (type != nullptr ? type : "") + "'";
    return nullptr;
  }
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  raw();
  noecho();
  nonl();
  // Keypad mode makes the terminal send the sequences its terminfo entry names.
  keypad(stdscr, TRUE);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscapeDelayMs);
  // Every frame is drawn whole, even with keys typed ahead.
  typeahead(-1);
  curs_set(0);
  SetCursorShape(device.output);
  return std::unique_ptr<TerminalHost>(new TerminalHost(device, utf8));
}

TerminalHost::TerminalHost(const TerminalDevice& device, bool utf8)
    : output_(device.output),
      input_fd_(fileno(device.input)),
      output_fd_(fileno(device.output)),
      utf8_(utf8),
      frames_(utf8),
      decoder_(utf8, TerminfoKeySequences()) {}

TerminalHost::~TerminalHost() { Close(shown_); }

void TerminalHost::Present(const Screen& screen, int beeps) {
  shown_ = screen;
  frames_.Draw(shown_);
  for (int i = 0; i < beeps; ++i) beep();
}

std::optional<KeyString> TerminalHost::ReadKey(bool wait) {
  for (;;) {
    if (const int signal_number = ArrivedStopSignal()) throw ConsoleClosed{signal_number};
    if (TakeWindowChange()) FollowWindowSize();
    if (!frames_.NoticeShown() && !keys_.empty()) {
      KeyString key = std::move(keys_.front());
      keys_.pop_front();
      return key;
    }
    std::string bytes;
    switch (WaitForBytes(input_fd_, SignalWakeFd(), InputTimeout(wait), bytes)) {
      case InputWait::kBytes:
        decoder_.Feed(bytes, keys_);
        last_input_ = std::chrono::steady_clock::now();
        break;
      case InputWait::kTimedOut:
        if (decoder_.Pending() && EscapeDelayPassed()) {
          decoder_.Pause(keys_);
        } else if (!wait) {
          return std::nullopt;
        }
        break;
      case InputWait::kWoken: DrainSignalWake(); break;
      case InputWait::kClosed: throw ConsoleClosed{0};
    }
  }
}

// How long the next wait for bytes may last: not at all for a poll, until
// the escape delay has passed after a sequence's last byte, else unlimited.
int TerminalHost::InputTimeout(bool wait) const {
  if (!wait) return 0;
  if (!decoder_.Pending()) return -1;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            last_input_);
  return std::max(0, get_escdelay() - static_cast<int>(waited.count()));
}

bool TerminalHost::EscapeDelayPassed() const {
  return std::chrono::steady_clock::now() - last_input_ >= std::chrono::milliseconds(get_escdelay());
}

void TerminalHost::FollowWindowSize() {
  winsize size{};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  resizeterm(size.ws_row, size.ws_col);
  frames_.Forget();
  frames_.Draw(shown_);
}

void TerminalHost::Close(const Screen& last) {
  if (closed_) return;
  closed_ = true;
  ResetCursorShape(output_);
  curs_set(1);
  if (!isendwin()) endwin();
  delscreen(g_curses);
  g_curses = nullptr;
  ReleaseTerminalSignals();
  const std::string text = ReplayText(last, utf8_);
  std::fwrite(text.data(), 1, text.size(), output_);
  std::fflush(output_);
}

}  // namespace tamberlyx
