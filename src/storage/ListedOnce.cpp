#include "storage/ListedOnce.h"

namespace tamberlyx {

int ListedOnce::EnterFolder(const std::string& folder) {
  listing_.reset();
  current_.reset();
  return disk_.EnterFolder(folder);
}

std::string ListedOnce::CurrentFolder() {
  if (!current_) current_ = disk_.CurrentFolder();
  return *current_;
}

int ListedOnce::ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  if (!folder.empty()) return disk_.ReadFolder(folder, entries);
  if (listing_) {
    entries = *listing_;
    return 0;
  }
  const int listed = disk_.ReadFolder(folder, entries);
  if (listed == 0) listing_ = entries;
  return listed;
}

}  // namespace tamberlyx
