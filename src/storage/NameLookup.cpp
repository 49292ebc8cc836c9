/*
 * Matches DOS names, where case does not count, to the names really found on disk. Resolving a
 * path walks it part by part, listing each folder reached so far and picking the entry there.
 */
#include "storage/NameLookup.h"

#include <cstddef>

#include "storage/SavePaths.h"

namespace tamberlyx {

std::optional<std::string> FindEntry(const std::vector<FolderEntry>& entries, const std::string& name,
                                     EntryKind kind) {
  std::optional<std::string> found;
  for (const FolderEntry& entry : entries) {
    if (entry.kind != kind || !SameIgnoringCase(entry.name, name)) continue;
    if (entry.name == name) return entry.name;
    // Keeping the smallest name makes the result independent of listing order: for "save" among
    // "Save" and "SAVE", "SAVE" wins, as 'A' sorts before 'a'.
    if (!found || entry.name < *found) found = entry.name;
  }
  return found;
}

std::vector<FolderEntry> EntriesNamed(const std::vector<FolderEntry>& entries, const std::string& name) {
  std::vector<FolderEntry> named;
  for (const FolderEntry& entry : entries) {
    if (SameIgnoringCase(entry.name, name)) named.push_back(entry);
  }
  return named;
}

std::optional<std::string> ResolvePath(FileSystem& files, const DosPath& dos_path, EntryKind last_kind) {
  const std::vector<std::string> parts = dos_path.Parts();
  if (parts.empty()) return std::nullopt;
  std::string resolved;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const FolderEntries entries = files.ListFolder(resolved);
    if (!entries) return std::nullopt;
    // With three parts, the first two must be folders and only the third is sought as `last_kind`.
    const EntryKind kind = i + 1 == parts.size() ? last_kind : EntryKind::kFolder;
    const std::optional<std::string> name = FindEntry(*entries, parts[i], kind);
    if (!name) return std::nullopt;
    resolved = JoinPath(resolved, *name);
  }
  return resolved;
}

}  // namespace tamberlyx
