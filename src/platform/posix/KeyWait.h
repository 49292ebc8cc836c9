#pragma once

#include <string>

namespace tamberlyx {

// What ended a wait for the terminal's bytes.
enum class InputWait { kBytes, kTimedOut, kWoken, kClosed };

// Waits, using no CPU, until `input_fd` has bytes, `wake_fd` turns readable
// or `timeout_ms` pass (-1: no limit). kBytes puts the bytes waiting in
// `bytes`; kClosed means the terminal is gone (end of file, hang-up, error).
InputWait WaitForBytes(int input_fd, int wake_fd, int timeout_ms, std::string& bytes);

}  // namespace tamberlyx
