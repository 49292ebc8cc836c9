/*
 * Answers repeated questions about the current folder, named by an empty path, from memory.
 * Copying and sharing reads use the same kept listing.
 */
#include "storage/ListedOnce.h"

namespace tamberlyx {

int ListedOnce::EnterFolder(const std::string& folder) {
  // Both are dropped before the move, so even a failed one leaves no stale answer.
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
  const FolderListing listing = ShareListing(folder);
  if (listing.error != 0) return listing.error;
  // The caller gets its own copy, so its edits cannot reach the shared listing.
  entries = *listing.entries;
  return 0;
}

FolderListing ListedOnce::ShareListing(const std::string& folder) {
  if (!folder.empty()) return disk_.ShareListing(folder);
  if (listing_) return {listing_, 0};
  FolderListing listing = disk_.ShareListing(folder);
  listing_ = listing.entries;
  return listing;
}

}  // namespace tamberlyx
