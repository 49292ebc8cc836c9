// Shows a Screen through curses and turns curses input into KeyStrings. Open prepares the wake
// pipe and signal handlers, starts curses and then stores the sequences that a fatal signal will
// need. Present keeps a copy of the screen, from which Draw can repaint after a resize without the
// caller. ReadKey polls the keyboard and the wake pipe together, so a signal handler only has to
// record its signal and write a byte. Close undoes the setup and prints the last screen as
// ordinary text.
#define NCURSES_WIDECHAR 1

#include "console/TerminalHost.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <term.h>

#include "console/Cp437.h"
#include "console/KeyTable.h"

namespace tamberlyx {

namespace {

constexpr std::string_view kSizeNotice = "Tamberlyx needs a terminal of 80 columns and 25 rows.";
constexpr int kBlinkingUnderline = 3;

constexpr std::array<int, 4> kStopSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// State the signal handlers reach; set up before curses starts.
int g_wake_pipe[2] = {-1, -1};
// Set in the handler and read by ReadKey, which throws from normal code instead of from the
// handler.
volatile sig_atomic_t g_stop_signal = 0;
struct sigaction g_curses_winch {};
termios g_saved_modes{};
bool g_have_saved_modes = false;
// Built in advance, so that the fatal handler only has to write bytes and need not look up
// capabilities.
char g_restore[256];
std::size_t g_restore_length = 0;
SCREEN* g_curses = nullptr;

// The byte stays in the pipe, so a signal that arrives just before poll still ends the wait. The
// pipe does not block: if it is full, the write fails, but poll has bytes to wake it anyway.
void Wake() {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = write(g_wake_pipe[1], &byte, 1);
}

void OnStopSignal(int signal_number) {
  g_stop_signal = signal_number;
  Wake();
}

void OnWindowChange(int signal_number) {
  // The handler curses installed runs first, so that curses has noted the new size by the time the
  // wake byte ends the wait and get_wch can report KEY_RESIZE.
  if (g_curses_winch.sa_handler != SIG_DFL && g_curses_winch.sa_handler != SIG_IGN &&
      g_curses_winch.sa_handler != nullptr) {
    g_curses_winch.sa_handler(signal_number);
  }
  Wake();
}

void OnFatalSignal(int signal_number) {
  [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, g_restore, g_restore_length);
  if (g_have_saved_modes) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_modes);
  signal(signal_number, SIG_DFL);
  // The signal is blocked while its own handler runs, so the raised one arrives on return and ends
  // the process with the default action, keeping the usual exit status.
  raise(signal_number);
}

void Install(int signal_number, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, previous);
}

void AppendRestore(const char* capability) {
  // tigetstr gives null for an absent capability and -1 for a name that is not a string
  // capability.
  if (capability == nullptr || capability == reinterpret_cast<char*>(-1)) return;
  const std::size_t length = std::strlen(capability);
  // A capability that does not fit is left out whole, so the terminal never gets half a sequence.
  if (g_restore_length + length >= sizeof g_restore) return;
  std::memcpy(g_restore + g_restore_length, capability, length);
  g_restore_length += length;
}

const char* Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// Sequences that terminals send but a mismatched terminfo entry may lack.
struct KeySequence {
  const char* sequence;
  int code;
};

const std::array<KeySequence, 34> kCommonSequences = {{
    {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},   {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},    {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},
    {"\033[H", KEY_HOME},    {"\033[F", KEY_END},     {"\033OH", KEY_HOME},    {"\033OF", KEY_END},
    {"\033[1~", KEY_HOME},   {"\033[4~", KEY_END},    {"\033[7~", KEY_HOME},   {"\033[8~", KEY_END},
    {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},     {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE},
    {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},
    {"\033[15~", KEY_F(5)},  {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)},  {"\033[19~", KEY_F(8)},
    {"\033[20~", KEY_F(9)},  {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)}, {"\033[24~", KEY_F(12)},
    {"\033[Z", KEY_BTAB},    {"\033[E", KEY_B2},
}};

void DefineCommonSequences() {
  for (const KeySequence& key : kCommonSequences) {
    // Only sequences that curses does not know yet are added, so the terminal's own description
    // takes precedence.
    if (key_defined(key.sequence) == 0) define_key(key.sequence, key.code);
  }
}

void PrepareRestoreString() {
  AppendRestore(Capability("rmcup"));
  AppendRestore(Capability("cnorm"));
  AppendRestore(Capability("sgr0"));
  if (const char* reset = Capability("Se")) {
    AppendRestore(reset);
  } else if (Capability("Ss") != nullptr) {
    AppendRestore("\033[0 q");
  }
}

void SetCursorShape() {
  if (const char* shape = Capability("Ss")) {
    // The refresh puts curses' own output ahead of the shape sequence, which goes out through
    // stdio.
    refresh();
    putp(tiparm(shape, kBlinkingUnderline));
    std::fflush(stdout);
  }
}

void ResetCursorShape() {
  if (Capability("Ss") == nullptr) return;
  const char* reset = Capability("Se");
  putp(reset != nullptr ? reset : "\033[0 q");
  std::fflush(stdout);
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::Open(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "tamberlyx: standard input and output must be a terminal";
    return nullptr;
  }
  std::setlocale(LC_ALL, "");
  // Curses would take these variables over the window's real size, and LargeEnough relies on LINES
  // and COLS.
  unsetenv("LINES");
  unsetenv("COLUMNS");
  if (pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("tamberlyx: cannot prepare the terminal: ") + std::strerror(errno);
    return nullptr;
  }
  // Saved before newterm changes the modes, so that a fatal signal can bring back the shell's
  // settings.
  g_have_saved_modes = tcgetattr(STDIN_FILENO, &g_saved_modes) == 0;
  for (int signal_number : kStopSignals) Install(signal_number, OnStopSignal, nullptr);
  for (int signal_number : kFatalSignals) Install(signal_number, OnFatalSignal, nullptr);

  g_curses = newterm(nullptr, stdout, stdin);
  if (g_curses == nullptr) {
    const char* term = std::getenv("TERM");
    error = std::string("tamberlyx: cannot use the terminal type '") + (term ? term : "") + "'";
    return nullptr;
  }
  std::unique_ptr<TerminalHost> host(new TerminalHost());
  host->utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // In raw mode Ctrl-C arrives as a character, not as SIGINT. With nonl, Enter gives 13 instead of
  // 10, and nodelay makes get_wch return ERR at once when nothing is there, leaving the waiting to
  // poll.
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  // Curses waits this many milliseconds after an Esc for the rest of a key's sequence; a value set
  // by the user is kept.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  curs_set(0);
  DefineCommonSequences();
  // This comes after newterm so that the saved action is the one curses installed, which
  // OnWindowChange calls.
  Install(SIGWINCH, OnWindowChange, &g_curses_winch);
  PrepareRestoreString();
  SetCursorShape();
  return host;
}

TerminalHost::~TerminalHost() { Close(shown_); }

void TerminalHost::Present(const Screen& screen, int beeps) {
  shown_ = screen;
  Draw();
  for (int i = 0; i < beeps; ++i) beep();
}

bool TerminalHost::LargeEnough() const { return LINES >= Screen::kRows && COLS >= Screen::kColumns; }

void TerminalHost::Draw() {
  if (!LargeEnough()) {
    DrawNotice();
    return;
  }
  if (notice_shown_) {
    // clear also makes the next refresh repaint the whole window, which removes the notice.
    clear();
    notice_shown_ = false;
  }
  std::array<cchar_t, Screen::kColumns> cells;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const std::uint8_t byte = shown_.Cell(row, column);
      wchar_t glyph[2] = {utf8_ ? static_cast<wchar_t>(Cp437Glyph(byte))
                                : static_cast<wchar_t>(AsciiStandIn(byte)),
                          L'\0'};
      setcchar(&cells[column - 1], glyph, A_NORMAL, 0, nullptr);
    }
    // This call neither wraps nor moves on the cursor, so filling the last cell cannot scroll the
    // window.
    mvadd_wchnstr(row - 1, 0, cells.data(), Screen::kColumns);
  }
  move(shown_.DrawRow() - 1, shown_.DrawColumn() - 1);
  curs_set(shown_.CursorVisible() ? 1 : 0);
  refresh();
}

void TerminalHost::DrawNotice() {
  erase();
  curs_set(0);
  mvaddnstr(0, 0, kSizeNotice.data(), std::min<int>(COLS, kSizeNotice.size()));
  refresh();
  notice_shown_ = true;
}

// Each pass looks first for a stop signal, then for a held key, then at curses. Keys typed under
// the size notice go to held_ and come out in order once a resize lets Draw remove it. Without
// `wait`, an empty input gives nullopt.
std::optional<KeyString> TerminalHost::ReadKey(bool wait) {
  for (;;) {
    if (g_stop_signal != 0) throw ConsoleClosed{g_stop_signal};
    if (!notice_shown_ && !held_.empty()) {
      KeyString key = std::move(held_.front());
      held_.pop_front();
      return key;
    }
    wint_t code = 0;
    const int result = get_wch(&code);
    if (result == KEY_CODE_YES && code == KEY_RESIZE) {
      Draw();
      continue;
    }
    if (result != ERR) {
      fruitless_reads_ = 0;
      std::optional<KeyString> key = Translate(result, code);
      if (!key) continue;
      if (!notice_shown_) return key;
      held_.push_back(std::move(*key));
      continue;
    }
    if (!wait) return std::nullopt;
    WaitForInput();
  }
}

std::optional<KeyString> TerminalHost::Translate(int result, unsigned code) {
  if (result == KEY_CODE_YES) return KeyStringForKeyName(keyname(static_cast<int>(code)));
  if (code == 27 && DropControlSequence()) return std::nullopt;
  return KeyStringForCharacter(static_cast<char32_t>(code));
}

// After an Esc that curses did not match to a key, the rest of a CSI or SS3
// sequence from the same burst is an unknown key: it is dropped, not typed.
bool TerminalHost::DropControlSequence() {
  wint_t next = 0;
  const int result = get_wch(&next);
  // Nothing followed in time, so this is the Esc key itself and Translate passes on 27.
  if (result == ERR) return false;
  if (result != OK || (next != '[' && next != 'O')) {
    // Key codes and characters go back by different calls, so that the next get_wch still tells
    // them apart.
    if (result == KEY_CODE_YES) {
      ungetch(static_cast<int>(next));
    } else {
      unget_wch(static_cast<wchar_t>(next));
    }
    return false;
  }
  const bool csi = next == '[';
  while (get_wch(&next) == OK) {
    // A CSI sequence ends at its first byte from 0x40 to 0x7E: for ESC [ 9 9 ~ both digits are
    // skipped and ~ ends it. After ESC O a single byte is taken.
    if (!csi || (next >= 0x40 && next <= 0x7E)) break;
  }
  return true;
}

void TerminalHost::WaitForInput() {
  pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
  const int ready = poll(watched, 2, -1);
  // A signal interrupted poll; ReadKey's next pass checks g_stop_signal.
  if (ready < 0) return;
  char drained[64];
  // The pipe's read end does not block, so the loop stops once the pipe is empty.
  while (read(g_wake_pipe[0], drained, sizeof drained) > 0) {
  }
  if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw ConsoleClosed{0};
  // A terminal at end of file stays readable while curses finds nothing.
  if ((watched[0].revents & POLLIN) != 0 && ++fruitless_reads_ > 1000) throw ConsoleClosed{0};
}

void TerminalHost::Close(const Screen& last) {
  // The destructor calls this too, and delscreen must not run twice on the same screen.
  if (closed_) return;
  closed_ = true;
  // The capability lookups and cursor calls need curses alive, so they come before endwin and
  // delscreen.
  ResetCursorShape();
  curs_set(1);
  if (!isendwin()) endwin();
  delscreen(g_curses);
  g_curses = nullptr;
  for (int signal_number : kStopSignals) signal(signal_number, SIG_DFL);
  for (int signal_number : kFatalSignals) signal(signal_number, SIG_DFL);
  sigaction(SIGWINCH, &g_curses_winch, nullptr);

  int rows = Screen::kRows;
  while (rows > 0 && last.Row(rows).find_first_not_of(' ') == std::string::npos) --rows;
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    std::string line = last.Row(row);
    line.erase(line.find_last_not_of(' ') + 1);
    for (char byte : line) {
      const auto value = static_cast<std::uint8_t>(byte);
      text += utf8_ ? Cp437Utf8(value) : std::string(1, AsciiStandIn(value));
    }
    text += '\n';
  }
  // Written after endwin, so the text lands on the normal screen and stays there once the program
  // has ended.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace tamberlyx
