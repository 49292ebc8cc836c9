#include "storage/SaveFile.h"

#include "state/ProgramTexts.h"
#include "storage/FileErrorTrap.h"
#include "storage/SavePaths.h"

namespace tamberlyx {

namespace {

constexpr mode_t kNewFileMode = 0644;

// Where the new player.dat goes, and what the former one was like.
struct SaveTarget {
  std::string path;
  bool former_exists = false;
  mode_t mode = kNewFileMode;
};

bool HasLowerCase(const std::string& text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

SaveTarget LocateTarget(const EditorState& state, FileSystem& files) {
  SaveTarget target;
  if (auto former = files.Resolve(PositionPath(state.BasePath, state.CurrentPosition, "\\player.dat"))) {
    target.path = *former;
    target.former_exists = true;
    const int mode = files.ModeOf(*former);
    if (mode >= 0) target.mode = static_cast<mode_t>(mode);
    return target;
  }
  const ByteString folder_dos = PositionPath(state.BasePath, state.CurrentPosition, "");
  const std::string folder = files.Resolve(folder_dos).value_or(folder_dos);
  target.path = JoinPath(folder, HasLowerCase(NameOf(folder)) ? "player.dat" : "PLAYER.DAT");
  return target;
}

void RemoveOldBackup(const EditorState& state, FileSystem& files, FileErrorTrap& trap) {
  if (auto backup = files.Resolve(PositionPath(state.BasePath, state.CurrentPosition, "\\player.old"))) {
    trap.Step(files.Remove(*backup));
  } else {
    trap.Fail();
  }
}

// Renames the former player.dat to player.old, in the case of its own name;
// false when a player.old of any spelling is still there or the rename failed.
bool KeepAsBackup(FileSystem& files, const std::string& former) {
  const std::string backup = JoinPath(FolderOf(former), MatchCase("player.old", NameOf(former)));
  if (files.Resolve(backup)) return false;
  return files.RenameNoReplace(former, backup) == 0;
}

void WriteImage(FileSystem& files, int handle, const ByteString& image, FileErrorTrap& trap) {
  std::size_t done = 0;
  while (done < image.size()) {
    const long count = files.Write(handle, image.data() + done, image.size() - done);
    if (count <= 0) {
      if (count == 0) trap.Fail();
      trap.Step(count);
      return;
    }
    done += static_cast<std::size_t>(count);
  }
}

void ShowSaveFailure(Console& console) {
  console.Beep();
  console.Beep();
  console.PrintLine("");
  console.PrintLine("An error occurred during the save.  Files may have been corrupted.");
  console.PrintLine(kPressAKey);
  console.WaitKey();
  console.ClearScreen();
}

}  // namespace

void SaveFileImage(EditorState& state, Console& console, FileSystem& files) {
  FileErrorTrap trap(state.IoErrorFlag);
  const SaveTarget target = LocateTarget(state, files);
  RemoveOldBackup(state, files, trap);
  state.IoErrorFlag = 0;
  // Without a backup the former file would be the only copy of the character,
  // and writing over it could lose it: the save stops here instead.
  if (target.former_exists && !KeepAsBackup(files, target.path)) trap.Fail();
  const int handle = state.IoErrorFlag == 0 ? trap.Step(files.OpenForWriting(target.path, target.mode)) : -1;
  if (state.IoErrorFlag == 0) {
    WriteImage(files, handle, state.FileImage, trap);
    trap.Step(files.Sync(handle));
    trap.Step(files.Close(handle));
    if (state.IoErrorFlag == 0) trap.Step(files.SyncFolder(FolderOf(target.path)));
  }
  if (state.IoErrorFlag == 0) return;
  ShowSaveFailure(console);
}

}  // namespace tamberlyx
