#include "storage/GameFolder.h"

#include <filesystem>

#include "state/EditorState.h"
#include "storage/NameLookup.h"
#include "storage/SavePaths.h"

namespace tamberlyx {

// Host paths are UTF-8 everywhere; Windows' narrow names would be its ANSI code page.
std::error_code EnterGameFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::current_path(std::u8string(folder.begin(), folder.end()), error);
  return error;
}

std::string CurrentFolderName() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return ".";
  const std::u8string name = current.u8string();
  return std::string(name.begin(), name.end());
}

bool HoldsSaveFolders(FileSystem& files) {
  const std::optional<std::vector<FolderEntry>> entries = files.ListFolder("");
  if (!entries) return false;
  for (int position = 1; position <= kPositionCount; ++position) {
    if (FindEntry(*entries, PositionPath("", position, ""), EntryKind::kFolder)) return true;
  }
  return false;
}

}  // namespace tamberlyx
