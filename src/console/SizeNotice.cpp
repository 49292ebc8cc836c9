/*
 * Decides whether a window can hold the screens, builds the text shown instead, and tells which
 * keys end the program meanwhile. The text is built by one wrapping routine, run first on the full
 * wording and again on the short one if the result has too many lines.
 */
#include "console/SizeNotice.h"

#include <algorithm>
#include <cstddef>

#include "text/ProgramTexts.h"

namespace tamberlyx {

bool WindowTooSmall(int width, int height) { return width < kLeastColumns || height < kLeastRows; }

// Words gather in `line`, which is pushed when the next one does not fit. With 4 columns, "abcdefg
// hi" gives "abcd", "efg" and "hi".
std::vector<std::string> WrapAtBlanks(const std::string& text, int columns) {
  std::vector<std::string> lines;
  std::string line;
  // Split by hand: a string stream would bring the whole of iostreams into the Windows program.
  for (std::size_t start = text.find_first_not_of(' '); start != std::string::npos;
       start = text.find_first_not_of(' ', start)) {
    // The last word has no blank after it, so find returns npos and min takes the end of the text.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    std::string word = text.substr(start, end - start);
    start = end;
    // A word longer than the window is cut into pieces of its width.
    while (static_cast<int>(word.size()) > columns) {
      if (!line.empty()) lines.push_back(line);
      line.clear();
      lines.push_back(word.substr(0, static_cast<std::size_t>(columns)));
      word.erase(0, static_cast<std::size_t>(columns));
    }
    if (line.empty()) {
      line = word;
    } else if (static_cast<int>(line.size() + 1 + word.size()) <= columns) {
      line += " " + word;
    } else {
      lines.push_back(line);
      line = word;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> SizeNoticeLines(int width, int height) {
  // A width of 0 must stop here: the cutting loop of WrapAtBlanks would erase nothing and never
  // end.
  if (width < 1 || height < 1) return {};
  const std::string size = std::to_string(width);
  std::vector<std::string> lines =
      WrapAtBlanks(std::string(kSizeNoticeNeeded) + " " + kSizeNoticeNow + " " + size + " columns and " +
                       std::to_string(height) + " rows. " + kSizeNoticeLeave,
                   width);
  if (static_cast<int>(lines.size()) <= height) return lines;
  lines = WrapAtBlanks(std::string(kShortSizeNoticeNeeded) + " " + kShortSizeNoticeNow + " " + size + "x" +
                           std::to_string(height) + ". " + kShortSizeNoticeLeave,
                       width);
  if (static_cast<int>(lines.size()) > height) lines.resize(static_cast<std::size_t>(height));
  return lines;
}

bool EndsAtSizeNotice(const KeyString& key) { return key == "q" || key == "Q" || key == OneByte(kEscape); }

}  // namespace tamberlyx
