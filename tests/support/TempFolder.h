/*
 * Gives a test its own scratch folder and helpers to fill and inspect it. Relative paths given to
 * the helpers resolve inside that folder while the object lives. The current folder belongs to the
 * whole process, so nested objects must end in reverse order.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tamberlyx::testing {

// A fresh folder that is the current folder while the object lives.
class TempFolder {
 public:
  TempFolder() {
    // A name nobody else has yet, made the way mkdtemp does, on every platform.
    std::random_device seed;
    std::mt19937_64 random(seed());
    // create_directory returns false when the name already exists, so a clash draws another
    // number.
    do {
      path_ = std::filesystem::temp_directory_path() / ("tamberlyx-test-" + std::to_string(random() % 1000000000));
    } while (!std::filesystem::create_directory(path_));
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempFolder() {
    // Step out first, since some platforms refuse to remove a current folder.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    // A test may have taken away rights on the folder, which would block its removal.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same folder twice.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  // A bare "DESC" has no parent to create; "SAVE1/DESC" creates SAVE1 first.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::optional<std::string> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // An empty file yields an empty string, not nullopt.
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in `folder`, sorted, joined with blanks.
inline std::string Listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration order is unspecified.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

}  // namespace tamberlyx::testing
