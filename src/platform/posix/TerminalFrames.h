#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/Screen.h"

namespace tamberlyx {

// Draws into curses what the host core asks for a frame of the 80x25
// model: cells of a row, every byte as its code page 437 glyph where the
// locale's character set has it (else an ASCII stand-in), never as a
// control character; the size notice; the cursor.
class TerminalFrames {
 public:
  // Prepares the glyph cells of the 256 bytes; curses must be running.
  TerminalFrames();
  ~TerminalFrames();

  // Draws the columns from `first` to `last` (0-based, `last` not included) of `row`.
  void DrawCells(int row, const std::array<std::uint8_t, Screen::kColumns>& cells, int first, int last);

  // Blanks the whole terminal.
  void Blank();

  // Shows `lines` from the top left of a blank terminal, the cursor hidden,
  // in one write.
  void DrawNotice(const std::vector<std::string>& lines);

  // Places the cursor as `screen` has it and sends the frame, with what
  // curses holds to send (bells, say), in one write.
  void Finish(const Screen& screen);

 private:
  struct Glyphs;

  std::unique_ptr<Glyphs> glyphs_;
};

// The rows `screen` shows as text for the user's own screen once the program
// has ended: trailing blanks and empty rows at the bottom left out, each
// glyph as LocaleGlyph (console/LocaleGlyphs.h) gives it, in the locale's encoding.
std::string ReplayText(const Screen& screen);

}  // namespace tamberlyx
