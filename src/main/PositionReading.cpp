/*
 * Loads a position for the commands and turns the result into values or into words for the user.
 * ReadPosition sets the state step by step and returns at the first obstacle, so image, key and
 * values count only when it is kReadable.
 */
#include "main/PositionReading.h"

#include <cstdint>

#include "attributes/AttributeCodec.h"
#include "attributes/AttributeTable.h"
#include "storage/PositionMenu.h"
#include "storage/SavePaths.h"
#include "storage/WholeFile.h"
#include "text/ProgramTexts.h"

namespace tamberlyx {

int KeyFor(const ByteString& image, const KeyChoice& choice) {
  if (choice.kind == KeyChoice::Kind::kGiven) return choice.key;
  if (choice.kind == KeyChoice::Kind::kKnown) return CalibratedKey(image, choice.index, choice.value);
  // Reads byte 0 without a check, so the image must not be empty; ReadPosition tests the size
  // before it calls this.
  return static_cast<std::uint8_t>(image[0]);
}

PositionReading ReadPosition(FileSystem& files, int position, const KeyChoice& choice) {
  PositionReading reading;
  reading.position = position;
  // As the menu has it: a desc that is missing, empty or the marker itself means not in use.
  std::vector<ByteString> read = ReadWholeFilesIn(files, PositionPath("", position, ""), {"desc", "player.dat"});
  // The results are used in the order of the names asked for: desc first, then player.dat.
  reading.description = std::move(read[0]);
  // The state is still its initial kNotInUse here, and the image stays empty even if a player.dat
  // exists.
  if (reading.description.empty() || reading.description == kNotInUse) return reading;
  reading.image = std::move(read[1]);
  if (reading.image.size() < kMinimumImageSize) {
    reading.state = PositionReading::State::kUnreadable;
    return reading;
  }
  reading.state = PositionReading::State::kReadable;
  reading.key = KeyFor(reading.image, choice);
  reading.values = DecodeValues(reading.image, reading.key);
  return reading;
}

std::string UnusableText(const PositionReading& reading) {
  if (reading.state == PositionReading::State::kNotInUse) {
    return "Save Position " + std::to_string(reading.position) + " is not in use.";
  }
  return kNotReadableText;
}

std::string AttributeTableText(const AttributeValueList& values, GlyphCharset charset) {
  std::string text;
  for (const std::string& line : AttributeTableLines(values)) text += GlyphText(line, charset) + "\n";
  return text;
}

}  // namespace tamberlyx
