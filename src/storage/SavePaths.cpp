/*
 * Builds, splits and compares the names a save works with, purely as text: no function looks at
 * the disk, and case is handled for ASCII letters alone, whatever the locale.
 */
#include "storage/SavePaths.h"

#include <cstddef>

namespace tamberlyx {

namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

// Adds no separators: `base_path` must end with its own and `name_piece` must start with one.
DosPath PositionPath(const ByteString& base_path, int position, const ByteString& name_piece) {
  return DosPath(base_path + PositionFolderName(position) + name_piece);
}

// Holds for positions 0 to 9; '0' + 10 would be ':', not a digit.
std::string PositionFolderName(int position) { return "save" + OneByte('0' + position); }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// Characters past the end of `model`, or opposite a non-letter, keep their case.
std::string MatchCase(const std::string& name, const std::string& model) {
  std::string result = name;
  for (std::size_t i = 0; i < result.size() && i < model.size(); ++i) {
    if (IsUpper(model[i]) && IsLower(result[i])) result[i] = static_cast<char>(result[i] - 32);
    if (IsLower(model[i]) && IsUpper(result[i])) result[i] = static_cast<char>(result[i] + 32);
  }
  return result;
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  // A slash at the start is the root itself: "/save1" gives "/", not the "" that stands for a bare
  // name.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string OtherCase(const std::string& name) {
  std::string turned = name;
  for (char& c : turned) {
    // The else matters: a second plain test would turn the letter straight back.
    if (IsUpper(c)) c = static_cast<char>(c + 32);
    else if (IsLower(c)) c = static_cast<char>(c - 32);
  }
  return turned;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name, since "/" before it would point at the root.
  return folder.empty() ? name : folder + "/" + name;
}

std::string JoinPathAsSpelt(const std::string& folder, const std::string& name) {
  const std::size_t last = folder.find_last_of("/\\");
  const char separator = last == std::string::npos ? '/' : folder[last];
  std::string joined = folder;
  // A folder that already ends in its separator gets no second one: "C:\" and "save1" give
  // "C:\save1".
  if (joined.empty() || joined.back() != separator) joined += separator;
  joined += name;
  return joined;
}

}  // namespace tamberlyx
