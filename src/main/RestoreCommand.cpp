/*
 * Puts an earlier character file back in place of the current one. RunRestore reads PLAYER.DAT,
 * has ReadEarlierFile fetch and check the replacement, prints the changes and hands both images to
 * SaveAndKeep. The helpers that refuse a file report the reason themselves and return nullopt, so
 * the caller only has to return 1. Nothing is written to the position until the final step.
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
  if (!ReadOperands(kRestoreCommand, given.operands, operands, error)) return std::nullopt;
  // front() relies on ReadOperands having refused a command line without a position.
  request.position = operands.positions.front();
  request.when = operands.when;
  return CommandRequest(kRestoreCommand, std::move(request));
}

// The kept copy whose time is `when` or begins with it, when exactly one does;
// the file's name, taken from the history's folder, names it as well.
std::optional<KeptCopy> FindKeptCopy(CommandContext& context, int position, std::string when) {
  // Lets a file name be given in place of a time, with the extension in either letter case. The
  // length test leaves a bare ".DAT" alone; cut to nothing, it would be the beginning of every
  // time.
  if (when.size() > 4 && UpperCase(when.substr(when.size() - 4)) == ".DAT") when.resize(when.size() - 4);
  std::vector<KeptCopy> matches;
  for (const KeptCopy& copy : KeptCopies(context.storage, position)) {
    const std::string name = NameOf(copy.path);
    // A full match wins at once, even if the same text also begins other copies' times.
    if (copy.when == when || name.substr(0, name.size() - 4) == when) return copy;
    if (copy.when.starts_with(when)) matches.push_back(copy);
  }
  // A beginning counts only when it is unambiguous: if two copies start with the given text,
  // neither is chosen and the message asks for more of the time.
  if (matches.size() == 1) return matches.front();
  const std::string problem = matches.empty() ? "no kept copy is from " + QuoteName(when)
                                              : QuoteName(when) + " matches " + std::to_string(matches.size()) +
                                                    " kept copies; give more of the time";
  PositionProblem(context, position, problem + " ('tamberlyx history " + std::to_string(position) + "' lists them).");
  return std::nullopt;
}

// The size a whole PLAYER.OLD of `position` has: that of the current
// PLAYER.DAT (`current`), or with PLAYER.DAT gone that of the position's
// newest kept copy; -1 when neither tells.
long long WholeBackupSize(CommandContext& context, int position, const ByteString& current) {
  if (!current.empty()) return static_cast<long long>(current.size());
  const std::vector<KeptCopy> copies = KeptCopies(context.storage, position);
  if (copies.empty()) return -1;
  // A negative size means it is not known from the listing, so the copy itself is read to measure
  // it.
  if (copies.front().size >= 0) return copies.front().size;
  const FileContents newest = ReadKeptCopy(context.files, copies.front());
  return newest.outcome == ReadOutcome::kRead ? static_cast<long long>(newest.bytes.size()) : -1;
}

// Tells why a file of `size` bytes that should have `whole` is not restored; returns nullopt.
std::optional<ByteString> NotWhole(CommandContext& context, int position, const std::string& what, std::size_t size,
                                   long long whole, const std::string& measure) {
  // A negative `whole` means there was nothing to compare with, which needs other words than two
  // sizes that differ.
  const std::string problem = whole < 0
                                  ? what + " is " + std::to_string(size) +
                                        " bytes, and with PLAYER.DAT gone no kept copy tells the size of a whole one"
                                  : what + " is " + std::to_string(size) + " bytes and " + measure + " " +
                                        std::to_string(whole) + ": it is not a whole copy of this character file";
  PositionProblem(context, position, problem + ".  Nothing was restored.");
  return std::nullopt;
}

// The earlier file to restore, read whole without following a link:
// PLAYER.OLD at the size of a whole one, or the kept copy of `when` at the
// size it had when it was kept; nullopt once the problem is told.
std::optional<ByteString> ReadEarlierFile(CommandContext& context, int position, const std::string& when,
                                          const ByteString& current) {
  // Stays empty when no PLAYER.OLD is found, so the size tests below fail and the common message
  // at the end is given.
  FileContents earlier;
  std::string what = "PLAYER.OLD";
  if (when.empty()) {
    const std::optional<std::string> path =
        ResolvePath(context.files, PositionPath("", position, "\\player.old"), EntryKind::kFile);
    if (path) earlier = ReadUnlinkedFile(context.files, *path);
    if (earlier.outcome == ReadOutcome::kRead && earlier.bytes.size() >= kMinimumImageSize) {
      const long long whole = WholeBackupSize(context, position, current);
      // Guards against a cut-off or foreign file: with a PLAYER.DAT of 200 bytes, a PLAYER.OLD of
      // 150 is refused although it may be long enough to decode. An unknown size, -1, equals no
      // file's size and is refused as well.
      if (whole == static_cast<long long>(earlier.bytes.size())) return earlier.bytes;
      return NotWhole(context, position, what, earlier.bytes.size(), whole,
                      current.empty() ? "the newest kept copy" : "PLAYER.DAT");
    }
  } else {
    const std::optional<KeptCopy> copy = FindKeptCopy(context, position, when);
    if (!copy) return std::nullopt;
    what = "the kept copy";
    earlier = ReadUnlinkedFile(context.files, copy->path);
    // The comparison is left out when the copy's kept size is unknown (negative); the minimum size
    // is still required below.
    if (earlier.outcome == ReadOutcome::kRead && copy->size >= 0 &&
        static_cast<long long>(earlier.bytes.size()) != copy->size) {
      return NotWhole(context, position, what, earlier.bytes.size(), copy->size, "it was kept at");
    }
  }
  if (earlier.outcome == ReadOutcome::kRead && earlier.bytes.size() >= kMinimumImageSize) return earlier.bytes;
  // Errors are negated errno values; ELOOP is the one that tells a link from the other failures,
  // which share one text.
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
    {},          "restore needs a position (1 to 4) and, to go back to a kept copy, its time.",
    ReadRestore, RunRequest<RestoreRequest, RunRestore>,
};

int RunRestore(const RestoreRequest& request, CommandContext& context) {
  const int position = request.position;
  // Read first because it serves three times: as the measure for PLAYER.OLD, as the "before" of
  // the printed changes and as the state the save expects on disk.
  const ByteString current = ReadWholeFile(context.files, PositionPath("", position, "\\player.dat"));
  // The earlier file is held in memory from here on, so it does not matter that the save makes the
  // replaced file the new PLAYER.OLD.
  const std::optional<ByteString> earlier = ReadEarlierFile(context, position, request.when, current);
  if (!earlier) return 1;
  // This matters for kept copies, which ReadEarlierFile compares only with their own recorded
  // size; a PLAYER.OLD has already been matched to a PLAYER.DAT that is there. With PLAYER.DAT
  // empty or gone there is nothing to compare.
  if (!current.empty() && current.size() != earlier->size()) {
    return PositionProblem(context, position,
                           std::string(request.when.empty() ? "PLAYER.OLD" : "the kept copy") + " is " +
                               std::to_string(earlier->size()) + " bytes and PLAYER.DAT " +
                               std::to_string(current.size()) +
                               ": it is not a whole copy of this character file.  Nothing was restored.");
  }
  // A current file too short to decode gets no list of changes but can still be replaced. The
  // earlier file needs no such test, since ReadEarlierFile returns none below the minimum.
  if (current.size() >= kMinimumImageSize) {
    const KeyChoice own_key;
    // Each image is decoded with the key KeyFor makes from that image, so two files with different
    // keys are compared by value. The current file comes first, so a line reads from the present
    // value to the restored one.
    const std::string changes = ChangeLines(DecodeValues(current, KeyFor(current, own_key)),
                                            DecodeValues(*earlier, KeyFor(*earlier, own_key)));
    // The changes are printed before the save, and if they cannot be written the command ends with
    // the position untouched.
    if (!WriteOutput(changes.empty() ? "The values are the same.\n" : changes, context.out, context.err,
                     context.console))
      return 1;
  }
  // `current` goes along as the expected content, so a PLAYER.DAT changed since it was read is
  // reported and not overwritten.
  return SaveAndKeep(context, position, current, *earlier);
}

}  // namespace tamberlyx
