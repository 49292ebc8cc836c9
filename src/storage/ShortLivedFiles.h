#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "storage/FileSystem.h"
#include "storage/Machine.h"
#include "text/ByteString.h"

namespace tamberlyx {

// A name for a short-lived file, 8.3 as FAT wants: "tlx", five letters and
// digits drawn from `random`, ".tmp"; in upper case when `upper`.
std::string NewShortLivedName(std::uint64_t random, bool upper);

// True for the names of short-lived files: those of a save in progress, or
// left by one that died (TLXnnnnn.TMP, TAMBERLX.TMP), in any case.
bool IsShortLivedName(const std::string& name);

// Writes every byte of `bytes` to the open file `handle`, going on after
// short writes; 0, or -errno (-EIO for a write that takes nothing).
int WriteAll(FileSystem& files, int handle, const ByteString& bytes);

// Runs on a new file's handle before its bytes are written (to give it an
// owner and a mode); 0 or -errno.
using PrepareNewFile = std::function<int(int handle)>;

// Creates the file `path`, never through a link and never over anything,
// runs `prepare` on it, writes every byte of `bytes`, syncs and closes it:
// 0, or -errno and nothing of it is left.
int WriteNewFile(FileSystem& files, const std::string& path, const ByteString& bytes,
                 const PrepareNewFile& prepare = nullptr);

// Writes `bytes` as WriteNewFile does to a short-lived file of a new name in
// `folder` (in upper case when `upper`, drawn from `machine`'s random
// numbers), another name being drawn while one is taken; its path goes to
// `path`. 0 or -errno.
int WriteShortLivedFile(FileSystem& files, Machine& machine, const std::string& folder, bool upper,
                        const ByteString& bytes, const PrepareNewFile& prepare, std::string& path);

// Renames `from` to `to` without ever replacing a file there (-EEXIST): a
// no-replace rename, else a second name and the first removed, else, where
// the disk has neither, a plain rename right after `still_free` (by default:
// nothing at `to`) says that the name is free. 0 or -errno.
int RenameWithoutReplacing(FileSystem& files, const std::string& from, const std::string& to,
                           const std::function<int()>& still_free = nullptr);

}  // namespace tamberlyx
