/*
 * Builds JSON strings and CSV fields, and writes output and messages. The formatters only return
 * strings; WriteOutput sends finished text to a console writer or the stream, and reports failure
 * through WriteMessage. That uses the one process-wide writer UseMessageWriter sets; until it is
 * set, messages go straight to their stream.
 */
#include "main/CommandOutput.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "console/Cp437.h"
#include "console/LocaleGlyphs.h"
#include "console/NumberText.h"
#include "console/QuotedText.h"

namespace tamberlyx {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare below 0x20 where char is signed;
    // they pass through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u" + PaddedHex(byte, 4);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonGlyphs(const ByteString& bytes, GlyphCharset charset) {
  if (charset == GlyphCharset::kUtf8 || PlainAscii(bytes) || LocaleIsUtf8()) {
    return JsonString(GlyphText(bytes, GlyphCharset::kUtf8));
  }
  std::string out = "\"";
  for (char byte : bytes) {
    // Every glyph is printable and in the Basic Multilingual Plane: one \u escape each.
    const char32_t glyph = Cp437Glyph(static_cast<std::uint8_t>(byte));
    if (glyph == '"' || glyph == '\\') out += '\\';
    if (glyph < 0x80) {
      out += static_cast<char>(glyph);
      continue;
    }
    // JSON wants exactly four hex digits: byte 0x82 is é, U+00E9, so its code is padded with two
    // zeros.
    out += "\\u" + PaddedHex(glyph, 4);
  }
  return out + "\"";
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    // Doubled inside the quotes: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

namespace {

// The platform's writer of messages; the process has one, chosen as it starts.
ConsoleWriter g_message_writer = nullptr;

}  // namespace

bool WriteOutput(const std::string& text, std::FILE* out, std::FILE* err, ConsoleWriter console) {
  // Cleared so that an earlier error is not reported as this one; if it stays 0, the message falls
  // back to EIO.
  errno = 0;
  const std::optional<bool> shown = console != nullptr ? console(out, text) : std::nullopt;
  if (shown) {
    if (!*shown) WriteMessage(err, "tamberlyx: write error: the console refused the text.\n");
    return *shown;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // Buffered bytes may fail only here, as on a full disk, so a complete fwrite is not enough.
  const bool flushed = std::fflush(out) == 0;
  if (written && flushed && !std::ferror(out)) return true;
  WriteMessage(err, "tamberlyx: write error: " + ShowText(std::strerror(errno != 0 ? errno : EIO)) + ".\n");
  return false;
}

void UseMessageWriter(ConsoleWriter writer) { g_message_writer = writer; }

void WriteMessage(std::FILE* err, const std::string& lines) {
  // Words a console refused are not tried again through the stream behind it.
  if (g_message_writer != nullptr && g_message_writer(err, lines).has_value()) return;
  std::fputs(lines.c_str(), err);
}

}  // namespace tamberlyx
