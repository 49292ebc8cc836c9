/*
 * Turns one save position into decoded attribute values, and decoded values into the text the
 * commands print. ReadPosition loads desc and player.dat, gets a key from KeyFor and passes image
 * and key to DecodedValues. Each of these helpers fills an EditorState of its own, so nothing
 * carries over from one call to the next. ReadPosition checks the image's size before calling
 * either; a caller that goes to them directly has to do the same.
 */
#include "main/PositionReading.h"

#include "attributes/AttributeCodec.h"
#include "attributes/AttributeTable.h"
#include "console/Console.h"
#include "state/ProgramTexts.h"
#include "storage/PositionMenu.h"
#include "storage/SavePaths.h"
#include "storage/WholeFile.h"

namespace tamberlyx {

namespace {

// A host for a console that only prints: it shows nothing and has no keys.
class PrintOnlyHost : public ConsoleHost {
 public:
  void Present(const Screen&, int) override {}
  std::optional<KeyString> ReadKey(bool) override { return std::nullopt; }
};

}  // namespace

AttributeValueList DecodedValues(const ByteString& image, int key) {
  EditorState state;
  state.FileImage = image;
  state.KeySeed = key;
  DecodeAttributes(state);
  AttributeValueList values{};
  for (int i = 0; i < kAttributeCount; ++i) values[i] = state.AttributeValues[i];
  return values;
}

int KeyFor(const ByteString& image, const KeyChoice& choice) {
  EditorState state;
  state.FileImage = image;
  // The cast keeps the key in 0 to 255: a byte 0xC8 gives 200, where a signed char would give -56.
  state.KeySeed = static_cast<std::uint8_t>(image[0]);
  if (choice.kind == KeyChoice::Kind::kGiven) state.KeySeed = choice.key;
  if (choice.kind == KeyChoice::Kind::kKnown) CalibrateKeySeed(state, choice.index, choice.value);
  return state.KeySeed;
}

PositionReading ReadPosition(FileSystem& files, int position, const KeyChoice& choice) {
  PositionReading reading;
  reading.position = position;
  // As the menu has it: a desc that is missing, empty or the marker itself means not in use.
  std::vector<ByteString> read = ReadWholeFilesIn(files, PositionPath("", position, ""), {"desc", "player.dat"});
  reading.description = std::move(read[0]);
  if (reading.description.empty() || reading.description == kNotInUse) return reading;
  reading.image = std::move(read[1]);
  // A short image keeps its description for the caller to show, while key and values stay 0.
  if (reading.image.size() < kMinimumImageSize) {
    reading.state = PositionReading::State::kUnreadable;
    return reading;
  }
  reading.state = PositionReading::State::kReadable;
  reading.key = KeyFor(reading.image, choice);
  reading.values = DecodedValues(reading.image, reading.key);
  return reading;
}

std::string UnusableText(const PositionReading& reading) {
  if (reading.state == PositionReading::State::kNotInUse) {
    return "Save Position " + std::to_string(reading.position) + " is not in use.";
  }
  return kNotReadableText;
}

std::string AttributeTableText(const AttributeValueList& values, GlyphCharset charset) {
  EditorState state;
  for (int i = 0; i < kAttributeCount; ++i) {
    state.AttributeNames[i] = ByteString(AttributeNameTable[i]);
    state.AttributeValues[i] = static_cast<std::int16_t>(values[i]);
  }
  Screen screen;
  PrintOnlyHost host;
  Console console(screen, host);
  ShowAttributeTable(state, console);
  std::string text;
  // The cursor rests below the last line printed, so its row is left out: after twelve lines it is
  // on row 13, and rows 1 to 12 are taken.
  for (int row = 1; row < console.CursorRow(); ++row) {
    std::string line = screen.Row(row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += GlyphText(line, charset) + "\n";
  }
  return text;
}

}  // namespace tamberlyx
