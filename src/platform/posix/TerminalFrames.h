#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "console/FrameDiff.h"
#include "console/Screen.h"

namespace tamberlyx {

// Draws frames of the 80x25 model into curses: of the rows that differ from
// the frame drawn last, the columns that do, every byte as its code page 437
// glyph where the locale's character set has it (else an ASCII stand-in),
// never as a control character. Rows 1 to 24 always, row 25 where the
// terminal has it; on a terminal smaller than 80x24, the size notice.
class TerminalFrames {
 public:
  // Prepares the glyph cells of the 256 bytes; curses must be running.
  TerminalFrames();
  ~TerminalFrames();

  // Shows `screen`: what changed since the last frame and the cursor, with
  // what curses holds to send (bells, say) in one write; every row when
  // nothing was drawn yet or Forget was called.
  void Draw(const Screen& screen);

  // Forgets what the terminal shows, so that the next Draw draws every row.
  void Forget() { diff_.Forget(); }

  // True while the size notice is shown in place of the screen.
  bool NoticeShown() const { return notice_shown_; }

 private:
  struct Glyphs;

  void DrawNotice();
  // Draws the columns from `first` to `last` (0-based, `last` not included) of `row`.
  void DrawCells(int row, const std::array<std::uint8_t, Screen::kColumns>& cells, int first, int last);

  std::unique_ptr<Glyphs> glyphs_;
  FrameDiff diff_;
  bool notice_shown_ = false;
};

// The rows `screen` shows as text for the user's own screen once the program
// has ended: trailing blanks and empty rows at the bottom left out, each
// glyph as LocaleGlyph (console/LocaleGlyphs.h) gives it, in the locale's encoding.
std::string ReplayText(const Screen& screen);

}  // namespace tamberlyx
