/*
 * Keeps one game folder path between runs as a single line in the state folder, and reads it back.
 * Reader and writer both refuse a path that is empty or holds a line end or a NUL. The writer
 * fills a short-lived file and renames it into place, so a reader meets the old line or the new
 * one.
 */
#include "storage/LastGameFolder.h"

#include "storage/SaveHistory.h"
#include "storage/SavePaths.h"
#include "storage/ShortLivedFiles.h"
#include "storage/WholeFile.h"

namespace tamberlyx {

namespace {

// The remembered text of `state`'s file: one line, or "" for anything else.
std::string ReadRemembered(FileSystem& files, const std::string& state) {
  const FileContents read = ReadUnlinkedFile(files, JoinPath(state, kLastGameFolderFileName));
  if (read.outcome != ReadOutcome::kRead || read.bytes.size() < 2 || read.bytes.back() != '\n') return "";
  std::string folder = read.bytes.substr(0, read.bytes.size() - 1);
  return folder.find_first_of(std::string("\n\0", 2)) == std::string::npos ? folder : "";
}

}  // namespace

std::string LastGameFolder(const Storage& storage) {
  const std::string state = ProgramStateFolder(storage, false).path;
  return state.empty() ? "" : ReadRemembered(storage.files, state);
}

int RememberGameFolder(const Storage& storage, const std::string& folder) {
  FileSystem& files = storage.files;
  // The explicit length 2 keeps the NUL in the set; a plain literal would stop before it.
  if (folder.empty() || folder.find_first_of(std::string("\n\0", 2)) != std::string::npos) return -EINVAL;
  const FolderFound found = ProgramStateFolder(storage, true);
  if (found.path.empty()) return found.error;
  const std::string& state = found.path;
  if (ReadRemembered(files, state) == folder) return 0;
  std::string written;
  int result = WriteShortLivedFile(files, storage.machine, state, false, folder + "\n", nullptr, written);
  // Ownership is settled before the rename, while the file still has its short-lived name.
  if (result == 0) result = storage.state.GiveToOwner(written);
  // A rename replaces the name itself: a link standing there is replaced, never written through.
  if (result == 0) result = files.Rename(written, JoinPath(state, kLastGameFolderFileName));
  if (result != 0) {
    if (!written.empty()) files.Remove(written);
    return result;
  }
  // A failure here is returned although the rename has already happened.
  return files.SyncFolder(state);
}

}  // namespace tamberlyx
