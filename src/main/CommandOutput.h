#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "console/ByteString.h"

namespace tamberlyx {

// Bytes of the game's code page 437 in UTF-8, each byte as the glyph the
// screens show for it, so no byte can act on a terminal.
std::string Cp437Text(const ByteString& bytes);

// `text` (UTF-8) as a JSON string, quotes included.
std::string JsonString(const std::string& text);

// `text` as one field of a CSV record (RFC 4180): quoted when it holds a
// comma, a quote or a line end, quotes doubled.
std::string CsvField(const std::string& text);

// Writes UTF-8 `text` to `stream` as characters when it is a console where
// bytes would not show so; nullopt when it is no such console, else whether
// it was written whole.
using ConsoleWriter = std::optional<bool> (*)(std::FILE* stream, const std::string& text);

// Writes `text` to `out` (through `console` where it takes it) and flushes
// it; false, after saying why on `err`, when it could not be written whole.
bool WriteOutput(const std::string& text, std::FILE* out, std::FILE* err, ConsoleWriter console = nullptr);

}  // namespace tamberlyx
