/*
 * Implements the set command: ReadSet turns the given arguments into a SetRequest and RunSet
 * carries it out, with kSetCommand tying the two together. RunSet reads the position, changes a
 * copy of its values, prints the differences and only then saves. A dry run takes the same path up
 * to the save, so it meets the same reading and output failures.
 */
#include "main/SetCommand.h"

#include "attributes/AttributeCodec.h"
#include "main/CommandOutput.h"
#include "main/Commands.h"

namespace tamberlyx {

namespace {

constexpr OptionEntry kDryRunOption{"--dry-run", nullptr, nullptr, ""};

constexpr const char* kHelp[] = {"NAME: a letter A..W, a name (Strength ... Swimming),",
                                 "skills (Attack to Swimming) or all; VALUE: 0 to 255"};
constexpr OperandEntry kOperands[] = {{"POSITION", OperandKind::kPosition, false, false},
                                      {"NAME=VALUE", OperandKind::kPair, false, true}};
constexpr const OptionEntry* kOptions[] = {&kDryRunOption, &kKnownOption, &kKeyOption};

std::optional<CommandRequest> ReadSet(const GivenArguments& given, std::string& error) {
  SetRequest request;
  if (!ReadKeyChoice(given, request.key, error)) return std::nullopt;
  request.dry_run = given.Has(kDryRunOption);
  Operands operands;
  if (!ReadOperands(kSetCommand, given.operands, operands, error)) return std::nullopt;
  if (!GatherValues(operands.pairs, request.values, error)) return std::nullopt;
  // front() relies on ReadOperands refusing a command line without a position, which kOperands
  // does not mark as optional.
  request.position = operands.positions.front();
  return CommandRequest(kSetCommand, std::move(request));
}

}  // namespace

const CommandEntry kSetCommand = {
    "set",    "POSITION NAME=VALUE... [--dry-run]",
    kHelp,    kOperands,
    kOptions, "set needs a position (1 to 4) and at least one NAME=VALUE.",
    ReadSet,  RunRequest<SetRequest, RunSet>,
};

int RunSet(const SetRequest& request, CommandContext& context) {
  const int position = request.position;
  const PositionReading reading = ReadPosition(context.files, position, request.key);
  if (reading.state != PositionReading::State::kReadable) {
    return PositionProblem(context, position, UnusableText(reading));
  }
  AttributeValueList values = reading.values;
  // Attributes that were not named keep the values just read, since the whole list is encoded
  // again.
  for (const NewValue& change : request.values) values[change.index] = change.value;
  const std::string changes = ChangeLines(reading.values, values);
  if (changes.empty()) {
    WriteMessage(context.err, "tamberlyx: position " + std::to_string(position) +
                                  ": the values are already so; nothing to save.\n");
    return 0;
  }
  // What is about to change reaches the user before anything is written, or nothing is.
  if (!WriteOutput(changes, context.out, context.err, context.console)) return 1;
  if (request.dry_run) return 0;
  // Image and key come from the same reading, so the values are encoded with the key that decoded
  // them.
  return SaveAndKeep(context, position, reading.image, EncodeValues(reading.image, reading.key, values));
}

}  // namespace tamberlyx
