#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storage/DosPath.h"
#include "storage/FileSystem.h"

namespace tamberlyx {

// The entry of `entries` that stands for `name` and is of `kind`: the one
// spelt exactly so, else the first, in byte order, that differs from it only
// in the case of ASCII letters; nullopt when there is none.
std::optional<std::string> FindEntry(const std::vector<FolderEntry>& entries, const std::string& name,
                                     EntryKind kind);

// Every entry of `entries`, of any kind, whose name differs from `name` at
// most in the case of ASCII letters.
std::vector<FolderEntry> EntriesNamed(const std::vector<FolderEntry>& entries, const std::string& name);

// The host path of the DOS path `dos_path`: each part but the last found as a folder, the last as an entry of
// `last_kind`; nullopt when a part is missing.
std::optional<std::string> ResolvePath(FileSystem& files, const DosPath& dos_path, EntryKind last_kind);

}  // namespace tamberlyx
