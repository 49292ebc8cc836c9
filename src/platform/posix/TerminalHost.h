#pragma once

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "console/ConsoleHost.h"
#include "console/KeyDecoder.h"
#include "console/Screen.h"
#include "platform/posix/TerminalFrames.h"

namespace tamberlyx {

// The terminal a host runs on: its input and output streams and its type.
struct TerminalDevice {
  std::FILE* input = stdin;
  std::FILE* output = stdout;
  const char* type = nullptr;  // nullptr: the TERM variable
};

// The console on a real terminal, through ncursesw: draws the 80x25 model at
// the top left (rows 1 to 24, and row 25 where there is room), reads keys as
// KeyStrings, suspends on Ctrl+Z, and gives the terminal back intact on
// every way out.
class TerminalHost : public ConsoleHost {
 public:
  // Takes over the terminal on standard input and output; returns nullptr
  // with `error` set when there is no usable terminal.
  static std::unique_ptr<TerminalHost> Open(std::string& error);

  // Takes over `device`; returns nullptr, having drawn nothing, with `error`
  // set to one line when it is not a terminal, its type is unknown here and
  // neither xterm-256color nor xterm is known either, or the type cannot
  // place the cursor or clear the screen. A type unknown here (not dumb)
  // is run as the first of those two that is known.
  static std::unique_ptr<TerminalHost> Open(const TerminalDevice& device, std::string& error);

  ~TerminalHost() override;

  void Present(const Screen& screen, int beeps) override;
  std::optional<KeyString> ReadKey(bool wait) override;

  // Restores the terminal's modes, cursor and colours, then prints the rows
  // `last` showed so that they stay readable, and, when the terminal's type
  // was replaced, one line on standard error that says so. Safe to call twice.
  void Close(const Screen& last);

 private:
  TerminalHost(const TerminalDevice& device, const std::string& fallback_note);

  void FollowWindowSize();
  void Suspend();
  void TakeKeysAtNotice();
  int InputTimeout(bool wait) const;
  bool EscapeDelayPassed() const;

  std::FILE* output_;
  int input_fd_;
  int output_fd_;
  std::string fallback_note_;
  TerminalFrames frames_;
  KeyDecoder decoder_;
  Screen shown_;
  bool own_modes_sent_ = false;
  bool closed_ = false;
  std::deque<KeyString> keys_;
  std::chrono::steady_clock::time_point last_input_{};
};

}  // namespace tamberlyx
