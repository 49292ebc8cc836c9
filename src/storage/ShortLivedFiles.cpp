/*
 * Makes, recognises and moves the temporary files that a save works through. WriteShortLivedFile
 * draws names until WriteNewFile can create one, and WriteNewFile then prepares, fills through
 * WriteAll, syncs and closes that file, removing it if a step fails. RenameWithoutReplacing moves
 * a file to a name that must be free, falling back step by step on disks with fewer abilities.
 * Errors travel as negative errno values throughout.
 */
#include "storage/ShortLivedFiles.h"

#include <cerrno>

#include "storage/SavePaths.h"

namespace tamberlyx {

namespace {

constexpr int kNameTries = 8;

bool IsDigitOrLetter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string NewShortLivedName(std::uint64_t random, bool upper) {
  static constexpr char kCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = "tlx";
  // Takes base-36 digits, lowest first: a `random` of 37 gives 1, 1, 0, 0, 0 and so
  // "tlx11000.tmp".
  for (int i = 0; i < 5; ++i, random /= 36) name += kCharacters[random % 36];
  name += ".tmp";
  return upper ? UpperCase(name) : name;
}

bool IsShortLivedName(const std::string& name) {
  if (SameIgnoringCase(name, "tamberlx.tmp")) return true;
  // Three characters of prefix, five drawn and four of ending make 12; checking the length first
  // keeps the later indexes in range.
  if (name.size() != 12 || !SameIgnoringCase(name.substr(0, 3), "tlx") || !SameIgnoringCase(name.substr(8), ".tmp")) {
    return false;
  }
  for (std::size_t i = 3; i < 8; ++i) {
    if (!IsDigitOrLetter(name[i])) return false;
  }
  return true;
}

int WriteAll(FileSystem& files, int handle, const ByteString& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long count = files.Write(handle, bytes.data() + done, bytes.size() - done);
    if (count < 0) return static_cast<int>(count);
    // A disk that takes nothing would never take the rest.
    if (count == 0) return -EIO;
    done += static_cast<std::size_t>(count);
  }
  return 0;
}

int WriteNewFile(FileSystem& files, const std::string& path, const ByteString& bytes, const PrepareNewFile& prepare) {
  const int handle = files.CreateNew(path);
  if (handle < 0) return handle;
  int result = prepare ? prepare(handle) : 0;
  if (result == 0) result = WriteAll(files, handle, bytes);
  if (result == 0) result = files.Sync(handle);
  // The close runs even after a failed step, so the handle never leaks, but its error counts only
  // when nothing failed earlier.
  const int closed = files.Close(handle);
  if (result == 0) result = closed;
  if (result != 0) files.Remove(path);
  return result;
}

int WriteShortLivedFile(FileSystem& files, Machine& machine, const std::string& folder, bool upper,
                        const ByteString& bytes, const PrepareNewFile& prepare, std::string& path) {
  // Starting as "name taken" lets the loop begin; any other error ends it at once, and eight taken
  // names return -EEXIST.
  int written = -EEXIST;
  for (int i = 0; i < kNameTries && written == -EEXIST; ++i) {
    path = JoinPath(folder, NewShortLivedName(machine.RandomNumber(), upper));
    written = WriteNewFile(files, path, bytes, prepare);
  }
  if (written != 0) path.clear();
  return written;
}

int RenameWithoutReplacing(FileSystem& files, const std::string& from, const std::string& to,
                           const std::function<int()>& still_free) {
  const int renamed = files.RenameNoReplace(from, to);
  // Only -EINVAL leads to the fallbacks; success and every other error, -EEXIST included, are
  // final.
  if (renamed != -EINVAL) return renamed;
  int placed = files.Link(from, to);
  if (placed == 0) {
    placed = files.Remove(from);
    // The old name could not be removed, so the new one is taken away again rather than leaving
    // the file under both.
    if (placed != 0) files.Remove(to);
    return placed;
  }
  if (!DiskLacks(placed)) return placed;
  if (still_free) {
    if (const int free = still_free(); free != 0) return free;
  } else {
    FileStatus status;
    // Only -ENOENT proves the name free; a failed look is returned as an error, not taken for
    // absence.
    const int found = files.StatusOf(to, false, status);
    if (found != -ENOENT) return found == 0 ? -EEXIST : found;
  }
  return files.Rename(from, to);
}

}  // namespace tamberlyx
