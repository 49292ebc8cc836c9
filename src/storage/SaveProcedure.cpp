#include "storage/SaveProcedure.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "storage/NameLookup.h"
#include "storage/SaveLock.h"
#include "storage/SavePaths.h"
#include "storage/ShortLivedFiles.h"
#include "storage/WholeFile.h"

namespace tamberlyx {

namespace {

constexpr int kNoMode = -1;
constexpr int kApartNames = 999;

bool HasLowerCase(const std::string& text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

// One save of one position folder, its steps in the order Run takes them:
// (0) the lock; (1) the folder's users and PLAYER.DAT checked; (2) the
// former file kept in the history; (3) the new file written whole and
// synced; (4) the backup prepared where the disk cannot exchange; (5)
// PLAYER.DAT checked again and replaced in one step, the former file taking
// the name PLAYER.OLD; (6) the folder synced. Every step returns false once
// the save cannot go on, `result_` saying why.
class Save {
 public:
  Save(FileSystem& files, Machine& machine, const ByteString& loaded, const ByteString& image,
       const KeepFormerFile& keep)
      : files_(files), machine_(machine), loaded_(loaded), image_(image), keep_(keep) {}

  SaveResult Run(const DosPath& folder_dos_path) {
    const bool found = FindFolder(folder_dos_path) && TakeLock() && ListFolder() && ExamineFormerFile();
    if (found && NoOtherUsers() && KeepInHistory() && RemoveLeftovers() && WriteNewFile()) {
      if (former_.empty() ? PlaceFirstFile() : ReplaceFormerFile()) SyncFolder();
    }
    RemoveOwnFiles();
    if (lock_) lock_->Release();
    return result_;
  }

 private:
  // The folder as the disk spells it, found from the DOS path; one that is
  // gone, with the loaded player.dat in it, is a change.
  bool FindFolder(const DosPath& dos_path) {
    const std::optional<std::string> folder = ResolvePath(files_, dos_path, EntryKind::kFolder);
    if (folder) {
      folder_ = *folder;
      upper_ = !HasLowerCase(NameOf(folder_));
      return true;
    }
    return FolderMissing(dos_path);
  }

  bool TakeLock() {
    lock_.emplace(files_, machine_, folder_);
    const LockResult taken = lock_->Take(kLockWait);
    return taken.Done() || FailAtLock(taken);
  }

  // Another program with a file of the folder open (the game, most often
  // DOSBox) would write its own save over this one, or into a file this save
  // takes away: nothing is saved while one does.
  bool NoOtherUsers() {
    const std::string here = files_.CurrentFolder();
    if (here.empty()) return true;
    const std::string absolute = folder_.empty()     ? here
                                 : folder_[0] == '/' ? folder_
                                                     : JoinPathAsSpelt(here, folder_);
    result_.users = machine_.ProcessesHolding(absolute);
    if (result_.users.empty()) return true;
    result_.outcome = SaveOutcome::kInUse;
    return false;
  }

  // The former file, as just checked on disk, goes to the history before
  // anything in the folder changes; a history that cannot keep it leaves the
  // save to go on.
  bool KeepInHistory() {
    if (keep_ && !former_.empty()) keep_(loaded_);
    return true;
  }

  bool ListFolder() {
    const int listed = files_.ReadFolder(folder_, entries_);
    return listed == 0 || Fail(SaveStep::kFindFolder, listed);
  }

  // Finds the former player.dat and checks that it is still what was loaded.
  bool ExamineFormerFile() {
    for (const FolderEntry& entry : EntriesNamed(entries_, "player.old")) {
      if (entry.kind == EntryKind::kFolder) return Fail(SaveStep::kKeepBackup, -EISDIR);
    }
    const std::optional<std::string> name = FindEntry(entries_, "player.dat", EntryKind::kFile);
    if (!name) return loaded_.empty() || Changed();
    former_ = JoinPath(folder_, *name);
    if (!StillLoaded(ReadFileAt(files_, former_), SaveStep::kReadFormer)) return false;
    mode_ = files_.ModeOf(former_);
    // Gone since it was read: the game (or the player) took it away.
    if (mode_ == -ENOENT) return Changed();
    return mode_ >= 0 || Fail(SaveStep::kReadFormer, mode_);
  }

  // Removes what saves that died left: their short-lived files, and a lock
  // file whose holder is gone. With the lock held, no running save owns them.
  bool RemoveLeftovers() {
    if (!LockStillHeld()) return false;
    for (const FolderEntry& entry : entries_) {
      if (IsShortLivedName(entry.name)) {
        if (entry.kind == EntryKind::kFolder) return Fail(SaveStep::kCleanUp, -EISDIR);
        const int removed = files_.Remove(JoinPath(folder_, entry.name));
        if (removed != 0 && removed != -ENOENT) return Fail(SaveStep::kCleanUp, removed);
      } else if (SameIgnoringCase(entry.name, kLockFileName) && !lock_->HoldsLockFile()) {
        lock_->RemoveAbandoned(JoinPath(folder_, entry.name));
      }
    }
    return true;
  }

  bool WriteNewFile() {
    if (!LockStillHeld()) return false;
    const int written = WriteShortLivedFile(files_, machine_, folder_, upper_, image_, OwnerAndMode(), fresh_);
    return written == 0 || Fail(SaveStep::kWriteNew, written);
  }

  // The first save of a position: the new file becomes player.dat, never
  // replacing one of any case that appeared meanwhile.
  bool PlaceFirstFile() {
    if (!EntriesNamed(entries_, "player.dat").empty()) return Fail(SaveStep::kReplace, -EEXIST);
    if (!LockStillHeld()) return false;
    const std::string target = JoinPath(folder_, upper_ ? "PLAYER.DAT" : "player.dat");
    const int placed = RenameWithoutReplacing(files_, fresh_, target, [this] {
      std::vector<FolderEntry> now;
      if (const int listed = files_.ReadFolder(folder_, now); listed != 0) return listed;
      return EntriesNamed(now, "player.dat").empty() ? 0 : -EEXIST;
    });
    if (placed != 0) return Fail(SaveStep::kReplace, placed);
    fresh_.clear();
    return true;
  }

  // Checks player.dat once more, then puts the new file in its place: by an
  // exchange where the disk has one, else by a rename over it.
  bool ReplaceFormerFile() {
    if (!StillLoaded(ReadFileAt(files_, former_), SaveStep::kReplace) || !LockStillHeld()) return false;
    const int exchanged = files_.Exchange(fresh_, former_);
    if (exchanged == 0) return KeepDisplacedFile();
    // Gone since the last check: the game (or the player) took it away.
    if (exchanged == -ENOENT && !Exists(former_)) return Changed();
    if (!DiskLacks(exchanged) && exchanged != -EINVAL) return Fail(SaveStep::kReplace, exchanged);
    return PrepareBackup() && RenameOverFormer();
  }

  // After the exchange the short-lived name holds the file that was
  // player.dat. It becomes player.old if it is still what was loaded; if
  // not, the game wrote it since the last check, and it goes back.
  bool KeepDisplacedFile() {
    displaced_ = true;
    const FileContents displaced = ReadFileAt(files_, fresh_);
    if (displaced.outcome == ReadOutcome::kRead && displaced.bytes == loaded_) return KeepAsBackup(fresh_);
    if (!PutFormerBack(fresh_)) return false;
    return displaced.outcome == ReadOutcome::kRead ? Changed() : Fail(SaveStep::kReplace, displaced.error);
  }

  // Where the disk cannot exchange, the backup is made first, under a name of
  // this save's own: a second name of player.dat, else a copy of it.
  bool PrepareBackup() {
    if (!LockStillHeld()) return false;
    int linked = -EEXIST;
    for (int i = 0; i < 4 && linked == -EEXIST; ++i) {
      backup_ = JoinPath(folder_, NewShortLivedName(machine_.RandomNumber(), upper_));
      linked = files_.Link(former_, backup_);
    }
    if (linked == 0) return true;
    backup_.clear();
    if (linked == -ENOENT && !Exists(former_)) return Changed();
    if (!DiskLacks(linked)) return Fail(SaveStep::kMakeBackup, linked);
    const FileContents on_disk = ReadFileAt(files_, former_);
    if (!StillLoaded(on_disk, SaveStep::kMakeBackup)) return false;
    const int copied = WriteShortLivedFile(files_, machine_, folder_, upper_, on_disk.bytes, OwnerAndMode(), backup_);
    if (copied == -ENOENT && !Exists(former_)) return Changed();
    return copied == 0 || Fail(SaveStep::kMakeBackup, copied);
  }

  // A rename over player.dat, with the file it replaces held open across it:
  // read again afterwards, it shows whether the game wrote it in between.
  bool RenameOverFormer() {
    int held = files_.OpenForReading(former_);
    // Gone since the last check: the game (or the player) took it away.
    if (held == -ENOENT) return Changed();
    if (held < 0) return Fail(SaveStep::kReplace, held);
    const FileContents before = ReadOpenFile(files_, held);
    if (!StillLoaded(before, SaveStep::kReplace) || !LockStillHeld()) {
      files_.Close(held);
      return false;
    }
    int renamed = files_.Rename(fresh_, former_);
    if (renamed == -EACCES) {
      // A system that will not replace a file held open (Windows, some
      // disks): the rename without the hold, and no look afterwards.
      files_.Close(held);
      held = -1;
      renamed = files_.Rename(fresh_, former_);
    }
    if (renamed != 0) {
      if (held >= 0) files_.Close(held);
      return Fail(SaveStep::kReplace, renamed);
    }
    fresh_.clear();
    if (held < 0) return KeepAsBackup(backup_);
    const FileContents after = ReadHeldTwice(held);
    files_.Close(held);
    if (after.outcome == ReadOutcome::kRead && after.bytes == loaded_) return KeepAsBackup(backup_);
    if (after.outcome == ReadOutcome::kRead && after.bytes.size() == loaded_.size()) {
      return PutGameSaveBack(after.bytes);
    }
    // The game wrote the replaced file, and what it wrote does not read back
    // whole (a disk that hands out a renamed file's clusters reads zeros, and
    // short): nothing of it is written, and the former file goes back.
    if (!PutFormerBack(backup_)) return false;
    return Fail(SaveStep::kReadBack, after.outcome == ReadOutcome::kFailed ? after.error : -EIO);
  }

  // The file open as `held`, read from its first byte twice: kRead only when
  // both reads give the same bytes.
  FileContents ReadHeldTwice(int held) {
    FileContents reads[2];
    for (FileContents& read : reads) {
      const int rewound = files_.Rewind(held);
      read = rewound == 0 ? ReadOpenFile(files_, held) : FileContents{ReadOutcome::kFailed, {}, rewound};
      if (read.outcome != ReadOutcome::kRead) return read;
    }
    if (reads[0].bytes != reads[1].bytes) return {ReadOutcome::kFailed, {}, -EIO};
    return reads[1];
  }

  // The game wrote player.dat between the last check and the rename, and it
  // read back whole: what it wrote becomes player.dat again, and the save is
  // a change.
  bool PutGameSaveBack(const ByteString& game_save) {
    std::string restored;
    int result = WriteShortLivedFile(files_, machine_, folder_, upper_, game_save, OwnerAndMode(), restored);
    if (result == 0) result = files_.Rename(restored, former_);
    if (result != 0) {
      if (!restored.empty()) files_.Remove(restored);
      result_.new_in_place = true;
      return Fail(SaveStep::kReplace, result);
    }
    return Changed();
  }

  // The step that commits the save: `source`, the former file, takes the
  // name player.old. Where it cannot, the former file goes back as player.dat.
  bool KeepAsBackup(std::string& source) {
    const std::string wanted = MatchCase("player.old", NameOf(former_));
    const std::string target = JoinPath(folder_, wanted);
    const std::vector<FolderEntry> older = EntriesNamed(entries_, "player.old");
    // One older backup in another case is the same file where the disk
    // ignores case, and one of its own where it does not.
    bool apart = true;
    if (older.size() == 1 && older[0].name != wanted) {
      FileStatus status;
      apart = files_.StatusOf(target, false, status) == -ENOENT;
    }
    const int kept = files_.Rename(source, target);
    if (kept != 0) {
      if (PutFormerBack(source)) Fail(SaveStep::kKeepBackup, kept);
      return false;
    }
    source.clear();
    // No folder keeps two names that differ only in case. Where the disk
    // ignores case, the rename replaced the older backup and the name is
    // spelt as the disk chose: a rename of a file to its own name in
    // another case would free its clusters on fusefat.
    for (const FolderEntry& entry : older) {
      if (apart && entry.name != wanted) files_.Remove(JoinPath(folder_, entry.name));
    }
    return true;
  }

  // Makes `former_copy` (the displaced file, or the backup made before the
  // rename) player.dat again; false with the failure recorded when it cannot.
  bool PutFormerBack(std::string& former_copy) {
    const std::string path = former_copy;
    former_copy.clear();
    if (displaced_ && files_.Exchange(path, former_) == 0) {
      // The short-lived name holds the new file again, and goes.
      displaced_ = false;
      fresh_ = path;
      return true;
    }
    const int back = files_.Rename(path, former_);
    if (back == 0) return true;
    // The former file stays, under a name of its own that no later save
    // takes for a dead save's file, and the message names it.
    result_.new_in_place = true;
    KeepApart(path);
    return Fail(SaveStep::kReplace, back);
  }

  // Gives the file at `path` the first free name PLAYER.001 to PLAYER.999
  // (in the folder's case), kept in `result_`; where none can be given it
  // keeps its own.
  void KeepApart(const std::string& path) {
    for (int i = 1; i <= kApartNames; ++i) {
      std::string name = "player." + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i);
      if (upper_) name = UpperCase(name);
      const int renamed = RenameWithoutReplacing(files_, path, JoinPath(folder_, name));
      if (renamed == 0) {
        result_.kept_apart = name;
        return;
      }
      if (renamed != -EEXIST) break;
    }
    result_.kept_apart = NameOf(path);
  }

  bool Exists(const std::string& path) {
    FileStatus status;
    return files_.StatusOf(path, false, status) != -ENOENT;
  }

  bool SyncFolder() {
    const int synced = files_.SyncFolder(folder_);
    if (synced == 0) return true;
    result_.new_in_place = true;
    return Fail(SaveStep::kSyncFolder, synced);
  }

  // Removes the short-lived files of this save that are still there.
  void RemoveOwnFiles() {
    for (std::string* own : {&fresh_, &backup_}) {
      if (!own->empty()) files_.Remove(*own);
      own->clear();
    }
  }

  // Gives a new file the owner, group and mode of the former one; what the
  // disk cannot keep is no failure. The owner comes first: changing it
  // clears the set-id bits.
  PrepareNewFile OwnerAndMode() {
    return [this](int handle) {
      if (!former_.empty()) {
        const int owned = files_.SetOwnerLike(handle, former_);
        // A former file gone meanwhile is no failure here: the check before the replace finds it gone.
        if (owned != 0 && owned != -ENOENT && !DiskLacks(owned) && owned != -EINVAL) return owned;
      }
      if (mode_ == kNoMode) return 0;
      const int moded = files_.SetMode(handle, mode_);
      return moded == 0 || DiskLacks(moded) || moded == -EINVAL ? 0 : moded;
    };
  }

  bool LockStillHeld() {
    const LockResult held = lock_->Check();
    return held.Done() || FailAtLock(held);
  }

  bool FailAtLock(const LockResult& lock) {
    if (result_.outcome == SaveOutcome::kFailed) return false;
    Fail(SaveStep::kLock, lock.error);
    result_.lock = lock.outcome;
    result_.lock_file = lock_->Found();
    // Only the disk's failure has a system's reason; the rest are the lock's own.
    if (lock.outcome != LockOutcome::kDiskFailed) result_.error = 0;
    return false;
  }

  // True when `now`, player.dat as just read, is still what was loaded; a
  // file gone or grown is a change, a read that fails a failure.
  bool StillLoaded(const FileContents& now, SaveStep step) {
    if (now.outcome == ReadOutcome::kFailed && now.error != -ENOENT) return Fail(step, now.error);
    if (now.outcome != ReadOutcome::kRead || now.bytes != loaded_) return Changed();
    return true;
  }

  // A save folder that cannot be found: a change when it held the loaded
  // player.dat and the folder around it lists without it, else a failure.
  bool FolderMissing(const DosPath& dos_path) {
    const std::vector<std::string> parts = dos_path.Parts();
    if (parts.empty()) return Fail(SaveStep::kFindFolder, -ENOENT);
    const std::string& name = parts.back();
    const std::optional<std::string> parent = parts.size() == 1
                                                  ? std::optional<std::string>("")
                                                  : ResolvePath(files_, dos_path.Parent(), EntryKind::kFolder);
    const FolderEntries around = parent ? files_.ListFolder(*parent) : nullptr;
    if (!around || FindEntry(*around, name, EntryKind::kFolder)) return Fail(SaveStep::kFindFolder, -EIO);
    return loaded_.empty() ? Fail(SaveStep::kFindFolder, -ENOENT) : Changed();
  }

  bool Fail(SaveStep step, int error) {
    if (result_.outcome != SaveOutcome::kFailed) {
      result_.outcome = SaveOutcome::kFailed;
      result_.step = step;
      result_.error = error < 0 ? error : -EIO;
    }
    return false;
  }

  bool Changed() {
    result_.outcome = SaveOutcome::kChangedOnDisk;
    return false;
  }

  FileSystem& files_;
  Machine& machine_;
  const ByteString& loaded_;
  const ByteString& image_;
  const KeepFormerFile& keep_;
  std::string folder_;
  bool upper_ = true;  // new names in upper case, as the folder's own
  std::optional<SaveLock> lock_;
  std::vector<FolderEntry> entries_;
  std::string former_;  // player.dat as the disk spells it; "" on a first save
  int mode_ = kNoMode;
  std::string fresh_;       // the short-lived file that holds the new image
  std::string backup_;      // the short-lived name of the former file, where the disk cannot exchange
  bool displaced_ = false;  // `fresh_` holds what an exchange displaced
  SaveResult result_;
};

}  // namespace

SaveResult ReplacePlayerFile(FileSystem& files, Machine& machine, const DosPath& folder_dos_path,
                             const ByteString& loaded, const ByteString& image, const KeepFormerFile& keep) {
  return Save(files, machine, loaded, image, keep).Run(folder_dos_path);
}

}  // namespace tamberlyx
