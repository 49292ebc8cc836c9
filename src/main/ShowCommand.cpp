/*
 * Prints positions and their attributes as a table, JSON or CSV. ReadShow checks the options and
 * fills a ShowRequest; RunShow reads each position in turn and has TableText, JsonText or CsvText
 * add its part to one string. That text goes out in a single write at the end, while problems with
 * positions asked for by number are reported along the way and set the exit status.
 */
#include "main/ShowCommand.h"

#include "attributes/AttributeCodec.h"
#include "main/CommandOutput.h"
#include "main/Commands.h"

namespace tamberlyx {

namespace {

constexpr OptionEntry kJsonOption{"--json", nullptr, nullptr, ""};
constexpr OptionEntry kCsvOption{"--csv", nullptr, nullptr, ""};

constexpr const char* kHelp[] = {"the description and the 23 values"};
constexpr OperandEntry kOperands[] = {{"POSITION", OperandKind::kPosition, true, true}};
constexpr const OptionEntry* kOptions[] = {&kJsonOption, &kCsvOption, &kKnownOption, &kKeyOption};

std::optional<CommandRequest> ReadShow(const GivenArguments& given, std::string& error) {
  ShowRequest request;
  if (!ReadKeyChoice(given, request.key, error)) return std::nullopt;
  if (given.Has(kJsonOption) && given.Has(kCsvOption)) {
    error = "--json and --csv cannot be used together.";
    return std::nullopt;
  }
  request.format = given.Has(kJsonOption)  ? OutputFormat::kJson
                   : given.Has(kCsvOption) ? OutputFormat::kCsv
                                           : OutputFormat::kTable;
  Operands operands;
  if (!ReadOperands(kShowCommand, given.operands, operands, error)) return std::nullopt;
  request.positions = operands.positions;
  return CommandRequest(kShowCommand, std::move(request));
}

std::vector<int> PositionsOf(const ShowRequest& request) {
  if (!request.positions.empty()) return request.positions;
  return AllPositions();
}

// The text grows with what is known: a position not in use has its number and the reason, an
// unreadable one has its description as well, and a readable one has its key and the table.
std::string TableText(const PositionReading& reading, GlyphCharset glyphs) {
  std::string text = "Position " + std::to_string(reading.position);
  if (reading.state == PositionReading::State::kNotInUse) return text + "\n" + UnusableText(reading) + "\n";
  text += ": " + GlyphText(reading.description, glyphs) + "\n";
  if (reading.state == PositionReading::State::kUnreadable) return text + UnusableText(reading) + "\n";
  return text + "Key: " + std::to_string(reading.key) + "\n" + AttributeTableText(reading.values, glyphs);
}

// Each object has the same members whatever the state. An unreadable position that is in use, for
// example, gives its description, a null key and an empty `attributes` array.
std::string JsonText(const PositionReading& reading, GlyphCharset glyphs) {
  const bool in_use = reading.state != PositionReading::State::kNotInUse;
  const bool readable = reading.state == PositionReading::State::kReadable;
  std::string text = "  {\n    \"position\": " + std::to_string(reading.position) + ",\n";
  text += std::string("    \"in_use\": ") + (in_use ? "true" : "false") + ",\n";
  text += std::string("    \"readable\": ") + (readable ? "true" : "false") + ",\n";
  text += "    \"description\": " + (in_use ? JsonGlyphs(reading.description, glyphs) : "null") + ",\n";
  text += "    \"key\": " + (readable ? std::to_string(reading.key) : "null") + ",\n";
  text += "    \"attributes\": [";
  // `readable` is part of the condition, so the values of other positions are not touched. The
  // letter follows the index: 0 gives A and 22 gives W.
  for (int i = 0; readable && i < kAttributeCount; ++i) {
    text += std::string(i == 0 ? "\n" : ",\n") + "      {\"letter\": \"" + static_cast<char>('A' + i) +
            "\", \"name\": \"" + std::string(AttributeNameTable[i]) +
            "\", \"value\": " + std::to_string(reading.values[i]) + "}";
  }
  return text + (readable ? "\n    ]\n  }" : "]\n  }");
}

// Gives no rows for a position that is not readable. The header line comes from RunShow, so it
// stands once above all positions.
std::string CsvText(const PositionReading& reading) {
  std::string text;
  for (int i = 0; reading.state == PositionReading::State::kReadable && i < kAttributeCount; ++i) {
    text += std::to_string(reading.position) + "," + static_cast<char>('A' + i) + "," +
            CsvField(std::string(AttributeNameTable[i])) + "," + std::to_string(reading.values[i]) + "\r\n";
  }
  return text;
}

}  // namespace

const CommandEntry kShowCommand = {
    "show",   "[POSITION...] [--json | --csv]", kHelp, kOperands, kOptions, "",
    ReadShow, RunRequest<ShowRequest, RunShow>,
};

int RunShow(const ShowRequest& request, CommandContext& context) {
  const bool named = !request.positions.empty();
  std::string text = request.format == OutputFormat::kJson  ? "[\n"
                     : request.format == OutputFormat::kCsv ? "position,letter,name,value\r\n"
                                                            : "";
  int status = 0;
  // Stays true until a position has reached the output, so that separators stand between entries
  // and not before the first.
  bool first = true;
  for (int position : PositionsOf(request)) {
    const PositionReading reading = ReadPosition(context.files, position, request.key);
    // Positions asked for by number must be usable; in a listing of all four, an unusable one is part of it.
    if (named && reading.state != PositionReading::State::kReadable) {
      // A usable position later in the list does not reset the status.
      status = PositionProblem(context, position, UnusableText(reading));
      // A table leaves the reported position out; JSON still gets its object, with `readable`
      // false, so each position asked for has an entry.
      if (request.format == OutputFormat::kTable) continue;
    }
    switch (request.format) {
      case OutputFormat::kTable:
        if (!first) text += "\n";
        text += TableText(reading, context.glyphs);
        break;
      case OutputFormat::kJson:
        if (!first) text += ",\n";
        text += JsonText(reading, context.glyphs);
        break;
      case OutputFormat::kCsv: text += CsvText(reading); break;
    }
    first = false;
  }
  // JsonText ends without a line break so that a comma can follow; the last entry's line is ended
  // here.
  if (request.format == OutputFormat::kJson) text += first ? "]\n" : "\n]\n";
  // A failed write gives 1 whatever the positions gave.
  return WriteOutput(text, context.out, context.err, context.console) ? status : 1;
}

}  // namespace tamberlyx
