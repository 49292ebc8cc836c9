#include "storage/SaveProcedure.h"

#include <cerrno>
#include <optional>

#include "storage/NameLookup.h"
#include "storage/SavePaths.h"
#include "storage/WholeFile.h"

namespace tamberlyx {

namespace {

constexpr int kNoMode = -1;

// One save in progress: the images, and the host paths of the folder, the
// former player.dat ("" on a first save) and the short-lived file. Once the
// former file is found unchanged, `loaded` is its content.
struct Replacement {
  FileSystem& files;
  const ByteString& loaded;
  const ByteString& image;
  std::string folder;
  std::vector<FolderEntry> entries;
  std::string former;
  int mode = kNoMode;
  std::string fresh;
};

// True for the errors of a disk that lacks a feature (links, permission bits,
// a no-replace rename) rather than one that failed.
bool LacksFeature(int result) {
  return result == -EPERM || result == -EOPNOTSUPP || result == -ENOSYS || result == -EMLINK || result == -EXDEV;
}

bool HasLowerCase(const std::string& text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

// `name` (in lower case) spelt in the case of the folder's own name.
std::string InFolderCase(const std::string& name, const std::string& folder) {
  return HasLowerCase(NameOf(folder)) ? name : UpperCase(name);
}

bool WriteAll(FileSystem& files, int handle, const ByteString& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long count = files.Write(handle, bytes.data() + done, bytes.size() - done);
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

// Creates `path` and writes `bytes` to it: every byte, synced, closed, with
// `mode` where the disk keeps modes. On failure nothing of it is left.
bool WriteNewFile(FileSystem& files, const std::string& path, const ByteString& bytes, int mode) {
  const int handle = files.CreateNew(path);
  if (handle < 0) return false;
  const int mode_set = mode == kNoMode ? 0 : files.SetMode(handle, mode);
  const bool written = (mode_set == 0 || LacksFeature(mode_set)) && WriteAll(files, handle, bytes) &&
                       files.Sync(handle) == 0;
  const bool closed = files.Close(handle) == 0;
  if (written && closed) return true;
  files.Remove(path);
  return false;
}

// Removes every entry named `name` in any letter case; false when one is a
// folder, which a file of that name would stand beside in another case.
bool RemoveEveryCase(Replacement& save, const std::string& name) {
  for (const FolderEntry& entry : EntriesNamed(save.entries, name)) {
    if (entry.kind == EntryKind::kFolder) return false;
    if (save.files.Remove(JoinPath(save.folder, entry.name)) != 0) return false;
  }
  return true;
}

// Finds the former player.dat and checks that it is still what was loaded.
SaveOutcome ExamineFormerFile(Replacement& save) {
  const std::optional<std::string> name = FindEntry(save.entries, "player.dat", EntryKind::kFile);
  if (!name) return SaveOutcome::kSaved;
  save.former = JoinPath(save.folder, *name);
  const FileContents now = ReadFileAt(save.files, save.former);
  if (now.outcome == ReadOutcome::kFailed) return SaveOutcome::kFailed;
  if (now.outcome == ReadOutcome::kTooLong || now.bytes != save.loaded) return SaveOutcome::kChangedOnDisk;
  save.mode = save.files.ModeOf(save.former);
  return save.mode < 0 ? SaveOutcome::kFailed : SaveOutcome::kSaved;
}

// Where the former file cannot be linked, its copy goes to player.old by way
// of the short-lived file, so that a kill never leaves a partial player.old:
// the new image there makes way, and is written again once the copy is in place.
bool CopyFormerFile(Replacement& save, const std::string& backup) {
  if (save.files.Remove(save.fresh) != 0) return false;
  if (!WriteNewFile(save.files, save.fresh, save.loaded, save.mode)) return false;
  if (save.files.Rename(save.fresh, backup) != 0) return false;
  return WriteNewFile(save.files, save.fresh, save.image, save.mode);
}

// The older player.old goes; the former file becomes player.old as well as
// player.dat; then the new file takes the name player.dat.
bool ReplaceFormerFile(Replacement& save) {
  if (!RemoveEveryCase(save, "player.old")) return false;
  const std::string backup = JoinPath(save.folder, MatchCase("player.old", NameOf(save.former)));
  const int linked = save.files.Link(save.former, backup);
  const bool kept = LacksFeature(linked) ? CopyFormerFile(save, backup) : linked == 0;
  return kept && save.files.Rename(save.fresh, save.former) == 0;
}

// A second name, then the first one gone: a rename that cannot replace.
int LinkInPlace(FileSystem& files, const std::string& from, const std::string& to) {
  const int linked = files.Link(from, to);
  if (linked != 0) return linked;
  const int removed = files.Remove(from);
  if (removed != 0) files.Remove(to);
  return removed;
}

// Where the disk can neither refuse to replace nor link: a plain rename, right
// after checking that no player.dat of any case has appeared.
int RenameIfFree(Replacement& save, const std::string& target) {
  const std::optional<std::vector<FolderEntry>> now = save.files.ListFolder(save.folder);
  if (!now) return -EIO;
  if (!EntriesNamed(*now, "player.dat").empty()) return -EEXIST;
  return save.files.Rename(save.fresh, target);
}

// The first save of a position: the new file becomes player.dat, never
// replacing one that appeared meanwhile.
bool PlaceFirstFile(Replacement& save) {
  if (!EntriesNamed(save.entries, "player.dat").empty()) return false;
  const std::string target = JoinPath(save.folder, InFolderCase("player.dat", save.folder));
  int placed = save.files.RenameNoReplace(save.fresh, target);
  if (placed == -EINVAL) placed = LinkInPlace(save.files, save.fresh, target);
  if (LacksFeature(placed)) placed = RenameIfFree(save, target);
  return placed == 0;
}

}  // namespace

SaveOutcome ReplacePlayerFile(FileSystem& files, const ByteString& folder_dos_path, const ByteString& loaded,
                              const ByteString& image) {
  const std::optional<std::string> folder = ResolvePath(files, folder_dos_path, EntryKind::kFolder);
  if (!folder) return SaveOutcome::kFailed;
  std::optional<std::vector<FolderEntry>> entries = files.ListFolder(*folder);
  if (!entries) return SaveOutcome::kFailed;
  Replacement save{files, loaded, image, *folder, std::move(*entries), {}, kNoMode, {}};
  const SaveOutcome examined = ExamineFormerFile(save);
  if (examined != SaveOutcome::kSaved) return examined;
  if (!RemoveEveryCase(save, kFreshFileName)) return SaveOutcome::kFailed;
  save.fresh = JoinPath(save.folder, InFolderCase(kFreshFileName, save.folder));
  if (!WriteNewFile(files, save.fresh, image, save.mode)) return SaveOutcome::kFailed;
  const bool placed = save.former.empty() ? PlaceFirstFile(save) : ReplaceFormerFile(save);
  if (!placed) {
    files.Remove(save.fresh);
    return SaveOutcome::kFailed;
  }
  return files.SyncFolder(save.folder) == 0 ? SaveOutcome::kSaved : SaveOutcome::kFailed;
}

}  // namespace tamberlyx
