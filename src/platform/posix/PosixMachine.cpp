#include "platform/posix/PosixMachine.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace tamberlyx {

namespace {

// More open files than this in one process are not looked at: a process
// holding that many is no DOS game, and the look stays bounded.
constexpr int kMostHandles = 4096;
// No file of /proc that is read here is longer (a stat line is under 1 KB).
constexpr std::size_t kLongestProcFile = 4096;
// Parents above this many are not walked: a cycle in a racing /proc ends here.
constexpr std::size_t kMostAncestors = 1024;

std::string ProcPath(long process, const char* name) { return "/proc/" + std::to_string(process) + "/" + name; }

// What /proc puts after the name of a file removed while open.
constexpr std::string_view kDeleted = " (deleted)";

// The start of the file at `path` (a small file of /proc); "" where it cannot be read.
std::string ReadSmallFile(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return "";
  std::string text;
  char buffer[1024];
  while (text.size() < kLongestProcFile) {
    const long count = read(file, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  close(file);
  return text;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Where the link `name` in the folder open as `at` leads, without the mark
// " (deleted)" that /proc puts after a removed file's name; "" where it cannot be read.
std::string LinkTarget(int at, const char* name) {
  std::string target(256, '\0');
  for (;;) {
    const long count = readlinkat(at, name, target.data(), target.size());
    if (count < 0) return "";
    if (static_cast<std::size_t>(count) < target.size()) {
      target.resize(static_cast<std::size_t>(count));
      break;
    }
    target.resize(target.size() * 2);
  }
  if (target.size() > kDeleted.size() && target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  return target;
}

std::string LinkTarget(const std::string& path) { return LinkTarget(AT_FDCWD, path.c_str()); }

// The process's start in clock ticks since boot; 0 where /proc does not say.
long long StartOf(long process) { return StatField(ReadSmallFile(ProcPath(process, "stat")), 22); }

// This process and those it was started from, up to (not including) init.
std::vector<long> ThisLine() {
  std::vector<long> line = {static_cast<long>(getpid())};
  for (long parent = getppid(); parent > 1 && line.size() < kMostAncestors;
       parent = static_cast<long>(StatField(ReadSmallFile(ProcPath(parent, "stat")), 4))) {
    line.push_back(parent);
  }
  return line;
}

// The folder as the system names it, with no slash at its end but the root's.
std::string Resolved(const std::string& folder) {
  std::string resolved = folder;
  if (char* real = realpath(folder.c_str(), nullptr)) {
    resolved = real;
    std::free(real);
  }
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  return resolved;
}

// True when the absolute `path` is `folder` or lies below it, in any letter
// case: on the disks that ignore case (FAT, exFAT), the game may have opened
// SAVE1/PLAYER.DAT as save1/player.dat, and /proc gives its spelling.
bool Within(std::string_view path, const std::string& folder) {
  if (path.size() < folder.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (lower(path[i]) != lower(folder[i])) return false;
  }
  return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

bool IsDosBox(const std::string& command) {
  constexpr std::string_view kDosBox = "dosbox";
  if (command.size() < kDosBox.size()) return false;
  return std::equal(kDosBox.begin(), kDosBox.end(), command.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Calls `each` with the name of every entry of the open folder `folder`
// until it returns true, then closes the folder; true when one did. Read in
// blocks straight from the system where it can: /proc's folders are many.
template <typename Each>
bool AnyEntry(int folder, Each each) {
#if defined(HAVE_GETDENTS64)
  alignas(8) char block[8192];
  for (;;) {
    const long count = getdents64(folder, block, sizeof block);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    for (long at = 0; at < count;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block + at);
      at += entry->d_reclen;
      if (entry->d_name[0] != '.' && each(entry->d_name)) {
        close(folder);
        return true;
      }
    }
  }
  close(folder);
  return false;
#else
  DIR* listing = fdopendir(folder);
  if (listing == nullptr) {
    close(folder);
    return false;
  }
  bool found = false;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] != '.' && each(entry->d_name)) {
      found = true;
      break;
    }
  }
  closedir(listing);
  return found;
#endif
}

// True when the absolute `path` lies below `folder`, in any letter case.
bool Below(std::string_view path, const std::string& folder) {
  return path.size() > folder.size() && Within(path, folder);
}

// True when the link `name` in the folder open as `at` leads below `folder`
// (a removed file's name too, which /proc marks " (deleted)"): read into a
// buffer of its own, as this is done for every open file of every process.
// The folder itself, held open by whoever lists it, holds none of its files.
bool LinkBelow(int at, const char* name, const std::string& folder) {
  char target[PATH_MAX];
  const long count = readlinkat(at, name, target, sizeof target);
  if (count <= 0 || static_cast<std::size_t>(count) >= sizeof target) {
    return count > 0 && Below(LinkTarget(at, name), folder);
  }
  std::string_view read(target, static_cast<std::size_t>(count));
  if (read.size() > kDeleted.size() && read.ends_with(kDeleted)) read.remove_suffix(kDeleted.size());
  return Below(read, folder);
}

// How the process uses `folder`, unless it is a run of this program (whose
// file is `own_program`); with `holders_only`, only a process that holds a
// file there counts, and where it stands is not looked at. The cheapest
// look comes first: most processes hold nothing there and stand elsewhere,
// and another user's cannot be looked into at all.
std::optional<ProcessUsing> UseOf(long process, const std::string& folder, const std::string& own_program,
                                  bool holders_only) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/fd", process);
  const int handles = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handles < 0) return std::nullopt;
  int seen = 0;
  const bool holds = AnyEntry(handles,
                              [&](const char* name) {
                                // A process holding this many files is no DOS game, and the look stays bounded.
                                if (++seen > kMostHandles) return true;
                                return LinkBelow(handles, name, folder);
                              }) &&
                     seen <= kMostHandles;
  // A shell standing in the folder holds nothing of the game: only DOSBox counts so.
  if (!holds && (holders_only || !Within(LinkTarget(ProcPath(process, "cwd")), folder))) return std::nullopt;
  const std::string command = FirstLine(ReadSmallFile(ProcPath(process, "comm")));
  if (command.empty() || command == "tamberlyx") return std::nullopt;
  const std::string program = LinkTarget(ProcPath(process, "exe"));
  if (!program.empty() && program == own_program) return std::nullopt;
  if (holds) return ProcessUsing{process, command, true};
  if (IsDosBox(command)) return ProcessUsing{process, command, false};
  return std::nullopt;
}

// The number a /proc entry's name spells, or 0 when it is no process's.
long ProcessNumber(const char* name) {
  long number = 0;
  for (const char* digit = name; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9' || number > 1'000'000'000) return 0;
    number = number * 10 + (*digit - '0');
  }
  return number;
}

}  // namespace

long long StatField(std::string_view stat, int field) {
  // The command's name is in parentheses and may hold blanks and parentheses itself.
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string_view::npos || field < 3) return 0;
  std::size_t at = name_end + 1;
  for (int current = 3; current < field; ++current) {
    at = stat.find(' ', at + 1);
    if (at == std::string_view::npos) return 0;
  }
  if (at + 1 >= stat.size() || stat[at] != ' ') return 0;
  long long value = 0;
  std::size_t digit = at + 1;
  for (; digit < stat.size() && stat[digit] >= '0' && stat[digit] <= '9'; ++digit) {
    value = value * 10 + (stat[digit] - '0');
  }
  const bool ends = digit == stat.size() || stat[digit] == ' ' || stat[digit] == '\n';
  return digit > at + 1 && ends ? value : 0;
}

ProcessName PosixMachine::ThisProcess() {
  // The machine and its boot do not change while the program runs: looked up once.
  static const ProcessName machine = [] {
    ProcessName name;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) name.machine = host;
    // Linux names each boot; elsewhere there is none, and a holder's process
    // is asked after, or its lock file's age decides.
    name.boot = FirstLine(ReadSmallFile("/proc/sys/kernel/random/boot_id"));
    return name;
  }();
  ProcessName name = machine;
  name.process = static_cast<long>(getpid());
  name.started = StartOf(name.process);
  return name;
}

std::uint64_t PosixMachine::RandomNumber() {
  // getentropy, not std::random_device: the C++ runtime's random_device
  // calls arc4random, which would raise the C library the program needs to 2.36.
  std::uint64_t number = 0;
  if (getentropy(&number, sizeof number) == 0) return number;
  // A kernel older than Linux 3.17 has no source: the clock and the process
  // number still keep two saves' names apart.
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<std::uint64_t>(now) * 1000003u + static_cast<std::uint64_t>(getpid());
}

bool PosixMachine::ProcessRuns(long process, long long started) {
  if (process <= 0) return false;
  if (kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH) return false;
  if (started == 0) return true;
  // A number used again since belongs to a process that started at another time.
  const long long now = StartOf(process);
  return now == 0 || now == started;
}

std::vector<ProcessUsing> PosixMachine::ProcessesUsing(const std::string& folder) { return Look(folder, false); }

std::vector<ProcessUsing> PosixMachine::ProcessesHolding(const std::string& folder) { return Look(folder, true); }

std::vector<ProcessUsing> PosixMachine::Look(const std::string& folder, bool holders_only) {
  std::vector<ProcessUsing> found;
  const std::string within = Resolved(folder);
  if (within.empty() || within.front() != '/') return found;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return found;
  const std::vector<long> line = ThisLine();
  const std::string own_program = LinkTarget("/proc/self/exe");
  while (const dirent* entry = readdir(processes)) {
    const long process = ProcessNumber(entry->d_name);
    if (process <= 0 || std::find(line.begin(), line.end(), process) != line.end()) continue;
    if (std::optional<ProcessUsing> use = UseOf(process, within, own_program, holders_only)) found.push_back(*use);
  }
  closedir(processes);
  std::sort(found.begin(), found.end(),
            [](const ProcessUsing& a, const ProcessUsing& b) { return a.process < b.process; });
  return found;
}

}  // namespace tamberlyx
