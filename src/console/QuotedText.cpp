#include "console/QuotedText.h"

#include <cstddef>

#include "console/LocaleGlyphs.h"
#include "console/Utf8.h"

namespace tamberlyx {

namespace {

bool g_terminal_takes_utf8 = true;

// The length of the UTF-8 character at `at` that is not a control
// character, or 0 when the byte there must be escaped. A rejected run (see
// Utf8.h) is escaped byte by byte: its first byte here, and each byte after
// it, a continuation byte, begins no sequence of its own.
std::size_t ShownCharacterLength(std::string_view text, std::size_t at) {
  const Utf8Read read = ReadUtf8(text.substr(at));
  if (!read.valid) return 0;
  const char32_t c = read.character;
  const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);  // C0, DEL and C1
  // Outside a UTF-8 locale a byte of 0x80 or above could be a C1 control to the terminal.
  if (c >= 0x80) ReadyLocale();
  if (!g_terminal_takes_utf8 && c >= 0x80) return 0;
  return control ? 0 : read.length;
}

bool NeedsEscapes(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = ShownCharacterLength(text, at);
    if (length == 0) return true;
    at += length;
  }
  return false;
}

// The byte as the shell's $'...' form writes it: a letter escape where C has one, else octal.
void AppendEscape(std::string& out, unsigned char byte) {
  constexpr char kLetters[] = "abtnvfr";  // for bytes 7 to 13
  out += '\\';
  if (byte >= 7 && byte <= 13) {
    out += kLetters[byte - 7];
    return;
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// The shell's single-quoted form, with every byte that must be escaped as $'\ooo'.
std::string QuoteWithEscapes(std::string_view name) {
  std::string out = "'";
  bool quoted = true;  // inside '...'
  auto leave_quotes = [&] {
    if (quoted) out += '\'';
    quoted = false;
  };
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = ShownCharacterLength(name, at);
    if (length == 0 || name[at] == '\'') {
      leave_quotes();
      if (length == 0) {
        out += "$'";
        AppendEscape(out, static_cast<unsigned char>(name[at]));
        out += '\'';
      } else {
        out += "\\'";
      }
      ++at;
      continue;
    }
    if (!quoted) out += '\'';
    quoted = true;
    out.append(name, at, length);
    at += length;
  }
  if (quoted) out += '\'';
  return out;
}

}  // namespace

void SetTerminalTakesUtf8(bool takes) { g_terminal_takes_utf8 = takes; }

std::string InDoubleQuotes(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}

std::string QuoteName(std::string_view name) {
  // A name whose only special character is a single quote reads best in double quotes.
  constexpr std::string_view kSpecialInDoubleQuotes = "\"$`\\!";
  if (name.find('\'') != std::string_view::npos &&
      name.find_first_of(kSpecialInDoubleQuotes) == std::string_view::npos && !NeedsEscapes(name)) {
    return InDoubleQuotes(name);
  }
  return QuoteWithEscapes(name);
}

std::string ShowText(std::string_view text) { return NeedsEscapes(text) ? QuoteName(text) : std::string(text); }

}  // namespace tamberlyx
