#define NCURSES_WIDECHAR 1

#include "platform/posix/TerminalHost.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <term.h>

#include "console/LocaleGlyphs.h"
#include "console/QuotedText.h"
#include "platform/posix/KeyWait.h"
#include "platform/posix/TerminalModes.h"
#include "platform/posix/TerminalSignals.h"
#include "platform/posix/TerminfoFolders.h"
#include "platform/posix/TerminfoKeys.h"

namespace tamberlyx {

namespace {

constexpr int kEscapeDelayMs = 25;
// The descriptions a terminal unknown here is run with, in this order.
constexpr const char* kFallbackTypes[] = {"xterm-256color", "xterm"};

SCREEN* g_curses = nullptr;

// Starts curses with the terminal's type, or where this system has no
// description of it (and it is not dumb or unset) with the first fallback
// that it has; `used` names the type started. Nothing reaches the terminal.
SCREEN* StartCurses(const char* type, const TerminalDevice& device, std::string& used) {
  if (SCREEN* screen = newterm(type, device.output, device.input)) {
    used = type != nullptr ? type : "";
    return screen;
  }
  if (type == nullptr || *type == '\0' || std::strcmp(type, "dumb") == 0) return nullptr;
  for (const char* fallback : kFallbackTypes) {
    if (SCREEN* screen = newterm(fallback, device.output, device.input)) {
      used = fallback;
      return screen;
    }
  }
  return nullptr;
}

// The one line said after exit when the terminal's type was replaced.
std::string FallbackNote(const char* type, const std::string& used) {
  return "tamberlyx: this system has no description of the terminal type " + QuoteName(type != nullptr ? type : "") +
         ", so " + used +
         " was used; install the type's own (kitty-terminfo, foot-terminfo or ncurses-term) to use it.";
}

// Gives the terminal its user's modes and screen back. Before the first
// frame curses counts as left already, with the program's modes set.
void LeaveCurses() {
  if (isendwin()) {
    reset_shell_mode();
  } else {
    endwin();
  }
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::Open(std::string& error) { return Open(TerminalDevice{}, error); }

std::unique_ptr<TerminalHost> TerminalHost::Open(const TerminalDevice& device, std::string& error) {
  const int input_fd = fileno(device.input);
  const int output_fd = fileno(device.output);
  if (!isatty(input_fd) || !isatty(output_fd)) {
    error = "tamberlyx: standard input and output must be a terminal.";
    return nullptr;
  }
  // Only the character set matters to the screens: their texts are the program's own.
  std::setlocale(LC_CTYPE, "");
  unsetenv("LINES");
  unsetenv("COLUMNS");
  const char* type = device.type != nullptr ? device.type : std::getenv("TERM");
  // Caught before curses starts, so that curses leaves them to us.
  if (!CatchTerminalSignals(input_fd, output_fd, error)) return nullptr;
  termios modes{};
  const bool have_modes = tcgetattr(output_fd, &modes) == 0;
  std::string used;
  SearchEveryTerminfoFolder();
  g_curses = StartCurses(type, device, used);
  const bool usable = g_curses != nullptr && cursor_address != nullptr && clear_screen != nullptr;
  if (!usable) {
    if (g_curses != nullptr) delscreen(g_curses);
    g_curses = nullptr;
    // Curses changes the modes as it starts, before it has drawn anything.
    if (have_modes) tcsetattr(output_fd, TCSADRAIN, &modes);
    ReleaseTerminalSignals();
    const std::string name = QuoteName(type != nullptr ? type : "");
    error = used.empty() ? "tamberlyx: cannot use the terminal type " + name +
                               ": no description of it, nor of xterm-256color or xterm, was found on this "
                               "system.\nInstall the system's terminal descriptions (ncurses-base or ncurses-term), "
                               "then start it as TERM=xterm-256color tamberlyx."
                         : "tamberlyx: the terminal type " + name + " cannot place the cursor or clear the screen.";
    return nullptr;
  }
  const std::string fallback_note = used == (type != nullptr ? type : "") ? "" : FallbackNote(type, used);
  std::string restore = TerminalRestoreSequence();
  if (const char* off = PasteOff()) restore += off;
  SetTerminalRestore(restore);
  // No line editing or echo; Ctrl+C and Ctrl+Z stay signals, flow control
  // and literal-next are off.
  raw();
  cbreak();
  noecho();
  nonl();
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscapeDelayMs);
  // Every frame is drawn whole, even with keys typed ahead.
  typeahead(-1);
  // Curses sends a frame in one write only once it has been suspended and
  // resumed (the first frame resumes it); before that it writes out at every
  // cursor motion.
  endwin();
  reset_prog_mode();
  curs_set(0);
  return std::unique_ptr<TerminalHost>(new TerminalHost(device, fallback_note));
}

TerminalHost::TerminalHost(const TerminalDevice& device, const std::string& fallback_note)
    : output_(device.output),
      input_fd_(fileno(device.input)),
      output_fd_(fileno(device.output)),
      fallback_note_(fallback_note),
      decoder_(std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0, TerminfoKeySequences()) {}

TerminalHost::~TerminalHost() { Close(Shown()); }

void TerminalHost::ShowTitle(const std::string& title) {
  // The title follows the locale as every message does; escaped, it is in quotes.
  const std::string sequence = TitleSequence(LocaleIsUtf8() ? title : ShowText(title));
  if (sequence.empty()) return;
  std::fwrite(sequence.data(), 1, sequence.size(), output_);
  std::fflush(output_);
}

WindowSize TerminalHost::Window() { return {COLS, LINES}; }

void TerminalHost::BlankWindow() { frames_.Blank(); }

void TerminalHost::DrawNotice(const std::vector<std::string>& notice) { frames_.DrawNotice(notice); }

void TerminalHost::DrawCells(const Screen& screen, int row, ColumnSpan span) {
  frames_.DrawCells(row, screen.RowCells(row), span.first, span.last);
}

void TerminalHost::FinishFrame(const Screen& screen) { frames_.Finish(screen); }

void TerminalHost::RingBells(int beeps) {
  // The program's own modes follow what curses sent with its first frame.
  if (!own_modes_sent_) {
    SendOwnModes(output_);
    own_modes_sent_ = true;
  }
  // The frame's bells, all in one write after it.
  if (bell != nullptr && beeps > 0) {
    std::string bells;
    for (int i = 0; i < beeps; ++i) bells += bell;
    std::fwrite(bells.data(), 1, bells.size(), output_);
    std::fflush(output_);
  }
}

void TerminalHost::TakeOutsideEvents() {
  if (const int signal_number = ArrivedStopSignal()) throw ConsoleClosed{signal_number};
  if (TakeSuspendRequest()) Suspend();
  if (TakeWindowChange()) FollowWindowSize();
}

bool TerminalHost::ReadInput(bool wait) {
  std::string bytes;
  switch (WaitForBytes(input_fd_, SignalWakeFd(), InputTimeout(wait), bytes)) {
    case InputWait::kBytes:
      // Only the number field, the one place the cursor shows, takes a paste.
      decoder_.AcceptPastedDigits(Shown().CursorVisible() && !NoticeShown());
      decoder_.Feed(bytes, WaitingKeys());
      last_input_ = std::chrono::steady_clock::now();
      break;
    case InputWait::kTimedOut:
      if (decoder_.Pending() && EscapeDelayPassed()) {
        decoder_.Pause(WaitingKeys());
      } else if (!wait) {
        return false;
      }
      break;
    case InputWait::kWoken: DrainSignalWake(); break;
    case InputWait::kClosed: throw ConsoleClosed{0};
  }
  return true;
}

// How long the next wait for bytes may last: not at all for a poll, until
// the escape delay has passed after a sequence's last byte, else unlimited.
int TerminalHost::InputTimeout(bool wait) const {
  if (!wait) return 0;
  if (!decoder_.Pending()) return -1;
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_input_);
  return std::max(0, get_escdelay() - static_cast<int>(waited.count()));
}

bool TerminalHost::EscapeDelayPassed() const {
  return std::chrono::steady_clock::now() - last_input_ >= std::chrono::milliseconds(get_escdelay());
}

void TerminalHost::FollowWindowSize() {
  winsize size{};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  resizeterm(size.ws_row, size.ws_col);
  ForgetDrawn();
  DrawShown();
}

// Ctrl+Z: gives the terminal back as on exit, stops until continued (fg),
// then takes it again and draws the screen as it was.
void TerminalHost::Suspend() {
  UndoOwnModes(output_);
  LeaveCurses();
  StopUntilContinued();
  refresh();
  SendOwnModes(output_);
  clearok(curscr, TRUE);
  FollowWindowSize();
  ForgetDrawn();
  DrawShown();
}

void TerminalHost::GiveBack() {
  UndoOwnModes(output_);
  curs_set(1);
  LeaveCurses();
  delscreen(g_curses);
  g_curses = nullptr;
  ReleaseTerminalSignals();
}

void TerminalHost::ShowAfterExit(const Screen& last) {
  const std::string text = ReplayText(last);
  std::fwrite(text.data(), 1, text.size(), output_);
  std::fflush(output_);
  if (!fallback_note_.empty()) std::fprintf(stderr, "%s\n", fallback_note_.c_str());
}

}  // namespace tamberlyx
