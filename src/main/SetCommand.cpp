#include "main/SetCommand.h"

#include "attributes/AttributeCodec.h"
#include "main/CommandOutput.h"
#include "main/Commands.h"

namespace tamberlyx {

int RunSet(const CommandRequest& request, CommandContext& context) {
  const int position = request.positions.front();
  const PositionReading reading = ReadPosition(context.files, position, request.key);
  if (reading.state != PositionReading::State::kReadable) {
    return PositionProblem(context, position, Unusable(reading));
  }
  AttributeValueList values = reading.values;
  for (const NewValue& change : request.values) values[change.index] = change.value;
  const std::string changes = ChangeLines(reading.values, values);
  if (changes.empty()) {
    std::fprintf(context.err, "tamberlyx: position %d: the values are already so; nothing to save\n", position);
    return 0;
  }
  // What is about to change reaches the user before anything is written, or nothing is.
  if (!WriteOutput(changes, context.out, context.err, context.console)) return 1;
  if (request.dry_run) return 0;
  EditorState state;
  state.FileImage = reading.image;
  state.KeySeed = reading.key;
  for (int i = 0; i < kAttributeCount; ++i) state.AttributeValues[i] = static_cast<std::int16_t>(values[i]);
  EncodeAttributes(state);
  return SaveAndKeep(context, position, reading.image, state.FileImage);
}

}  // namespace tamberlyx
