#include "main/CommandOutput.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "console/Cp437.h"
#include "console/Utf8.h"

namespace tamberlyx {

namespace {

void AppendHex(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

// The length of the valid UTF-8 sequence of a printable character at `at`, or 0.
std::size_t PrintableSequence(const std::string& text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  const std::optional<Utf8Lead> lead = ReadUtf8Lead(byte);
  if (!lead) return 0;
  if (lead->continuations == 0) return byte >= 0x20 && byte != 0x7F ? 1 : 0;
  const std::size_t length = 1 + static_cast<std::size_t>(lead->continuations);
  if (at + length > text.size()) return 0;
  char32_t c = lead->bits;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  const bool overlong = c < kSmallest[length - 1];
  const bool control = c >= 0x80 && c < 0xA0;
  const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
  return overlong || control || surrogate || c > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = PrintableSequence(text, at);
    if (length == 0) {
      AppendHex(out, static_cast<unsigned char>(text[at]));
      ++at;
    } else {
      if (text[at] == '\\') out += '\\';
      out.append(text, at, length);
      at += length;
    }
  }
  return out + "'";
}

std::string Cp437Text(const ByteString& bytes) {
  std::string out;
  for (char byte : bytes) out += Cp437Utf8(static_cast<std::uint8_t>(byte));
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool WriteOutput(const std::string& text, std::FILE* out, std::FILE* err, ConsoleWriter console) {
  errno = 0;
  const std::optional<bool> shown = console != nullptr ? console(out, text) : std::nullopt;
  if (shown) {
    if (!*shown) std::fprintf(err, "tamberlyx: write error: the console refused the text\n");
    return *shown;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  const bool flushed = std::fflush(out) == 0;
  if (written && flushed && !std::ferror(out)) return true;
  std::fprintf(err, "tamberlyx: write error: %s\n", std::strerror(errno != 0 ? errno : EIO));
  return false;
}

}  // namespace tamberlyx
