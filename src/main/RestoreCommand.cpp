/*
 * Puts an earlier copy of a position's character file back as the current one. RunRestore has
 * ReadEarlierFile fetch PLAYER.OLD or a kept copy, compares its size with the current PLAYER.DAT,
 * prints the values that will change and hands both images to SaveAndKeep. The checks and the
 * printing come first, so that a refusal or a failed print leaves the save untouched. An empty
 * `when` in the request is what selects PLAYER.OLD.
 */
#include "main/RestoreCommand.h"

#include <cerrno>
#include <optional>

#include "console/QuotedText.h"
#include "main/CommandOutput.h"
#include "main/Commands.h"
#include "storage/NameLookup.h"
#include "storage/PositionMenu.h"
#include "storage/SaveHistory.h"
#include "storage/SavePaths.h"
#include "storage/WholeFile.h"

namespace tamberlyx {

namespace {

constexpr const char* kHelp[] = {"PLAYER.OLD, or the copy kept at WHEN, becomes",
                                 "PLAYER.DAT; the replaced one becomes PLAYER.OLD"};
constexpr OperandEntry kOperands[] = {{"POSITION", OperandKind::kPosition, false, false},
                                      {"WHEN", OperandKind::kWhen, true, false}};

std::optional<CommandRequest> ReadRestore(const GivenArguments& given, std::string& error) {
  RestoreRequest request;
  Operands operands;
  // kRestoreCommand is defined further down and names this function in turn; the header's extern
  // declaration makes the circle possible.
  if (!ReadOperands(kRestoreCommand, given.operands, operands, error)) return std::nullopt;
  request.position = operands.positions.front();
  request.when = operands.when;
  return request;
}

// The kept copy whose time is `when` or begins with it, when exactly one does;
// the file's name, taken from the history's folder, names it as well.
std::optional<KeptCopy> FindKeptCopy(CommandContext& context, int position, std::string when) {
  // ABC.dat becomes ABC. The size test leaves a bare .DAT alone, since cutting it would leave an
  // empty prefix that every copy matches.
  if (when.size() > 4 && UpperCase(when.substr(when.size() - 4)) == ".DAT") when.resize(when.size() - 4);
  std::vector<KeptCopy> matches;
  for (const KeptCopy& copy : KeptCopies(context.files, position)) {
    // An exact match wins at once, even when other copies begin with the same text. With copies 12
    // and 12-1, asking for 12 would otherwise be ambiguous.
    if (copy.when == when) return copy;
    if (copy.when.starts_with(when)) matches.push_back(copy);
  }
  if (matches.size() == 1) return matches.front();
  const std::string problem = matches.empty() ? "no kept copy is from " + QuoteName(when)
                                              : QuoteName(when) + " matches " + std::to_string(matches.size()) +
                                                    " kept copies; give more of the time";
  PositionProblem(context, position, problem + " ('tamberlyx history " + std::to_string(position) + "' lists them)");
  return std::nullopt;
}

// The earlier file to restore, read whole without following a link:
// PLAYER.OLD, or the kept copy of `when`; nullopt once the problem is told.
std::optional<ByteString> ReadEarlierFile(CommandContext& context, int position, const std::string& when) {
  FileContents earlier;
  std::string what = "PLAYER.OLD";
  if (when.empty()) {
    const std::optional<std::string> path =
        ResolvePath(context.files, PositionPath("", position, "\\player.old"), EntryKind::kFile);
    // Without a path `earlier` stays as constructed, and its empty bytes fail the size check
    // below.
    if (path) earlier = ReadUnlinkedFile(context.files, *path);
  } else {
    const std::optional<KeptCopy> copy = FindKeptCopy(context, position, when);
    if (!copy) return std::nullopt;
    earlier = ReadKeptCopy(context.files, *copy);
    what = "the kept copy";
  }
  // The minimum size matters to RunRestore too, which decodes these bytes without checking them
  // again.
  if (earlier.outcome == ReadOutcome::kRead && earlier.bytes.size() >= kMinimumImageSize) return earlier.bytes;
  // Errors arrive as negative errno values, hence the minus sign; ELOOP is what an open with
  // O_NOFOLLOW reports for a symbolic link.
  const std::string why = earlier.error == -ELOOP
                              ? " is a link to another file, which is never restored"
                              : " does not exist, cannot be read or is too short to hold a character";
  PositionProblem(context, position, what + why + ".  Nothing was restored.");
  return std::nullopt;
}

}  // namespace

const CommandEntry kRestoreCommand = {
    "restore",   "POSITION [WHEN]",
    kHelp,       kOperands,
    {},          "restore needs a position (1 to 4) and, to go back to a kept copy, its time",
    ReadRestore,
};

int RunRestore(const RestoreRequest& request, CommandContext& context) {
  const int position = request.position;
  const std::optional<ByteString> earlier = ReadEarlierFile(context, position, request.when);
  if (!earlier) return 1;
  const ByteString current = ReadWholeFile(context.files, PositionPath("", position, "\\player.dat"));
  // An empty `current` passes this test and skips the list of changes below, so the restore goes
  // ahead with nothing to compare. Otherwise one byte more or less is enough to refuse.
  if (!current.empty() && current.size() != earlier->size()) {
    return PositionProblem(context, position,
                           std::string(request.when.empty() ? "PLAYER.OLD" : "the kept copy") + " is " +
                               std::to_string(earlier->size()) + " bytes and PLAYER.DAT " +
                               std::to_string(current.size()) +
                               ": it is not a whole copy of this character file.  Nothing was restored.");
  }
  if (current.size() >= kMinimumImageSize) {
    // Each image gets a key made from its own bytes. The two files may be encoded with different
    // keys, and one key for both would then list changes that are not there.
    const KeyChoice own_key;
    const std::string changes = ChangeLines(DecodedValues(current, KeyFor(current, own_key)),
                                            DecodedValues(*earlier, KeyFor(*earlier, own_key)));
    if (!WriteOutput(changes.empty() ? "The values are the same.\n" : changes, context.out, context.err,
                     context.console))
      return 1;
  }
  return SaveAndKeep(context, position, current, *earlier);
}

}  // namespace tamberlyx
