#pragma once

#include <string>

namespace tamberlyx {

// Catches, unless they are ignored, the signals whose default action ends
// the process. Those that come from outside (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT, SIGUSR1, SIGPIPE, SIGALRM ...) are noted for the key wait, which
// ends the session so that the terminal is restored before the process ends
// by the same signal; faults (SIGSEGV, SIGABRT ...) write the restore string
// to `output_fd`, put back the modes `input_fd` had, and end the process at
// once. Window size changes, Ctrl+Z (SIGTSTP) and being continued (SIGCONT)
// are noted too. False, with `error` set, when the wake-up pipe cannot be
// made.
bool CatchTerminalSignals(int input_fd, int output_fd, std::string& error);

// Sets what a fault writes to the terminal before the process ends (at most
// 256 bytes are kept).
void SetTerminalRestore(const std::string& restore);

// Gives every signal back the disposition it had before CatchTerminalSignals.
void ReleaseTerminalSignals();

// The last stop signal that arrived, or 0.
int ArrivedStopSignal();

// True once after each change of the window size.
bool TakeWindowChange();

// True once after each Ctrl+Z (SIGTSTP) that arrived, and after the process
// was continued from a stop it did not make itself (SIGSTOP, SIGTTIN ...),
// during which a shell may have given the terminal its own modes: either
// way the terminal is the program's to take again.
bool TakeSuspendRequest();

// For a Ctrl+Z: stops the process as Ctrl+Z would have without the
// program's handler, and returns once it is continued (fg). For a process
// continued already: returns at once.
void StopUntilContinued();

// A descriptor that turns readable when a caught signal arrives.
int SignalWakeFd();

// Empties the wake-up descriptor.
void DrainSignalWake();

// The terminal's sequences that undo what the program sets (the cursor's
// shape, attributes, the hidden cursor, the alternate screen, keypad mode),
// from the terminfo entry that is set up.
std::string TerminalRestoreSequence();

}  // namespace tamberlyx
