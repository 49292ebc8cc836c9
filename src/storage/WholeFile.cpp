#include "storage/WholeFile.h"

#include <array>

#include "storage/FileErrorTrap.h"

namespace tamberlyx {

void ReadWholeFile(EditorState& state, FileSystem& files, const ByteString& dos_path) {
  state.IoErrorFlag = 0;
  state.ReadBuffer.clear();
  FileErrorTrap trap(state.IoErrorFlag);
  const std::optional<std::string> path = files.Resolve(dos_path);
  if (!path) return;
  const int handle = trap.Step(files.OpenForReading(*path));
  if (state.IoErrorFlag != 0) {
    state.IoErrorFlag = 0;
    return;
  }
  std::array<char, 4096> chunk;
  for (;;) {
    const long count = trap.Step(files.Read(handle, chunk.data(), chunk.size()));
    if (count > 0) {
      state.ReadBuffer.append(chunk.data(), static_cast<std::size_t>(count));
      if (state.ReadBuffer.size() > kByteStringLimit) trap.Fail();
    }
    if (state.IoErrorFlag != 0) {
      state.ReadBuffer.clear();
      break;
    }
    if (count == 0) break;
  }
  // Everything wanted has been read or dropped by now; a failing close changes neither.
  files.Close(handle);
  state.IoErrorFlag = 0;
}

}  // namespace tamberlyx
