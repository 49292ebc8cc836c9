#include "console/WrappedLines.h"

#include <vector>

namespace tamberlyx {

namespace {

// The columns of `text`: one for each character, a UTF-8 continuation byte none.
std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

}  // namespace

std::string WrapLine(std::string_view line, std::size_t width) {
  std::size_t indent = 0;
  while (indent < line.size() && line[indent] == ' ') ++indent;
  if (width == 0 || Columns(line) <= width || indent * 2 >= width) return std::string(line) + "\n";
  // Words end at blanks; one that begins with a single quote (a quoted
  // name) ends at a blank outside its quotes, so that the name stays whole.
  std::vector<std::string_view> words;
  for (std::size_t at = indent; at < line.size();) {
    std::size_t end = at;
    const bool name = line[at] == '\'';
    for (bool quoted = false; end < line.size() && (quoted || line[end] != ' '); ++end) {
      if (name && line[end] == '\'') quoted = !quoted;
    }
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  const std::string lead(indent, ' ');
  std::string wrapped = lead;
  std::size_t used = indent;
  bool first = true;
  for (const std::string_view word : words) {
    const std::size_t columns = Columns(word);
    if (!first && used + 1 + columns > width) {
      wrapped += "\n" + lead;
      used = indent;
      first = true;
    }
    if (!first) {
      wrapped += ' ';
      ++used;
    }
    wrapped.append(word);
    used += columns;
    first = false;
  }
  return wrapped + "\n";
}

std::string WrapLines(std::string_view text, std::size_t width) {
  std::string wrapped;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1) {
    wrapped += WrapLine(text.substr(at, end - at), width);
  }
  wrapped.append(text.substr(at));
  return wrapped;
}

}  // namespace tamberlyx
