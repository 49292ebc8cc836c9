#pragma once

#include <array>
#include <string>

#include "attributes/AttributeCodec.h"
#include "console/LocaleGlyphs.h"
#include "main/CommandArguments.h"
#include "storage/FileSystem.h"
#include "text/ByteString.h"

namespace tamberlyx {

// What a command finds at one save position, read as the position menu reads it.
struct PositionReading {
  enum class State { kReadable, kNotInUse, kUnreadable } state = State::kNotInUse;
  int position = 1;
  ByteString description;  // the desc file, when in use
  ByteString image;        // player.dat, at least 54 bytes when kReadable
  int key = 0;             // the key the values are decoded with
  AttributeValueList values{};
};

// Reads position `position`'s desc and player.dat and decodes the values with the key `choice` makes.
PositionReading ReadPosition(FileSystem& files, int position, const KeyChoice& choice);

// The key `choice` makes for `image`: its byte 0, the key given, or the calibration's.
int KeyFor(const ByteString& image, const KeyChoice& choice);

// The menu's words for a position that cannot be edited, without a line end.
std::string UnusableText(const PositionReading& reading);

// The 23 values as the screens' two-column table: twelve lines, each ended,
// their glyphs in `charset`.
std::string AttributeTableText(const AttributeValueList& values, GlyphCharset charset);

}  // namespace tamberlyx
