#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "storage/DosPath.h"
#include "storage/FileSystem.h"
#include "storage/Machine.h"
#include "storage/SaveLock.h"
#include "text/ByteString.h"

namespace tamberlyx {

// How a save went: saved; failed at a step; refused because PLAYER.DAT is
// no longer what was loaded; refused because another program has files of
// the save folder open.
enum class SaveOutcome { kSaved, kFailed, kChangedOnDisk, kInUse };

// The step of a save that failed.
enum class SaveStep {
  kNone,
  kFindFolder,
  kLock,
  kReadFormer,
  kCleanUp,
  kWriteNew,
  kMakeBackup,
  kReplace,
  kReadBack,
  kKeepBackup,
  kSyncFolder,
};

// What a save did: the outcome and, when it failed, the step and the
// system's reason. After kFailed, PLAYER.DAT and PLAYER.OLD are as they were,
// unless `new_in_place`: then PLAYER.DAT is the new file (the folder's sync
// failed, or putting the former file back did).
struct SaveResult {
  SaveOutcome outcome = SaveOutcome::kSaved;
  SaveStep step = SaveStep::kNone;
  int error = 0;  // -errno of the failing step; at kLock, only when the disk failed (kDiskFailed)
  LockOutcome lock = LockOutcome::kDone;  // kLock: what the lock came to
  bool new_in_place = false;
  std::vector<ProcessUsing> users;         // kInUse: the programs that have files of the folder open
  std::optional<LockFileFound> lock_file;  // kLock: the lock file in the way
  std::string kept_apart;                  // a file the save could not put back, kept under this name
};

// Keeps `former`, the file a save is about to replace, in the history
// before anything in the save folder changes; 0 or -errno (the save goes on
// either way).
using KeepFormerFile = std::function<int(const ByteString& former)>;

// Makes `image` the player.dat of the folder at `folder_dos_path` in one step,
// the former player.dat becoming player.old in the same step, unless the
// player.dat on disk is no longer `loaded` or is gone (kChangedOnDisk), or
// another program has a file of the folder open (kInUse); an empty `loaded`
// is a position without player.dat. `keep` gets the former file, as checked
// on disk, before anything in the folder changes. One save of a folder runs
// at a time. At every instant player.dat is whole. Unless it says kSaved,
// player.dat and player.old hold what they held before, each a file of its
// own, and no file of this save is left (see SaveResult for the exceptions).
SaveResult ReplacePlayerFile(FileSystem& files, Machine& machine, const DosPath& folder_dos_path,
                             const ByteString& loaded, const ByteString& image, const KeepFormerFile& keep = nullptr);

}  // namespace tamberlyx
