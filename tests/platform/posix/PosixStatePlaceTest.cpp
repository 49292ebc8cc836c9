/*
 * Checks which state folder, home and remark a PosixStatePlace gives when root runs with or
 * without SUDO_UID. Each case forks a child that sets its own environment, asks the place and
 * sends the three answers back through a pipe, one to a line. The parent splits them again and
 * compares them with the folders it named in HOME and XDG_STATE_HOME. Without root, or without a
 * user called nobody, the test is skipped.
 */
#include "platform/posix/PosixStatePlace.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tamberlyx {
namespace {

struct Answer {
  std::string folder;
  std::string home;
  std::string remark;
};

// What a state place of a process started with `variables` set (and
// SUDO_UID unset unless among them) answers: a child's, since whose state
// a process keeps is worked out once.
Answer AskAChild(const std::vector<std::pair<const char*, std::string>>& variables) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    // The tests may themselves be run through sudo, whose variables the child would inherit and
    // the "no sudo" case would then fail.
    unsetenv("SUDO_UID");
    unsetenv("SUDO_GID");
    for (const auto& [name, value] : variables) setenv(name, value.c_str(), 1);
    PosixStatePlace place;
    const std::string text = place.Folder() + "\n" + place.Home() + "\n" + place.Remark() + "\n";
    write(out[1], text.data(), text.size());
    // Leaves at once, so that the copy neither goes on with the remaining tests nor flushes output
    // buffered by the parent.
    _exit(0);
  }
  // Reading ends only when no write end is open, so the parent must close its own or wait forever.
  close(out[1]);
  std::string text;
  char buffer[512];
  for (long count; (count = read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(count));
  close(out[0]);
  waitpid(child, nullptr, 0);
  Answer answer;
  std::size_t at = 0;
  // The order must match the one the child wrote. An empty remark still has its newline and reads
  // as an empty string; if the child ended early, the parts not received stay empty.
  for (std::string* part : {&answer.folder, &answer.home, &answer.remark}) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    *part = text.substr(at, end - at);
    at = end + 1;
  }
  return answer;
}

TEST(PosixStatePlace, SudoCountsOnlyForAUserWhoseHomeIsTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "only root is run by sudo";
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("tamberlyx-home-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
  struct Case {
    const char* label;
    std::string sudo_uid;
    bool remark;
  };
  // nobody's home, /nonexistent, is not there: the history stays root's own and a line says so.
  const Case cases[] = {
      {"no sudo", "", false},
      {"sudo by a user whose home is missing", std::to_string(nobody->pw_uid), true},
      {"sudo by a number that names no user", "4000000", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::pair<const char*, std::string>> variables = {{"HOME", home.string()},
                                                                  {"XDG_STATE_HOME", (home / "state").string()}};
    // An empty sudo_uid leaves the variable unset rather than set to nothing.
    if (!c.sudo_uid.empty()) variables.emplace_back("SUDO_UID", c.sudo_uid);
    const Answer answer = AskAChild(variables);
    EXPECT_EQ(answer.folder, (home / "state" / "tamberlyx").string());
    EXPECT_EQ(answer.home, home.string());
    EXPECT_EQ(!answer.remark.empty(), c.remark) << answer.remark;
    // Asking must not create the missing home.
    EXPECT_FALSE(std::filesystem::exists("/nonexistent"));
  }
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace tamberlyx
