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
  kRemoveBackup,
  kMakeBackup,
  kReplace,
  kSyncFolder,
};

// What a save did: the outcome and, when it failed, the step, the system's
// reason and what became of the older player.old.
struct SaveResult {
  SaveOutcome outcome = SaveOutcome::kSaved;
  SaveStep step = SaveStep::kNone;
  int error = 0;              // errno of the failing step
  bool backup_removed = false;  // the older player.old was deleted
  bool backup_made = false;     // player.old is now the former player.dat too
};

// True for the names of the save's short-lived files: those of a save in
// progress, or left by a save that died (TLXnnnnn.TMP, TAMBERLX.TMP), in any case.
bool IsShortLivedName(const std::string& name);

// Makes `image` the player.dat of the folder at `folder_dos_path` in one step,
// the former player.dat becoming player.old, unless the player.dat on disk is
// no longer `loaded` or is gone (kChangedOnDisk: nothing of it changes); an
// empty `loaded` is a position without player.dat. One save of a folder runs
// at a time. At every instant player.dat is whole: the former file until it
// is replaced, `image` after it. After kFailed player.dat is the former file
// and this save's files are gone, except when only the final sync of the
// folder failed.
SaveResult ReplacePlayerFile(FileSystem& files, const ByteString& folder_dos_path, const ByteString& loaded,
                             const ByteString& image);

}  // namespace tamberlyx
