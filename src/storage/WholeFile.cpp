/*
 * Reads whole files into byte strings under a size limit. The readers by host path open the file
 * and pass the handle to ReadOpened, which reads it through ReadOpenFile and closes it. The
 * readers by DOS path first resolve the names on disk, then go through ReadFileAt and return only
 * the bytes, so a failure looks the same as an empty file.
 */
#include "storage/WholeFile.h"

#include <array>
#include <optional>

#include "storage/NameLookup.h"
#include "storage/SavePaths.h"

namespace tamberlyx {

FileContents ReadOpenFile(FileSystem& files, int handle, std::size_t limit) {
  FileContents contents;
  std::array<char, 4096> chunk;
  for (;;) {
    const long count = files.Read(handle, chunk.data(), chunk.size());
    if (count < 0) {
      contents.error = static_cast<int>(count);
      break;
    }
    if (count == 0) {
      contents.outcome = ReadOutcome::kRead;
      break;
    }
    contents.bytes.append(chunk.data(), static_cast<std::size_t>(count));
    // Checked after each chunk, so memory use passes the limit by at most one chunk. A file of
    // exactly `limit` bytes is accepted: with 32,767, eight full chunks make 32,768 and are
    // refused.
    if (contents.bytes.size() > limit) {
      contents.outcome = ReadOutcome::kTooLong;
      break;
    }
  }
  // Drops what was read before an error or the limit, so that part of a file can't pass for a
  // whole one.
  if (contents.outcome != ReadOutcome::kRead) contents.bytes.clear();
  return contents;
}

namespace {

FileContents ReadOpened(FileSystem& files, int handle, std::size_t limit = kByteStringLimit) {
  // A negative handle is the -errno of the open, which lets callers pass the result of an open
  // straight in.
  if (handle < 0) {
    FileContents failed;
    failed.error = handle;
    return failed;
  }
  FileContents contents = ReadOpenFile(files, handle, limit);
  // Everything wanted has been read or dropped by now; a failing close changes neither.
  files.Close(handle);
  return contents;
}

}  // namespace

FileContents ReadFileAt(FileSystem& files, const std::string& path, std::size_t limit) {
  return ReadOpened(files, files.OpenForReading(path), limit);
}

std::vector<ByteString> ReadWholeFilesIn(FileSystem& files, const DosPath& dos_folder,
                                         const std::vector<std::string>& names) {
  // One slot per name from the start: a name not found leaves its slot empty, and the others keep
  // their positions.
  std::vector<ByteString> read(names.size());
  const std::optional<std::string> folder = ResolvePath(files, dos_folder, EntryKind::kFolder);
  if (!folder) return read;
  const FolderEntries entries = files.ListFolder(*folder);
  if (!entries) return read;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::optional<std::string> name = FindEntry(*entries, names[i], EntryKind::kFile);
    if (name) read[i] = ReadFileAt(files, JoinPath(*folder, *name)).bytes;
  }
  return read;
}

FileContents ReadUnlinkedFile(FileSystem& files, const std::string& path) {
  return ReadOpened(files, files.OpenUnlinked(path));
}

ByteString ReadWholeFile(FileSystem& files, const DosPath& dos_path) {
  const std::optional<std::string> path = ResolvePath(files, dos_path, EntryKind::kFile);
  if (!path) return {};
  return ReadFileAt(files, *path).bytes;
}

}  // namespace tamberlyx
