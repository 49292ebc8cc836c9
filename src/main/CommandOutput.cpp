#include "main/CommandOutput.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "console/Cp437.h"
#include "console/QuotedText.h"

namespace tamberlyx {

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
  std::fprintf(err, "tamberlyx: write error: %s\n", ShowText(std::strerror(errno != 0 ? errno : EIO)).c_str());
  return false;
}

}  // namespace tamberlyx
