/*
 * Checks how a process is named and recognised, that random numbers differ, and which programs are
 * reported as using a game folder. To have another process to look at, Holder starts hold_file and
 * talks to it through two pipes: the child says "held" once it has the file open, and ends when
 * its input is closed. The tests compare the reported uses as one line of text made by Described,
 * in which no uses give an empty text.
 */
#include "platform/windows/WindowsMachine.h"

#include <windows.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace tamberlyx {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteBytes;

// The host path of `path`: UTF-8 with '/' between its names.
std::string HostPath(const fs::path& path) {
  // The generic form turns backslashes into '/'; the char8_t units are then copied as plain chars.
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// The uses in order, one "NUMBER COMMAND holds files;" each.
std::string Described(const std::vector<ProcessUsing>& uses) {
  std::string text;
  for (const ProcessUsing& use : uses) {
    // Each use ends with a semicolon and a blank, so the expected texts below end that way too.
    text +=
        std::to_string(use.process) + " " + use.command + (use.holds_files ? " holds files; " : " stands in it; ");
  }
  return text;
}

// hold_file, the program beside this one, holding `file` as the game holds
// its save until the object lets it end.
class Holder {
 public:
  // Returns only after the child has reported that it holds the file, so a test can look for it
  // straight away.
  explicit Holder(const fs::path& file) {
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::wstring program = (fs::path(own).parent_path() / L"hold_file.exe").wstring();
    // Both paths are quoted because they may contain blanks. CreateProcessW may write into its
    // command line, so it gets the string's own buffer.
    std::wstring command = L"\"" + program + L"\" \"" + file.wstring() + L"\"";
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE input = nullptr, output = nullptr;
    CreatePipe(&input, &input_, &inherited, 0);
    CreatePipe(&output_, &output, &inherited, 0);
    // The child must not inherit this process's ends of the pipes. With a copy of input_ in the
    // child, closing it here would not end the child's input, and End would wait for ever.
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = input;
    start.hStdOutput = output;
    start.hStdError = output;
    PROCESS_INFORMATION started = {};
    EXPECT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                               &started));
    // The child has its own copies by now. If this process kept `output` open, the read below
    // would not end when the child fails early.
    CloseHandle(input);
    CloseHandle(output);
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    id_ = static_cast<long>(started.dwProcessId);
    std::string said;
    char buffer[16];
    DWORD count = 0;
    // A pipe may deliver the five bytes in pieces, say "hel" and then "d\n", so reading goes on
    // until they are there or the child closes its end.
    while (said.size() < 5 && ReadFile(output_, buffer, sizeof buffer, &count, nullptr) && count > 0) {
      said.append(buffer, count);
    }
    EXPECT_EQ(said, "held\n") << "hold_file did not hold the file";
  }
  ~Holder() {
    // End waits on process_, so that handle is closed after it.
    End();
    CloseHandle(process_);
    CloseHandle(output_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // Lets the program end, and waits until it has; its number stays its own while this object lives.
  void End() {
    // A null input_ marks a child already ended, so a test may call End itself before the
    // destructor does.
    if (input_ == nullptr) return;
    CloseHandle(input_);
    input_ = nullptr;
    // Once the process has ended, Windows has closed its file, and the folder can be deleted.
    WaitForSingleObject(process_, INFINITE);
  }

  long process() const { return id_; }

 private:
  // The end this process writes to; it is only ever closed, which is the child's sign to end.
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  HANDLE process_ = nullptr;
  long id_ = 0;
};

TEST(WindowsMachine, ThisProcessRunsUnderItsNumberAndCreationTimeOnly) {
  WindowsMachine machine;
  const ProcessName me = machine.ThisProcess();
  EXPECT_EQ(me.process, static_cast<long>(GetCurrentProcessId()));
  EXPECT_FALSE(me.machine.empty());
  EXPECT_EQ(me.boot, "");
  EXPECT_GT(me.started, 0);
  // A second call gives the same time, so it is not the time of the call.
  EXPECT_EQ(machine.ThisProcess().started, me.started);
  EXPECT_TRUE(machine.ProcessRuns(me.process, 0));
  EXPECT_TRUE(machine.ProcessRuns(me.process, me.started));
  // The right number with another creation time counts as a different process, as when Windows
  // gives a number out again. A time of 0 above asks by number alone.
  EXPECT_FALSE(machine.ProcessRuns(me.process, me.started + 1));
}

TEST(WindowsMachine, AProcessEndedOrNeverStartedDoesNotRun) {
  const TempFolder folder;
  WriteBytes("PLAYER.DAT", "the position");
  WindowsMachine machine;
  // Declared after the folder, so the child is ended before the folder is removed.
  Holder holder(folder.path() / "PLAYER.DAT");
  EXPECT_TRUE(machine.ProcessRuns(holder.process(), 0));
  // The holder keeps its process handle, so Windows still knows the number; ProcessRuns must see
  // that the process behind it has ended.
  holder.End();
  struct Case {
    const char* label;
    long process;
  };
  const Case cases[] = {{"a child that ended", holder.process()}, {"number 0", 0}, {"a negative number", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(machine.ProcessRuns(c.process, 0));
  }
}

TEST(WindowsMachine, RandomNumbersDoNotRepeat) {
  WindowsMachine machine;
  std::set<std::uint64_t> numbers;
  for (int i = 0; i < 16; ++i) numbers.insert(machine.RandomNumber());
  // The set drops duplicates. Among 16 numbers there are 120 pairs, so 64 random bits make a
  // chance repeat next to impossible.
  EXPECT_EQ(numbers.size(), 16u);
}

// A game folder with a save, and a folder whose name begins with the game folder's.
class WindowsMachineUseTest : public ::testing::Test {
 protected:
  WindowsMachineUseTest() {
    WriteBytes(player_, "the position");
    WriteBytes(game_ / "SAVE1" / "DESC", "Mira at the gate");
    WriteBytes(other_ / "SAVE1" / "PLAYER.DAT", "another game's position");
  }

  TempFolder temp_;
  // The paths below are built from temp_ and from each other, so the order of these members
  // matters.
  const fs::path game_ = temp_.path() / "game";
  const fs::path other_ = temp_.path() / "game2";
  const fs::path player_ = game_ / "SAVE1" / "PLAYER.DAT";
  WindowsMachine machine_;
};

TEST_F(WindowsMachineUseTest, AFileHeldByAnotherProgramCountsHoweverTheFolderIsSpelt) {
  const Holder holder(player_);
  // Where the Restart Manager names no holder (wine's), the file is held all the same.
  const std::string named = std::to_string(holder.process()) + " hold_file holds files; ";
  const std::string unnamed = "0 another program holds files; ";
  struct Case {
    const char* label;
    std::string folder;
  };
  const Case cases[] = {
      {"the game folder", HostPath(game_)},
      {"with a slash at its end", HostPath(game_) + "/"},
      {"with backslashes", game_.string()},
      {"the save folder", HostPath(game_ / "SAVE1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string seen = Described(machine_.ProcessesUsing(c.folder));
    EXPECT_TRUE(seen == named || seen == unnamed) << seen;
  }
}

TEST_F(WindowsMachineUseTest, FilesSharedOrHeldElsewhereDoNotCount) {
  // This folder's path starts with the text of the game folder's path, so comparing text alone
  // would wrongly count its holder.
  const Holder other_game(other_ / "SAVE1" / "PLAYER.DAT");
  // This process holds the save's lock file as a save does, shared with
  // none: that file is this program's own.
  const HANDLE lock = CreateFileW((game_ / "SAVE1" / "TAMBERLX.LCK").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Described(machine_.ProcessesUsing(HostPath(game_))), "");
  // The other holder is seen when its own folder is asked about, so the empty answer above doesn't
  // come from the child holding nothing.
  EXPECT_NE(Described(machine_.ProcessesUsing(HostPath(other_))), "");
  // The handle was opened to delete on close, so the lock file goes here.
  CloseHandle(lock);
}

}  // namespace
}  // namespace tamberlyx
