#pragma once

#include <deque>
#include <string>

#include "console/ConsoleHost.h"
#include "console/KeyCodes.h"
#include "console/Screen.h"
#include "text/ByteString.h"

namespace tamberlyx {

// The operations every screen prints and reads keys with. Output is kept in
// the Screen and reaches the host as one frame when the program waits for a key.
class Console {
 public:
  Console(Screen& screen, ConsoleHost& host) : screen_(screen), host_(host) {}

  // Prints `text`; the cursor stays right after it.
  void PrintText(const ByteString& text) { screen_.PrintItem(text); }

  // Prints `text`, then ends the line.
  void PrintLine(const ByteString& text);

  // Prints `value` as sign position, digits and one blank (7 -> " 7 ").
  void PrintNumber(int value, bool end_line);

  // Prints blanks until the next character stands in `column` (1 to 80).
  void PadToColumn(int column) { screen_.PadToColumn(column); }

  // Blanks the whole screen; the cursor goes to row 1, column 1.
  void ClearScreen() { screen_.Clear(); }

  // Sounds the bell once, with the next frame.
  void Beep() { screen_.Beep(); }

  // Returns the oldest unread key, or none (KeyCode::None) when none is waiting.
  KeyCode PollKey();

  // Shows the frame, then blocks until a key is waiting, without reading it;
  // `asked` says which keys the prompt takes.
  void AwaitKey(AskedKeys asked = AskedKeys::kAnyKey);

  // Shows the frame, waits for one key press and returns it; `asked` says
  // which keys the prompt takes.
  KeyCode WaitKey(AskedKeys asked = AskedKeys::kAnyKey);

  // Tells the host whether an edit is held that no save has written yet.
  void HoldUnsavedEdit(bool held) { host_.HoldUnsavedEdit(held); }

  int CursorRow() const { return screen_.CursorRow(); }
  int CursorColumn() const { return screen_.CursorColumn(); }

  // Moves the cursor and shows or hides it.
  void MoveCursor(int row, int column, bool visible) { screen_.MoveCursor(row, column, visible); }

  void HideCursor() { screen_.HideCursor(); }

  // Shows `title` (a text from outside, escaped as messages escape it) as the
  // title of the window, where the host has one; at once, not with the next frame.
  void ShowTitle(const std::string& title);

 private:
  void PresentFrame();

  Screen& screen_;
  ConsoleHost& host_;
  std::deque<KeyString> waiting_;
};

// Formats `value` as the program prints numbers: " 7 ", "-1 ".
ByteString FormatNumber(int value);

}  // namespace tamberlyx
