#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/HostCore.h"
#include "console/Screen.h"
#include "platform/windows/WindowsKeys.h"

namespace tamberlyx {

// The console on Windows: draws the host core's frames at the top left of
// the window on a screen buffer of the program's own, reads keys from the
// console's input events as KeyStrings, and gives the user's screen buffer,
// input mode and cursor back on every way out, the last rows printed there.
class WindowsConsoleHost final : public HostCore {
 public:
  // Takes over the console of standard input and output; returns nullptr with
  // `error` set when either is not a console.
  static std::unique_ptr<WindowsConsoleHost> Open(std::string& error);

  ~WindowsConsoleHost() override;

  // Sets the console's title to `title`; the user's comes back on the way out.
  void ShowTitle(const std::string& title) override;

 private:
  WindowsConsoleHost() = default;

  WindowSize Window() override;
  void BlankWindow() override;
  void DrawNotice(const std::vector<std::string>& lines) override;
  void DrawCells(const Screen& screen, int row, ColumnSpan span) override;
  void FinishFrame(const Screen& screen) override;
  void RingBells(int beeps) override;
  void TakeOutsideEvents() override;
  bool ReadInput(bool wait) override;
  void GiveBack() override;
  void ShowAfterExit(const Screen& last) override;

  bool TakeEvents();

  void* input_ = nullptr;
  void* user_buffer_ = nullptr;
  void* own_buffer_ = nullptr;
  unsigned long user_input_mode_ = 0;
  unsigned short attributes_ = 0;
  int left_ = 0;
  int top_ = 0;
  int rows_shown_ = Screen::kRows;
  WindowsKeyReader keys_;
  std::wstring user_title_;
  bool title_shown_ = false;
};

}  // namespace tamberlyx
