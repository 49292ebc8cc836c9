/*
 * Splits a path at either separator and rebuilds its parent from the parts left.
 */
#include "storage/DosPath.h"

namespace tamberlyx {

std::vector<std::string> DosPath::Parts() const {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text_) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(std::move(part));
      // A moved-from string has no specified content, so it is emptied before reuse.
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

DosPath DosPath::Parent() const {
  std::vector<std::string> parts = Parts();
  if (!parts.empty()) parts.pop_back();
  ByteString parent;
  // "A/B\C" becomes "A\B\", ending in a backslash.
  for (const std::string& part : parts) parent += part + "\\";
  return DosPath(parent);
}

}  // namespace tamberlyx
