#pragma once

#include <string>

#include "console/ByteString.h"
#include "storage/FileSystem.h"

namespace tamberlyx {

// How a save went.
enum class SaveOutcome { kSaved, kFailed, kChangedOnDisk };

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
  int error = 0;  // -errno of the failing step
  bool new_in_place = false;
};

// Makes `image` the player.dat of the folder at `folder_dos_path` in one step,
// the former player.dat becoming player.old in the same step, unless the
// player.dat on disk is no longer `loaded` or is gone (kChangedOnDisk); an
// empty `loaded` is a position without player.dat. One save of a folder runs
// at a time. At every instant player.dat is whole. Unless it says kSaved,
// player.dat and player.old hold what they held before, each a file of its
// own, and no file of this save is left (see SaveResult for the exceptions).
SaveResult ReplacePlayerFile(FileSystem& files, const ByteString& folder_dos_path, const ByteString& loaded,
                             const ByteString& image);

}  // namespace tamberlyx
