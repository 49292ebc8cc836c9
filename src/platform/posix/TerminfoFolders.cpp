#include "platform/posix/TerminfoFolders.h"

#include <unistd.h>
#ifdef HAVE_GETAUXVAL
#include <sys/auxv.h>
#endif

#include <cstdlib>

namespace tamberlyx {

namespace {

// Where the distributions keep terminal descriptions: the local ones first,
// then Debian's, Fedora's and Arch's, then those of systems that keep them
// with the libraries (openSUSE, Slackware). An ncurses built elsewhere knows
// only its own.
constexpr const char* kTerminfoFolders = "/etc/terminfo:/lib/terminfo:/usr/share/terminfo:/usr/lib/terminfo";

// The program's own file as an absolute path: as /proc names it, else (a
// root without /proc) as it was started where that was by a full path.
std::string ProgramFile() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) return std::string(path, static_cast<std::size_t>(length));
#ifdef HAVE_GETAUXVAL
  const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started != nullptr && started[0] == '/') return started;
#endif
  return "";
}

}  // namespace

std::string TerminfoSearchList(const char* current) {
  if (current == nullptr || *current == '\0') return kTerminfoFolders;
  return std::string(current) + ":" + kTerminfoFolders;
}

std::string OwnTerminfoFolder() {
  const std::string program = ProgramFile();
  const std::size_t slash = program.rfind('/');
  if (program.empty() || slash == std::string::npos) return "";
  return program.substr(0, slash) + "/../share/tamberlyx/term-descriptions";
}

void SearchEveryTerminfoFolder() {
  std::string list = TerminfoSearchList(std::getenv("TERMINFO_DIRS"));
  // The system's own descriptions first; the program's only where the system has none.
  if (const std::string own = OwnTerminfoFolder(); !own.empty() && own.find(':') == std::string::npos) {
    list += ":" + own;
  }
  setenv("TERMINFO_DIRS", list.c_str(), 1);
}

}  // namespace tamberlyx
