#include "platform/posix/PosixStatePlace.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tamberlyx {

namespace {

constexpr const char* kStateBelowHome = "/.local/state/tamberlyx";

// Whose state a process keeps: its own, or, for root run in a user's home,
// that user's. Worked out once: it does not change while the program runs.
struct StateOwner {
  uid_t user = static_cast<uid_t>(-1);  // -1: the process's own user
  gid_t group = static_cast<gid_t>(-1);
  std::string home;    // the home the state lies in: the user's, else HOME
  std::string remark;  // why the state is not where the user who ran sudo would look
};

// True when `home` is an absolute path to a folder owned by `user`.
bool HomeOf(const std::string& home, uid_t user) {
  struct stat status;
  return !home.empty() && home[0] == '/' && stat(home.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == user;
}

std::string OwnHome() {
  const char* home = std::getenv("HOME");
  return home != nullptr && home[0] == '/' ? home : "";
}

// Root run by sudo: the user sudo names, when their home exists and is theirs.
bool FindSudoUser(StateOwner& owner) {
  const char* sudo = std::getenv("SUDO_UID");
  if (sudo == nullptr || sudo[0] == '\0') return false;
  char* end = nullptr;
  const unsigned long user = std::strtoul(sudo, &end, 10);
  if (*end != '\0' || user == 0) return false;
  const passwd* entry = getpwuid(static_cast<uid_t>(user));
  const std::string home = entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
  if (entry == nullptr || !HomeOf(home, static_cast<uid_t>(user))) {
    owner.remark = "tamberlyx: SUDO_UID names user " + std::to_string(user) +
                   ", whose home is missing or not theirs; the history stays in root's own.";
    return false;
  }
  owner.user = static_cast<uid_t>(user);
  owner.group = entry->pw_gid;
  const char* group = std::getenv("SUDO_GID");
  if (group != nullptr && group[0] != '\0') owner.group = static_cast<gid_t>(std::strtoul(group, nullptr, 10));
  owner.home = home;
  return true;
}

StateOwner FindStateOwner() {
  StateOwner owner;
  owner.home = OwnHome();
  if (geteuid() != 0 || FindSudoUser(owner)) return owner;
  // Root in a user's home (su without -, a desktop's root shell): the history is that user's.
  struct stat status;
  if (owner.home.empty() || stat(owner.home.c_str(), &status) != 0 || status.st_uid == 0) return owner;
  owner.user = status.st_uid;
  const passwd* entry = getpwuid(status.st_uid);
  owner.group = entry != nullptr ? entry->pw_gid : status.st_gid;
  return owner;
}

const StateOwner& Owner() {
  static const StateOwner owner = FindStateOwner();
  return owner;
}

}  // namespace

std::string PosixHomeFolder() { return Owner().home; }

std::string PosixStatePlace::Folder() {
  const StateOwner& owner = Owner();
  if (owner.user != static_cast<uid_t>(-1) && std::getenv("SUDO_UID") != nullptr) return owner.home + kStateBelowHome;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/tamberlyx";
  return owner.home.empty() ? "" : owner.home + kStateBelowHome;
}

std::string PosixStatePlace::Home() { return Owner().home; }

int PosixStatePlace::GiveToOwner(const std::string& path) {
  const StateOwner& owner = Owner();
  if (owner.user == static_cast<uid_t>(-1)) return 0;
  return fchownat(AT_FDCWD, path.c_str(), owner.user, owner.group, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

std::string PosixStatePlace::Remark() { return Owner().remark; }

}  // namespace tamberlyx
