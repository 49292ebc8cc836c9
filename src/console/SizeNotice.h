#pragma once

#include <string>
#include <vector>

#include "console/KeyCodes.h"

namespace tamberlyx {

// The smallest window that shows the whole program: rows 1 to 24 are the
// text area and nothing is printed on row 25.
inline constexpr int kLeastColumns = 80;
inline constexpr int kLeastRows = 24;

// `text` wrapped at blanks to lines of at most `columns` characters; a word
// longer than a line is cut into pieces of its width.
std::vector<std::string> WrapAtBlanks(const std::string& text, int columns);

// True when a window of `width` x `height` is too small for the screens.
bool WindowTooSmall(int width, int height);

// The size notice for a window of `width` x `height`, wrapped at blanks to
// lines of at most `width` characters: in full where it fits in `height`
// lines, else in short, cut to `height` lines if even that does not fit.
std::vector<std::string> SizeNoticeLines(int width, int height);

// True for the keys that end the program while the size notice shows: Q
// (either case) and Esc. Every other key typed then is dropped.
bool EndsAtSizeNotice(const KeyString& key);

}  // namespace tamberlyx
