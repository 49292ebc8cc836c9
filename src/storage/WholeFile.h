#pragma once

#include <string>
#include <vector>

#include "storage/DosPath.h"
#include "storage/FileSystem.h"
#include "text/ByteString.h"

namespace tamberlyx {

// How reading one file went.
enum class ReadOutcome { kRead, kTooLong, kFailed };

struct FileContents {
  ReadOutcome outcome = ReadOutcome::kFailed;
  ByteString bytes;  // every byte of the file when kRead, else empty
  int error = 0;     // when kFailed: -errno of the open or read that failed
};

// Reads the file open as `handle` whole from where it stands, up to `limit`
// bytes (32,767 unless said); the handle stays open.
FileContents ReadOpenFile(FileSystem& files, int handle, std::size_t limit = kByteStringLimit);

// Reads the regular file at host path `path` whole, up to `limit` bytes
// (32,767 unless said). Never creates anything and leaves no file open.
FileContents ReadFileAt(FileSystem& files, const std::string& path, std::size_t limit = kByteStringLimit);

// Returns the file at `dos_path`, its parts found in any letter case, whole;
// empty when it is missing, unreadable, empty or longer than 32,767 bytes.
// Never creates anything and leaves no file open.
ByteString ReadWholeFile(FileSystem& files, const DosPath& dos_path);

// The files called `names` in the folder at `dos_folder`, each found in any
// letter case and read whole as ReadWholeFile reads one, in that order; the
// folder is found and listed once for all of them.
std::vector<ByteString> ReadWholeFilesIn(FileSystem& files, const DosPath& dos_folder,
                                         const std::vector<std::string>& names);

// Reads the regular file at host path `path` whole as ReadFileAt does, but
// refuses a link at the end of the path (-ELOOP): for files a link could
// make stand for another one (kept copies, PLAYER.OLD).
FileContents ReadUnlinkedFile(FileSystem& files, const std::string& path);

}  // namespace tamberlyx
