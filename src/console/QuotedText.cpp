#include "console/QuotedText.h"

#include <cstddef>
#include <optional>

#include "console/Utf8.h"

namespace tamberlyx {

namespace {

// The length of the valid UTF-8 character at `at` that is not a control
// character, or 0 when the byte there must be escaped.
std::size_t ShownCharacterLength(std::string_view text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const std::optional<Utf8Lead> start = ReadUtf8Lead(lead);
  if (!start) return 0;
  if (start->continuations == 0) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  const std::size_t length = 1 + static_cast<std::size_t>(start->continuations);
  if (at + length > text.size()) return 0;
  char32_t c = start->bits;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  const bool overlong = c < kShortest[length - 1];
  const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
  const bool c1_control = c >= 0x80 && c <= 0x9F;
  if (overlong || surrogate || c > 0x10FFFF || c1_control) return 0;
  return length;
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

std::string ShowText(std::string_view text) {
  return NeedsEscapes(text) ? QuoteName(text) : std::string(text);
}

}  // namespace tamberlyx
