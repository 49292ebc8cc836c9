#include "storage/SaveProcedure.h"

#include <cerrno>
#include <optional>
#include <random>

#include "storage/NameLookup.h"
#include "storage/SaveLock.h"
#include "storage/SavePaths.h"
#include "storage/WholeFile.h"

namespace tamberlyx {

namespace {

constexpr int kNoMode = -1;

// One save in progress: the images, the host paths of the folder, the former
// player.dat ("" on a first save) and the short-lived file, and the result.
struct Replacement {
  FileSystem& files;
  const ByteString& loaded;
  const ByteString& image;
  std::string folder;
  std::vector<FolderEntry> entries;
  std::string former;
  int mode = kNoMode;
  std::string fresh;
  bool fresh_is_ours = true;  // false while it holds the file an exchange displaced
  SaveResult result;

  bool Fail(SaveStep step, int error) {
    result.outcome = SaveOutcome::kFailed;
    result.step = step;
    result.error = -error;
    return false;
  }
  bool Changed() {
    result.outcome = SaveOutcome::kChangedOnDisk;
    return false;
  }
};

// True for the errors of a disk that lacks a feature (links, permission bits,
// owners) rather than one that failed.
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

bool IsDigitOrLetter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A name of this save's own, 8.3 as FAT wants: "tlx" and five random characters.
std::string NewShortLivedName() {
  static constexpr char kCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device seed;
  std::uniform_int_distribution<int> pick(0, 35);
  std::string name = "tlx";
  for (int i = 0; i < 5; ++i) name += kCharacters[pick(seed)];
  return name + ".tmp";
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

// Gives the new file the owner, group and mode of the former one; what the
// disk cannot keep is no failure. The owner comes first: changing it clears
// the set-id bits.
int TakeOwnerAndMode(Replacement& save, int handle) {
  if (!save.former.empty()) {
    const int owned = save.files.SetOwnerLike(handle, save.former);
    if (owned != 0 && !LacksFeature(owned) && owned != -EINVAL) return owned;
  }
  if (save.mode == kNoMode) return 0;
  const int moded = save.files.SetMode(handle, save.mode);
  return moded == 0 || LacksFeature(moded) || moded == -EINVAL ? 0 : moded;
}

// Creates `path` and writes `bytes` to it: every byte, synced, closed, with
// the former file's owner and mode. 0, or -errno and nothing of it is left.
int WriteNewFile(Replacement& save, const std::string& path, const ByteString& bytes) {
  const int handle = save.files.CreateNew(path);
  if (handle < 0) return handle;
  int result = TakeOwnerAndMode(save, handle);
  if (result == 0) result = WriteAll(save.files, handle, bytes);
  if (result == 0) result = save.files.Sync(handle);
  const int closed = save.files.Close(handle);
  if (result == 0) result = closed;
  if (result != 0) save.files.Remove(path);
  return result;
}

// Removes every player.old in any letter case; fails on a folder, which a
// file of that name would stand beside in another case.
bool RemoveOlderBackup(Replacement& save) {
  for (const FolderEntry& entry : EntriesNamed(save.entries, "player.old")) {
    if (entry.kind == EntryKind::kFolder) return save.Fail(SaveStep::kRemoveBackup, -EISDIR);
    const int removed = save.files.Remove(JoinPath(save.folder, entry.name));
    if (removed != 0) return save.Fail(SaveStep::kRemoveBackup, removed);
    save.result.backup_removed = true;
  }
  return true;
}

// Removes the short-lived files that saves which died left; with the lock
// held, no other save is running to own them.
bool RemoveLeftovers(Replacement& save) {
  for (const FolderEntry& entry : save.entries) {
    if (!IsShortLivedName(entry.name)) continue;
    if (entry.kind == EntryKind::kFolder) return save.Fail(SaveStep::kCleanUp, -EISDIR);
    const int removed = save.files.Remove(JoinPath(save.folder, entry.name));
    if (removed != 0) return save.Fail(SaveStep::kCleanUp, removed);
  }
  return true;
}

// True when the file read at `step` is still what was loaded; a file gone
// or grown is a change, a read that fails a failure.
bool StillLoaded(Replacement& save, const FileContents& now, SaveStep step) {
  if (now.outcome == ReadOutcome::kFailed && now.error != -ENOENT) return save.Fail(step, now.error);
  if (now.outcome != ReadOutcome::kRead || now.bytes != save.loaded) return save.Changed();
  return true;
}

bool FileStillLoaded(Replacement& save, const std::string& path, SaveStep step) {
  return StillLoaded(save, ReadFileAt(save.files, path), step);
}

// Finds the former player.dat and checks that it is still what was loaded;
// one that was loaded and is gone is a change.
bool ExamineFormerFile(Replacement& save) {
  const std::optional<std::string> name = FindEntry(save.entries, "player.dat", EntryKind::kFile);
  if (!name) return save.loaded.empty() || save.Changed();
  save.former = JoinPath(save.folder, *name);
  if (!FileStillLoaded(save, save.former, SaveStep::kReadFormer)) return false;
  save.mode = save.files.ModeOf(save.former);
  return save.mode >= 0 || save.Fail(SaveStep::kReadFormer, save.mode);
}

// Where the former file cannot be linked, a copy of it as it is on disk goes
// to player.old by way of the short-lived file, so that a kill never leaves a
// partial player.old: the new image there makes way, and is written again
// once the copy is in place.
bool CopyFormerFile(Replacement& save, const std::string& backup) {
  const FileContents on_disk = ReadFileAt(save.files, save.former);
  if (!StillLoaded(save, on_disk, SaveStep::kMakeBackup)) return false;
  int result = save.files.Remove(save.fresh);
  if (result == 0) result = WriteNewFile(save, save.fresh, on_disk.bytes);
  if (result == 0) result = save.files.Rename(save.fresh, backup);
  if (result != 0) return save.Fail(SaveStep::kMakeBackup, result);
  save.result.backup_made = true;
  result = WriteNewFile(save, save.fresh, save.image);
  return result == 0 || save.Fail(SaveStep::kWriteNew, result);
}

// The former file as it is on disk also becomes player.old: a second name,
// else a copy; what it holds must be what was loaded.
bool MakeBackup(Replacement& save) {
  const std::string backup = JoinPath(save.folder, MatchCase("player.old", NameOf(save.former)));
  const int linked = save.files.Link(save.former, backup);
  if (LacksFeature(linked)) return CopyFormerFile(save, backup);
  if (linked != 0) return save.Fail(SaveStep::kMakeBackup, linked);
  save.result.backup_made = true;
  return FileStillLoaded(save, backup, SaveStep::kMakeBackup);
}

// After an exchange the short-lived name holds the file that was player.dat.
// Unless it is still what was loaded, something wrote it since the last
// check, and it goes back.
bool KeepDisplacedOrUndo(Replacement& save) {
  save.fresh_is_ours = false;
  const FileContents displaced = ReadFileAt(save.files, save.fresh);
  if (displaced.outcome == ReadOutcome::kRead && displaced.bytes == save.loaded) {
    save.files.Remove(save.fresh);
    return true;
  }
  const int undone = save.files.Exchange(save.fresh, save.former);
  if (undone != 0 && save.files.Rename(save.fresh, save.former) != 0) return save.Fail(SaveStep::kReplace, undone);
  save.fresh_is_ours = undone == 0;
  if (displaced.outcome == ReadOutcome::kFailed) return save.Fail(SaveStep::kReplace, displaced.error);
  return save.Changed();
}

// Checks player.dat once more, then puts the new file in its place: by an
// exchange where the disk has one, else by a rename over it.
bool PutInPlace(Replacement& save) {
  if (!FileStillLoaded(save, save.former, SaveStep::kReplace)) return false;
  const int exchanged = save.files.Exchange(save.fresh, save.former);
  if (exchanged == 0) return KeepDisplacedOrUndo(save);
  if (!LacksFeature(exchanged) && exchanged != -EINVAL) return save.Fail(SaveStep::kReplace, exchanged);
  const int renamed = save.files.Rename(save.fresh, save.former);
  return renamed == 0 || save.Fail(SaveStep::kReplace, renamed);
}

// The older player.old goes, the former file becomes player.old as well,
// then the new file takes the name player.dat.
bool ReplaceFormerFile(Replacement& save) {
  return RemoveOlderBackup(save) && MakeBackup(save) && PutInPlace(save);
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
  if (!EntriesNamed(save.entries, "player.dat").empty()) return save.Fail(SaveStep::kReplace, -EEXIST);
  const std::string target = JoinPath(save.folder, InFolderCase("player.dat", save.folder));
  int placed = save.files.RenameNoReplace(save.fresh, target);
  if (placed == -EINVAL) placed = LinkInPlace(save.files, save.fresh, target);
  if (LacksFeature(placed)) placed = RenameIfFree(save, target);
  return placed == 0 || save.Fail(SaveStep::kReplace, placed);
}

SaveResult Failed(SaveStep step, int error) {
  SaveResult result;
  result.outcome = SaveOutcome::kFailed;
  result.step = step;
  result.error = error;
  return result;
}

// A save folder that cannot be found: a change when it held the loaded
// player.dat and the folder around it lists without it, else a failure.
SaveResult FolderMissing(FileSystem& files, const ByteString& folder_dos_path, const ByteString& loaded) {
  std::vector<std::string> parts = SplitPath(folder_dos_path);
  if (parts.empty()) return Failed(SaveStep::kFindFolder, ENOENT);
  const std::string name = parts.back();
  parts.pop_back();
  ByteString parent_dos_path;
  for (const std::string& part : parts) parent_dos_path += part + "\\";
  const std::optional<std::string> parent =
      parts.empty() ? std::optional<std::string>("") : ResolvePath(files, parent_dos_path, EntryKind::kFolder);
  const std::optional<std::vector<FolderEntry>> around = parent ? files.ListFolder(*parent) : std::nullopt;
  if (!around || FindEntry(*around, name, EntryKind::kFolder)) return Failed(SaveStep::kFindFolder, EIO);
  if (loaded.empty()) return Failed(SaveStep::kFindFolder, ENOENT);
  SaveResult changed;
  changed.outcome = SaveOutcome::kChangedOnDisk;
  return changed;
}

// The save once the lock is held.
SaveResult ReplaceLocked(FileSystem& files, const std::string& folder, const ByteString& loaded,
                         const ByteString& image) {
  std::optional<std::vector<FolderEntry>> entries = files.ListFolder(folder);
  if (!entries) return Failed(SaveStep::kFindFolder, EIO);
  Replacement save{files, loaded, image, folder, std::move(*entries), {}, kNoMode, {}, true, {}};
  if (!ExamineFormerFile(save) || !RemoveLeftovers(save)) return save.result;
  save.fresh = JoinPath(save.folder, InFolderCase(NewShortLivedName(), save.folder));
  const int written = WriteNewFile(save, save.fresh, image);
  if (written != 0) {
    save.Fail(SaveStep::kWriteNew, written);
    return save.result;
  }
  const bool placed = save.former.empty() ? PlaceFirstFile(save) : ReplaceFormerFile(save);
  if (!placed) {
    if (save.fresh_is_ours) files.Remove(save.fresh);
    return save.result;
  }
  const int synced = files.SyncFolder(save.folder);
  if (synced != 0) save.Fail(SaveStep::kSyncFolder, synced);
  return save.result;
}

}  // namespace

bool IsShortLivedName(const std::string& name) {
  if (SameIgnoringCase(name, "tamberlx.tmp")) return true;
  if (name.size() != 12 || !SameIgnoringCase(name.substr(0, 3), "tlx") || !SameIgnoringCase(name.substr(8), ".tmp")) {
    return false;
  }
  for (std::size_t i = 3; i < 8; ++i) {
    if (!IsDigitOrLetter(name[i])) return false;
  }
  return true;
}

SaveResult ReplacePlayerFile(FileSystem& files, const ByteString& folder_dos_path, const ByteString& loaded,
                             const ByteString& image) {
  const std::optional<std::string> folder = ResolvePath(files, folder_dos_path, EntryKind::kFolder);
  if (!folder) return FolderMissing(files, folder_dos_path, loaded);
  SaveLock lock(files, *folder, kLockWait);
  if (lock.error() != 0) return Failed(SaveStep::kLock, -lock.error());
  const SaveResult result = ReplaceLocked(files, *folder, loaded, image);
  lock.Release();
  return result;
}

}  // namespace tamberlyx
