#include "storage/WholeFile.h"

#include <array>
#include <optional>

#include "storage/NameLookup.h"

namespace tamberlyx {

FileContents ReadFileAt(FileSystem& files, const std::string& path) {
  FileContents contents;
  const int handle = files.OpenForReading(path);
  if (handle < 0) {
    contents.error = handle;
    return contents;
  }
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
    if (contents.bytes.size() > kByteStringLimit) {
      contents.outcome = ReadOutcome::kTooLong;
      break;
    }
  }
  // Everything wanted has been read or dropped by now; a failing close changes neither.
  files.Close(handle);
  if (contents.outcome != ReadOutcome::kRead) contents.bytes.clear();
  return contents;
}

ByteString ReadWholeFile(FileSystem& files, const ByteString& dos_path) {
  const std::optional<std::string> path = ResolvePath(files, dos_path, EntryKind::kFile);
  if (!path) return {};
  return ReadFileAt(files, *path).bytes;
}

}  // namespace tamberlyx
