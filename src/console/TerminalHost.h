#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "console/ConsoleHost.h"
#include "console/Screen.h"

namespace tamberlyx {

// The console on a real terminal, through ncursesw: draws the 80x25 model at
// the top left, reads keys as KeyStrings, and gives the terminal back intact
// on every way out.
class TerminalHost : public ConsoleHost {
 public:
  // Takes over the terminal on standard input and output; returns nullptr
  // with `error` set when there is no usable terminal.
  static std::unique_ptr<TerminalHost> Open(std::string& error);

  ~TerminalHost() override;

  void Present(const Screen& screen, int beeps) override;
  std::optional<KeyString> ReadKey(bool wait) override;

  // Restores the terminal's modes, cursor and colours, then prints the rows
  // `last` showed so that they stay readable. Safe to call twice.
  void Close(const Screen& last);

 private:
  TerminalHost() = default;

  bool LargeEnough() const;
  void Draw();
  void DrawNotice();
  std::optional<KeyString> Translate(int result, unsigned code);
  bool DropControlSequence();
  void WaitForInput();

  Screen shown_;
  bool utf8_ = false;
  bool closed_ = false;
  bool notice_shown_ = false;
  int fruitless_reads_ = 0;
  std::deque<KeyString> held_;
};

}  // namespace tamberlyx
