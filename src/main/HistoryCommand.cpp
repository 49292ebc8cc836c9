/*
 * Reads the history command's arguments and prints, for each position, its kept copies compared
 * with the file in use now. ReadHistory makes the request, the table entry leads it to RunHistory,
 * and Differences supplies the end of each copy's line. The report is gathered in one string and
 * written at the end, so a problem with one position or copy does not stop the rest.
 */
#include "main/HistoryCommand.h"

#include "attributes/AttributeCodec.h"
#include "main/CommandOutput.h"
#include "main/Commands.h"
#include "storage/PositionMenu.h"
#include "storage/SaveHistory.h"
#include "storage/WholeFile.h"

namespace tamberlyx {

namespace {

constexpr const char* kHelp[] = {"the kept copies, newest first, and how they differ"};
constexpr OperandEntry kOperands[] = {{"POSITION", OperandKind::kPosition, true, true}};
constexpr const OptionEntry* kOptions[] = {&kKnownOption, &kKeyOption};

std::optional<CommandRequest> ReadHistory(const GivenArguments& given, std::string& error) {
  HistoryRequest request;
  if (!ReadKeyChoice(given, request.key, error)) return std::nullopt;
  Operands operands;
  if (!ReadOperands(kHistoryCommand, given.operands, operands, error)) return std::nullopt;
  request.positions = operands.positions;
  return CommandRequest(kHistoryCommand, std::move(request));
}

// How a kept copy differs from the current PLAYER.DAT: each decoded with its
// own key byte, moved as the key chosen moves the current file's.
std::string Differences(const ByteString& kept, const PositionReading& current) {
  // Guards the reads of byte 0 and the decoding below; with either file unusable, the line just
  // shows the copy's time and size.
  if (current.state != PositionReading::State::kReadable || kept.size() < kMinimumImageSize) return "";
  if (kept == current.image) return "  the same as now";
  // A file's own key is its byte 0, and `shift` is how far the chosen key lies from it. If the
  // current file starts with 0x50 and the key is 0x53, the shift is 3, and a copy starting with
  // 0xFE is decoded with 0x101 & 0xFF = 0x01. The mask also wraps a negative sum back into 0 to
  // 255.
  const int shift = current.key - static_cast<std::uint8_t>(current.image[0]);
  const int key = (static_cast<std::uint8_t>(kept[0]) + shift) & 0xFF;
  const AttributeValueList values = DecodeValues(kept, key);
  std::string text;
  for (int i = 0; i < kAttributeCount; ++i) {
    if (values[i] == current.values[i]) continue;
    text += text.empty() ? "  " : ", ";
    text += std::string(AttributeNameTable[i]) + " " + std::to_string(values[i]) + " (now " +
            std::to_string(current.values[i]) + ")";
  }
  // Reached without text when the files differ in some byte but in none of the decoded values,
  // hence other words than for identical files.
  return text.empty() ? "  the same values as now" : text;
}

}  // namespace

const CommandEntry kHistoryCommand = {
    "history", "[POSITION...]", kHelp, kOperands, kOptions, "", ReadHistory, RunRequest<HistoryRequest, RunHistory>,
};

int RunHistory(const HistoryRequest& request, CommandContext& context) {
  // Checked first, so that a missing folder is not mistaken for positions without kept copies.
  if (HistoryFolder(context.storage).empty()) {
    WriteMessage(context.err, "tamberlyx: there is no history: the environment names no folder for it.\n");
    return 1;
  }
  if (const std::string remark = context.storage.state.Remark(); !remark.empty()) {
    WriteMessage(context.err, remark + "\n");
  }
  std::vector<int> positions = request.positions;
  if (positions.empty()) positions = AllPositions();
  std::string text;
  for (int position : positions) {
    const PositionReading current = ReadPosition(context.files, position, request.key);
    if (!text.empty()) text += "\n";
    text += "Position " + std::to_string(position);
    // A position whose player.dat is unreadable still shows its description; only one not in use
    // has none to show.
    if (current.state != PositionReading::State::kNotInUse)
      text += ": " + GlyphText(current.description, context.glyphs);
    text += "\n";
    const std::vector<KeptCopy> copies = KeptCopies(context.storage, position);
    if (copies.empty()) text += "  no kept copies\n";
    for (const KeptCopy& copy : copies) {
      const FileContents kept = ReadKeptCopy(context.files, copy);
      // An unreadable copy keeps its line in the list and does not change the exit status.
      if (kept.outcome != ReadOutcome::kRead) {
        text += "  " + copy.when + "  cannot be read\n";
        continue;
      }
      text += "  " + copy.when + "  " + std::to_string(kept.bytes.size()) + " bytes" +
              Differences(kept.bytes, current) + "\n";
    }
  }
  return WriteOutput(text, context.out, context.err, context.console) ? 0 : 1;
}

}  // namespace tamberlyx
