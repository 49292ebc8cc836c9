#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/ConsoleHost.h"
#include "console/FrameDiff.h"
#include "console/Screen.h"

namespace tamberlyx {

// The window a host draws in, in character cells.
struct WindowSize {
  int columns = 0;
  int rows = 0;
  // True when what was drawn no longer stands where the window shows it
  // (the window moved over its buffer, or its height changed).
  bool drawn_lost = false;
};

// What every console host does alike, over the few calls that differ by
// system: a frame draws only the rows that changed since the last one (rows
// 1 to 24, and row 25 where the window has it; every row again after the
// size notice or ForgetDrawn); a window smaller than 80x24 shows the size
// notice instead, where Q and Esc end the session and every other key is
// dropped; keys are handed out in the order they came, each after the
// events from outside (a stop, a resize); Close gives the system back once,
// then shows the last screen's rows there.
class HostCore : public ConsoleHost {
 public:
  void Present(const Screen& screen, int beeps) final;
  std::optional<KeyString> ReadKey(bool wait) final;
  void Close(const Screen& last) final;

  // Runs `screens` to their end, then `end` with their exit status and 0,
  // or, when the session ends before them (ConsoleClosed), with its status
  // and stop signal; returns what `end` returns.
  virtual int RunSession(const std::function<int()>& screens, const std::function<int(int, int)>& end);

 protected:
  // The screen presented last.
  const Screen& Shown() const { return shown_; }

  // True while the size notice shows in place of the screen.
  bool NoticeShown() const { return notice_shown_; }

  // Draws the screen presented last as a frame: the rows that changed, or
  // the size notice when the window is too small.
  void DrawShown();

  // Forgets what the window shows, so that the next frame draws every row.
  void ForgetDrawn() { drawn_.Forget(); }

  // The keys read from the system and not yet handed out, oldest first.
  std::deque<KeyString>& WaitingKeys() { return keys_; }

 private:
  // The window's size now; {0, 0} when the system cannot tell, and nothing
  // is drawn. By default the whole 80x25 screen, always.
  virtual WindowSize Window() { return {Screen::kColumns, Screen::kRows}; }

  // Blanks the window (a host whose Window() is always 80x24 or more never
  // needs to).
  virtual void BlankWindow() {}

  // Blanks the window, hides the cursor and shows `lines` from its top left
  // (a host whose Window() is always 80x24 or more never needs to).
  virtual void DrawNotice(const std::vector<std::string>& /*lines*/) {}

  // Draws the columns `span` (0-based) of `row` (1 to 25) of `screen`.
  virtual void DrawCells(const Screen& screen, int row, ColumnSpan span) = 0;

  // Ends the frame of `screen`: places the cursor, shows or hides it, and
  // sends what the host held back.
  virtual void FinishFrame(const Screen& screen) = 0;

  // Sounds `beeps` bells (0 or more) after a frame Present drew.
  virtual void RingBells(int beeps) = 0;

  // Takes what reached the host outside its keys since the last look (a
  // window resized, a stop asked for: throws ConsoleClosed); called before
  // every key is handed out. By default there is nothing.
  virtual void TakeOutsideEvents() {}

  // Reads the keys the system has into WaitingKeys(), waiting for input
  // first when none is there and `wait`; false when none came and `wait`
  // is false. Throws ConsoleClosed when the input is gone.
  virtual bool ReadInput(bool wait) = 0;

  // Gives the system back the screen, modes and cursor the host took over.
  virtual void GiveBack() = 0;

  // Shows the rows `last` showed where the user sees them once the host has
  // given the system back, so that they stay readable.
  virtual void ShowAfterExit(const Screen& last) = 0;

  void DropKeysAtNotice();

  Screen shown_;
  FrameDiff drawn_;
  bool notice_shown_ = false;
  bool closed_ = false;
  std::deque<KeyString> keys_;
};

// The rows `last` showed (Screen::ShownLines), each byte as `glyph` gives
// it, each row followed by `line_end`: the text a host leaves on the user's
// screen after exit.
std::wstring LastRowsText(const Screen& last, wchar_t (*glyph)(std::uint8_t), std::wstring_view line_end);

}  // namespace tamberlyx
