#pragma once

namespace tamberlyx {

// The ways out that reach a Windows console program from outside: Ctrl+C,
// Ctrl+Break, closing the window, log-off and shut-down, and crashes. All
// handles are Windows HANDLEs.

// From now on, a stop event sets the stop request and wakes StopEvent(); a
// crash first gives `user_buffer` back to the console and `input` its
// `user_input_mode`.
void WatchStopEvents(void* input, void* user_buffer, unsigned long user_input_mode);

// The C signal number of the stop asked for (SIGINT for Ctrl+C, SIGBREAK for
// Ctrl+Break, SIGTERM for a closing window, log-off or shut-down), or 0.
int StopRequested();

// An event that is signalled when a stop is asked for.
void* StopEvent();

// Hands stop events back to Windows' own handling, once the console is restored.
void StopWatching();

// The exit status of a program ended by a stop event, as Windows gives one
// ended by Ctrl+C: STATUS_CONTROL_C_EXIT.
inline constexpr int kStoppedExitStatus = static_cast<int>(0xC000013AU);

}  // namespace tamberlyx
