#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tamberlyx {

// `line` (without its end) wrapped at blanks to `width` columns, one
// character a column: each piece that does not fit goes to a line of its
// own, indented as `line` is; a word (a name in single quotes, blanks and
// all, is one) wider than the width stands alone on its line, whole. Lines end with "\n". A width of 0 leaves
// the line as it is.
std::string WrapLine(std::string_view line, std::size_t width);

// `text` with each of its whole lines wrapped as WrapLine does; what follows
// its last line end stays as it is.
std::string WrapLines(std::string_view text, std::size_t width);

}  // namespace tamberlyx
