#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "console/ConsoleHost.h"
#include "console/FrameDiff.h"
#include "console/Screen.h"
#include "platform/windows/WindowsKeys.h"

namespace tamberlyx {

// The console on Windows: draws the 80x25 model at the top left of a screen
// buffer of the program's own (rows 1 to 24, and row 25 where there is
// room; below 80x24 the size notice, which Q or Esc leaves), reads keys from the console's input events as
// KeyStrings, and gives the user's screen buffer, modes and cursor back on
// every way out.
class WindowsConsoleHost : public ConsoleHost {
 public:
  // Takes over the console of standard input and output; returns nullptr with
  // `error` set when either is not a console.
  static std::unique_ptr<WindowsConsoleHost> Open(std::string& error);

  ~WindowsConsoleHost() override;

  // True once a host has taken over the console in this process.
  static bool EverOpened();

  void Present(const Screen& screen, int beeps) override;
  std::optional<KeyString> ReadKey(bool wait) override;

  // Puts the user's screen buffer and input mode back, then prints the rows
  // `last` showed so that they stay readable. Safe to call twice.
  void Close(const Screen& last);

 private:
  WindowsConsoleHost() = default;

  void Draw();
  void DrawNotice();
  void DrawRow(int row);
  void PlaceCursor();
  bool TakeEvents();
  void TakeKeysAtNotice();
  void WaitForInput();

  void* input_ = nullptr;
  void* user_buffer_ = nullptr;
  void* own_buffer_ = nullptr;
  unsigned long user_input_mode_ = 0;
  unsigned short attributes_ = 0;
  int left_ = 0;
  int top_ = 0;
  int rows_shown_ = Screen::kRows;
  Screen shown_;
  FrameDiff drawn_;
  bool notice_shown_ = false;
  bool closed_ = false;
  std::deque<KeyString> held_;
  WindowsKeyReader keys_;
};

}  // namespace tamberlyx
