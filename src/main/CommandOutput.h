#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "console/LocaleGlyphs.h"
#include "text/ByteString.h"

namespace tamberlyx {

// `text` (UTF-8) as a JSON string, quotes included.
std::string JsonString(const std::string& text);

// Bytes of the game's code page 437 as a JSON string of their glyphs,
// quotes included: in UTF-8 where `charset` is UTF-8 or the locale's is,
// else in ASCII, each glyph outside it as a \u escape.
std::string JsonGlyphs(const ByteString& bytes, GlyphCharset charset);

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

// Has every message written by WriteMessage from now on go through `writer`
// where it takes the message's stream (a console that wraps the lines to its
// width); nullptr: each stream as it is.
void UseMessageWriter(ConsoleWriter writer);

// Writes `lines`, the program's own words (UTF-8, whole lines), to `err`:
// through the message writer where it takes that stream, else as they are.
void WriteMessage(std::FILE* err, const std::string& lines);

}  // namespace tamberlyx
