#include "storage/GameFolder.h"

#include <filesystem>

#include "storage/NameLookup.h"
#include "storage/SavePaths.h"

namespace tamberlyx {

std::error_code EnterGameFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::current_path(folder, error);
  return error;
}

std::string CurrentFolderName() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string(".") : current.string();
}

bool HoldsSaveFolders(FileSystem& files) {
  for (int position = 1; position <= 4; ++position) {
    if (ResolvePath(files, PositionPath("", position, ""), EntryKind::kFolder)) return true;
  }
  return false;
}

}  // namespace tamberlyx
