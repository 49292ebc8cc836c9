/*
 * Turns signals into flags that the program's normal flow picks up, so that a handler does little
 * more than set one and write a byte to a pipe. CatchTerminalSignals makes the pipe, saves the
 * input modes and installs the handlers; TerminalHost then waits on the pipe beside its input,
 * drains it and takes the flags. Faults bypass this path and restore the terminal inside the
 * handler, from bytes and modes stored beforehand. ReleaseTerminalSignals undoes the setup.
 */
#include "platform/posix/TerminalSignals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/QuotedText.h"
#include "platform/posix/TerminalModes.h"

namespace tamberlyx {

namespace {

// Signals that come from outside the program: the key wait ends the session.
constexpr int kStopSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
#ifdef HAVE_SIGPWR
    SIGPWR,
#endif
};
// Signals of a fault in the program itself, which cannot wait for a key.
constexpr std::array<int, 8> kFaultSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXCPU};

// State the handlers reach, set up before curses starts.
struct sigaction g_previous[NSIG];
bool g_caught[NSIG];
// Read end, then write end; -1 marks an end that is not open.
int g_wake_pipe[2] = {-1, -1};
volatile sig_atomic_t g_stop_signal = 0;
volatile sig_atomic_t g_window_changed = 0;
volatile sig_atomic_t g_suspend_requested = 0;
volatile sig_atomic_t g_continued = 0;
// Whether the suspend request taken last was a Ctrl+Z, not a continue.
bool g_stop_requested = false;
int g_input_fd = -1;
int g_output_fd = -1;
// Meaningful only while g_have_saved_modes is true.
termios g_saved_modes{};
bool g_have_saved_modes = false;
char g_restore[256];
std::size_t g_restore_length = 0;

// Runs inside handlers, so errno is put back for the code that was interrupted. A full pipe makes
// the write fail without blocking, which loses nothing: the pipe is readable already.
void Wake() {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t written = write(g_wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void OnStopSignal(int signal_number) {
  g_stop_signal = signal_number;
  Wake();
}

void OnWindowChange(int) {
  g_window_changed = 1;
  Wake();
}

void OnSuspend(int) {
  g_suspend_requested = 1;
  Wake();
}

void OnContinue(int) {
  g_continued = 1;
  Wake();
}

void OnFault(int signal_number) {
  [[maybe_unused]] ssize_t written = write(g_output_fd, g_restore, g_restore_length);
  if (g_have_saved_modes) tcsetattr(g_input_fd, TCSADRAIN, &g_saved_modes);
  // The signal is blocked while its handler runs, so the raised one takes effect on return, now
  // with the default action.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Catches `signal_number` with `handler`, unless the program was started
// with it ignored (nohup, say) and `always` is false.
void Catch(int signal_number, void (*handler)(int), bool always) {
  struct sigaction previous {};
  if (sigaction(signal_number, nullptr, &previous) != 0) return;
  if (!always && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (sigaction(signal_number, &action, nullptr) != 0) return;
  // Recorded only once the handler is in place, so that a release touches no signal left alone
  // here.
  g_previous[signal_number] = previous;
  g_caught[signal_number] = true;
}

void AppendRestore(const char* sequence) {
  if (sequence == nullptr) return;
  const std::size_t length = std::strlen(sequence);
  // A sequence is kept whole or not at all: into an empty buffer 256 bytes fit, while 257 leave it
  // empty.
  if (g_restore_length + length > sizeof g_restore) return;
  // g_restore is written out by its count, never read as a string.
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
  std::memcpy(g_restore + g_restore_length, sequence, length);
  g_restore_length += length;
}

// The wake-up pipe: both ends close on exec, and neither blocks.
bool MakeWakePipe() {
#ifdef HAVE_PIPE2
  return pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
#else
  if (pipe(g_wake_pipe) != 0) return false;
  for (int end : g_wake_pipe) {
    if (fcntl(end, F_SETFD, FD_CLOEXEC) != 0 || fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK) != 0) {
      return false;
    }
  }
  return true;
#endif
}

}  // namespace

bool CatchTerminalSignals(int input_fd, int output_fd, std::string& error) {
  if (!MakeWakePipe()) {
    // The message is built first, because closing the pipe ends may change errno.
    error = std::string("tamberlyx: cannot prepare the terminal: ") + ShowText(std::strerror(errno)) + ".";
    ReleaseTerminalSignals();
    return false;
  }
  g_input_fd = input_fd;
  g_output_fd = output_fd;
  g_have_saved_modes = tcgetattr(input_fd, &g_saved_modes) == 0;
  // Flags are cleared before the first handler is installed; later, this could erase a signal that
  // had just arrived.
  g_restore_length = 0;
  g_stop_signal = 0;
  g_window_changed = 0;
  g_suspend_requested = 0;
  g_continued = 0;
  g_stop_requested = false;
  for (int signal_number : kStopSignals) Catch(signal_number, OnStopSignal, false);
#ifdef HAVE_SIGRTMIN
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    Catch(signal_number, OnStopSignal, false);
  }
#endif
  for (int signal_number : kFaultSignals) Catch(signal_number, OnFault, false);
  Catch(SIGWINCH, OnWindowChange, true);
  Catch(SIGTSTP, OnSuspend, false);
  Catch(SIGCONT, OnContinue, true);
  return true;
}

void SetTerminalRestore(const std::string& restore) {
  g_restore_length = 0;
  AppendRestore(restore.c_str());
}

// Handlers go before the pipe closes, so none of them writes to a closed end. Calling it again
// does nothing.
void ReleaseTerminalSignals() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (!g_caught[signal_number]) continue;
    sigaction(signal_number, &g_previous[signal_number], nullptr);
    g_caught[signal_number] = false;
  }
  for (int& end : g_wake_pipe) {
    if (end >= 0) close(end);
    end = -1;
  }
}

// Reading leaves the flag set, unlike the Take functions below.
int ArrivedStopSignal() { return g_stop_signal; }

bool TakeWindowChange() {
  if (g_window_changed == 0) return false;
  g_window_changed = 0;
  return true;
}

bool TakeSuspendRequest() {
  if (g_suspend_requested == 0 && g_continued == 0) return false;
  // After Ctrl+Z this is true and StopUntilContinued stops the process; after a lone SIGCONT it is
  // false and that call returns at once.
  g_stop_requested = g_suspend_requested != 0;
  g_suspend_requested = 0;
  g_continued = 0;
  return true;
}

void StopUntilContinued() {
  if (!g_stop_requested) return;
  g_stop_requested = false;
  struct sigaction own {};
  sigaction(SIGTSTP, nullptr, &own);
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  // Reached only after the continue, since raise stops the process under the default action.
  // OnContinue has set g_continued by then; left set, it would count as another suspend request.
  sigaction(SIGTSTP, &own, nullptr);
  // The continue that ended this stop is the stop's own.
  g_continued = 0;
}

int SignalWakeFd() { return g_wake_pipe[0]; }

void DrainSignalWake() {
  char drained[64];
  // The read end does not block, so the loop ends when the pipe is empty: 70 waiting bytes take
  // reads of 64 and 6, then one that fails.
  while (read(g_wake_pipe[0], drained, sizeof drained) > 0) {
  }
}

// Needs curses started, as the capabilities come from its current entry; those it lacks are
// skipped.
std::string TerminalRestoreSequence() {
  std::string restore;
  auto append = [&restore](const char* sequence) {
    if (sequence != nullptr) restore += sequence;
  };
  append(CursorShapeReset());
  append(Capability("sgr0"));
  append(Capability("cnorm"));
  append(Capability("rmcup"));
  append(Capability("rmkx"));
  return restore;
}

}  // namespace tamberlyx
