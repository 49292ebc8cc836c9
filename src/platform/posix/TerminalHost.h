#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/HostCore.h"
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

// The console on a real terminal, through ncursesw: draws the host core's
// frames at the top left, reads keys as KeyStrings, suspends on Ctrl+Z, and
// gives the terminal back intact on every way out; after exit the last
// rows stay readable, and, when the terminal's type was replaced, one line
// on standard error says so.
class TerminalHost final : public HostCore {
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

  // Shows `title` as the window's title, where the entry names a way to.
  void ShowTitle(const std::string& title) override;

 private:
  TerminalHost(const TerminalDevice& device, const std::string& fallback_note);

  WindowSize Window() override;
  void BlankWindow() override;
  void DrawNotice(const std::vector<std::string>& notice) override;
  void DrawCells(const Screen& screen, int row, ColumnSpan span) override;
  void FinishFrame(const Screen& screen) override;
  void RingBells(int beeps) override;
  void TakeOutsideEvents() override;
  bool ReadInput(bool wait) override;
  void GiveBack() override;
  void ShowAfterExit(const Screen& last) override;

  void FollowWindowSize();
  void Suspend();
  int InputTimeout(bool wait) const;
  bool EscapeDelayPassed() const;

  std::FILE* output_;
  int input_fd_;
  int output_fd_;
  std::string fallback_note_;
  TerminalFrames frames_;
  KeyDecoder decoder_;
  bool own_modes_sent_ = false;
  std::chrono::steady_clock::time_point last_input_{};
};

}  // namespace tamberlyx
