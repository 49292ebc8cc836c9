#include "platform/posix/PosixMachine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace tamberlyx {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteBytes;

bool HasProc() { return fs::exists("/proc/self/stat"); }

// A pipe whose ends no program started later inherits.
struct Pipe {
  Pipe() {
    EXPECT_EQ(pipe(ends), 0);
    for (const int end : ends) fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  ~Pipe() {
    Close(0);
    Close(1);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void Close(int end) {
    if (ends[end] >= 0) close(ends[end]);
    ends[end] = -1;
  }
  int ends[2] = {-1, -1};
};

// All that the read end of `pipe` gives until every write end is closed.
std::string ReadToEnd(Pipe& pipe) {
  pipe.Close(1);
  std::string text;
  char buffer[256];
  long count;
  while ((count = read(pipe.ends[0], buffer, sizeof buffer)) > 0) text.append(buffer, count);
  return text;
}

// A child of the test process: it calls `before` (to open its files and
// enter its folder), then runs `program` with no arguments, or with no
// program goes on as a copy of the test; either way it echoes what it reads
// until its input ends, so that the first byte echoed says it runs as set up.
class Child {
 public:
  Child(const std::function<void()>& before, const std::string& program) {
    Pipe input, echo;
    process_ = fork();
    if (process_ == 0) {
      dup2(input.ends[0], 0);
      dup2(echo.ends[1], 1);
      // A copy of the test that kept the input's other end would never see it end.
      input.Close(1);
      before();
      if (!program.empty()) execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      char byte;
      while (program.empty() && read(0, &byte, 1) == 1) write(1, &byte, 1);
      _exit(program.empty() ? 0 : 127);
    }
    input_ = input.ends[1];
    input.ends[1] = -1;
    echo.Close(1);
    char byte = 0;
    EXPECT_EQ(write(input_, "x", 1), 1);
    EXPECT_EQ(read(echo.ends[0], &byte, 1), 1) << "the child did not start";
  }
  ~Child() {
    close(input_);
    waitpid(process_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  long process() const { return static_cast<long>(process_); }

 private:
  pid_t process_ = -1;
  int input_ = -1;
};

// What a child does before its program runs: stands in `folder`, holding `held` open when given.
std::function<void()> StandInWith(const fs::path& folder, const fs::path& held = {}) {
  return [place = folder.string(), file = held.string()] {
    if (!file.empty() && open(file.c_str(), O_RDONLY) < 0) _exit(126);
    if (chdir(place.c_str()) != 0) _exit(126);
  };
}

// The uses in order, one "NUMBER COMMAND holds files;" or "... stands in it;" each.
std::string Described(const std::vector<ProcessUsing>& uses) {
  std::string text;
  for (const ProcessUsing& use : uses) {
    text +=
        std::to_string(use.process) + " " + use.command + (use.holds_files ? " holds files; " : " stands in it; ");
  }
  return text;
}

std::string HoldsFiles(const Child& child, const std::string& command) {
  return std::to_string(child.process()) + " " + command + " holds files; ";
}

TEST(PosixMachine, StatFieldsAreCountedAfterTheCommandsName) {
  const std::string tail = " S 17 4242 17 34816 4242 4194304 98 0 0 0 0 0 0 0 20 0 1 0 123456 5906432 212";
  struct Case {
    const char* label;
    std::string stat;
    int field;
    long long value;
  };
  const Case cases[] = {
      {"the start of a plain name", "4242 (cat)" + tail, 22, 123456},
      {"the parent of a plain name", "4242 (cat)" + tail, 4, 17},
      {"the start of a name with blanks and parentheses", "4242 (a) b) (c 1 2)" + tail, 22, 123456},
      {"the last field, before the line's end", "4242 (cat)" + tail + "\n", 24, 212},
      {"a field past the line's end", "4242 (cat)" + tail, 25, 0},
      {"a field that is no number", "4242 (cat)" + tail, 3, 0},
      {"a line cut short", "4242 (cat) S 17 4242", 22, 0},
      {"a line with no name", "4242 cat S 17", 4, 0},
      {"an empty line", "", 22, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(StatField(c.stat, c.field), c.value);
  }
}

TEST(PosixMachine, ThisProcessRunsUnderItsNumberAndStartOnly) {
  PosixMachine machine;
  const ProcessName me = machine.ThisProcess();
  EXPECT_EQ(me.process, static_cast<long>(getpid()));
  EXPECT_FALSE(me.machine.empty());
  EXPECT_TRUE(machine.ProcessRuns(me.process, 0));
  EXPECT_TRUE(machine.ProcessRuns(me.process, me.started));
  if (!HasProc()) GTEST_SKIP() << "no /proc: no boot or start time to check";
  EXPECT_EQ(me.boot.size(), 36u) << me.boot;
  EXPECT_GT(me.started, 0);
  EXPECT_FALSE(machine.ProcessRuns(me.process, me.started + 1));
  EXPECT_EQ(machine.ThisProcess().started, me.started);
}

TEST(PosixMachine, AProcessEndedOrNeverStartedDoesNotRun) {
  PosixMachine machine;
  long ended = 0;
  {
    const Child child(StandInWith("/"), "");
    ended = child.process();
    EXPECT_TRUE(machine.ProcessRuns(ended, 0));
  }
  struct Case {
    const char* label;
    long process;
  };
  const Case cases[] = {{"a child that ended and was reaped", ended}, {"number 0", 0}, {"a negative number", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(machine.ProcessRuns(c.process, 0));
  }
}

TEST(PosixMachine, RandomNumbersDoNotRepeat) {
  PosixMachine machine;
  std::set<std::uint64_t> numbers;
  for (int i = 0; i < 16; ++i) numbers.insert(machine.RandomNumber());
  EXPECT_EQ(numbers.size(), 16u);
}

// A game folder, a folder whose name begins with the game folder's, and the
// programs the children run: links to cat, named as the test needs.
class PosixMachineUseTest : public ::testing::Test {
 protected:
  PosixMachineUseTest() {
    WriteBytes(game_ / "SAVE1" / "PLAYER.DAT", "the position");
    WriteBytes(other_ / "SAVE1" / "PLAYER.DAT", "another game's position");
    fs::create_directories(programs_);
  }

  void SetUp() override {
    if (!HasProc()) GTEST_SKIP() << "no /proc: no process is found using a folder";
  }

  // True when the system shows other processes of this program as it shows
  // this one: not so under an emulator of another machine (qemu-user), where
  // this process's /proc/self/exe is the program and a copy's is the emulator.
  static bool CopiesShowThisProgram() {
    const pid_t copy = fork();
    if (copy == 0) {
      pause();
      _exit(0);
    }
    const std::string mine = fs::read_symlink("/proc/self/exe").string();
    std::error_code error;
    const std::string theirs = fs::read_symlink("/proc/" + std::to_string(copy) + "/exe", error).string();
    kill(copy, SIGKILL);
    waitpid(copy, nullptr, 0);
    return mine == theirs;
  }

  // cat, started under the name `command`.
  std::string Program(const std::string& command) {
    const fs::path link = programs_ / command;
    if (!fs::exists(link)) fs::create_symlink(kCat, link);
    return link.string();
  }

  static constexpr const char* kCat = "/bin/cat";
  TempFolder temp_;
  const fs::path game_ = temp_.path() / "game";
  const fs::path other_ = temp_.path() / "game2";
  const fs::path programs_ = temp_.path() / "programs";
  const fs::path player_ = game_ / "SAVE1" / "PLAYER.DAT";
  PosixMachine machine_;
};

TEST_F(PosixMachineUseTest, AProgramHoldingAFileOfTheFolderCountsHoweverTheFolderIsSpelt) {
  const Child holder(StandInWith(programs_, player_), Program("cat"));
  // The test process holds the file too, and never counts.
  const int own = open(player_.c_str(), O_RDONLY | O_CLOEXEC);
  fs::create_directory_symlink(game_, temp_.path() / "link");
  struct Case {
    const char* label;
    std::string folder;
  };
  const Case cases[] = {
      {"the game folder", game_.string()},
      {"with a slash at its end", game_.string() + "/"},
      {"the save folder", (game_ / "SAVE1").string()},
      {"through a link", (temp_.path() / "link").string()},
      {"with a step back in it", (other_ / ".." / "game").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Described(machine_.ProcessesUsing(c.folder)), HoldsFiles(holder, "cat"));
    EXPECT_EQ(Described(machine_.ProcessesHolding(c.folder)), HoldsFiles(holder, "cat"));
  }
  close(own);
}

TEST_F(PosixMachineUseTest, AFileHeldOutsideTheFolderDoesNotCount) {
  const Child other_game(StandInWith(programs_, other_ / "SAVE1" / "PLAYER.DAT"), Program("cat"));
  WriteBytes(temp_.path() / "notes.txt", "beside the game");
  const Child beside(StandInWith(programs_, temp_.path() / "notes.txt"), Program("cat"));
  EXPECT_EQ(Described(machine_.ProcessesUsing(game_.string())), "");
  EXPECT_EQ(Described(machine_.ProcessesUsing(other_.string())), HoldsFiles(other_game, "cat"));
}

TEST_F(PosixMachineUseTest, AFileRemovedWhileHeldStillCounts) {
  const Child holder(StandInWith(programs_, player_), Program("cat"));
  fs::remove(player_);
  EXPECT_EQ(Described(machine_.ProcessesUsing(game_.string())), HoldsFiles(holder, "cat"));
  EXPECT_EQ(Described(machine_.ProcessesHolding(game_.string())), HoldsFiles(holder, "cat"));
}

TEST_F(PosixMachineUseTest, OnlyDosBoxCountsByStandingInTheFolder) {
  struct Case {
    const char* command;
    fs::path folder;
    bool counts;
  };
  const Case cases[] = {
      {"dosbox", game_, true},         {"dosbox-x", game_ / "SAVE1", true},
      {"DOSBox-Staging", game_, true}, {"bash", game_, false},
      {"cat", game_, false},           {"dosbox", programs_, false},
      {"dosbox", other_, false},
  };
  std::vector<std::unique_ptr<Child>> children;
  std::vector<std::pair<long, std::string>> counted;
  for (const Case& c : cases) {
    children.push_back(std::make_unique<Child>(StandInWith(c.folder), Program(c.command)));
    if (c.counts) counted.emplace_back(children.back()->process(), c.command);
  }
  std::sort(counted.begin(), counted.end());
  std::string expected;
  for (const auto& [process, command] : counted)
    expected += std::to_string(process) + " " + command + " stands in it; ";
  EXPECT_EQ(Described(machine_.ProcessesUsing(game_.string())), expected);
  // Standing in it, DOSBox holds nothing.
  EXPECT_EQ(Described(machine_.ProcessesHolding(game_.string())), "");
}

TEST_F(PosixMachineUseTest, OtherRunsOfThisProgramNeverCount) {
  if (!CopiesShowThisProgram()) GTEST_SKIP() << "an emulator runs this program: its copies show as the emulator";
  struct Case {
    const char* label;
    std::string program;
  };
  const Case cases[] = {
      {"a copy of this process", ""},
      {"a program named tamberlyx", Program("tamberlyx")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Child run(StandInWith(game_, player_), c.program);
    EXPECT_EQ(Described(machine_.ProcessesUsing(game_.string())), "");
  }
}

TEST_F(PosixMachineUseTest, TheProcessesThisOneWasStartedFromNeverCount) {
  if (!CopiesShowThisProgram()) GTEST_SKIP() << "an emulator runs this program: its copies show as the emulator";
  // The child holds the game's file and starts the process that asks, then
  // becomes cat: it is the asker's parent, and another program to this test.
  Pipe go, answer;
  const std::string game = game_.string();
  const auto hold_and_start_asker = [&, file = player_.string()] {
    if (open(file.c_str(), O_RDONLY) < 0) _exit(126);
    if (fork() != 0) return;
    char byte;
    if (read(go.ends[0], &byte, 1) != 1) _exit(1);
    const std::string seen = Described(PosixMachine().ProcessesUsing(game));
    write(answer.ends[1], seen.data(), seen.size());
    _exit(0);
  };
  const Child parent(hold_and_start_asker, Program("cat"));
  EXPECT_EQ(Described(machine_.ProcessesUsing(game)), HoldsFiles(parent, "cat"));
  EXPECT_EQ(write(go.ends[1], "x", 1), 1);
  EXPECT_EQ(ReadToEnd(answer), "");
}

}  // namespace
}  // namespace tamberlyx
