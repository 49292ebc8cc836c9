// Every save keeps the file it replaces in the user's state folder: for the
// whole test run that is a fresh folder of the run's own, never the home of
// whoever runs the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

class PrivateStateFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("tamberlyx-test-state-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
    const std::string path = folder_.string();
#ifdef _WIN32
    _putenv_s("LOCALAPPDATA", path.c_str());
#else
    setenv("XDG_STATE_HOME", path.c_str(), 1);
#endif
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

const auto* const kPrivateStateFolder = ::testing::AddGlobalTestEnvironment(new PrivateStateFolder);

}  // namespace
