#pragma once

#include <string>
#include <utility>
#include <vector>

#include "text/ByteString.h"

namespace tamberlyx {

// A path as the editor spells it, in the DOS way: parts split at
// backslashes (slashes too), each found on the disk in any letter case.
// Host paths, which the file system takes, are plain strings, spelt as the
// disk spells them; a DOS path becomes one only through ResolvePath.
class DosPath {
 public:
  explicit DosPath(ByteString text) : text_(std::move(text)) {}

  const ByteString& Text() const { return text_; }

  // Its parts, empty parts dropped.
  std::vector<std::string> Parts() const;

  // The path of the folder that holds it: empty for a path of one part.
  DosPath Parent() const;

 private:
  ByteString text_;
};

}  // namespace tamberlyx
