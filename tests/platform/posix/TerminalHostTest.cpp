// Runs a TerminalHost on a pseudo-terminal, with the test playing the terminal: bytes typed there
// must come out of ReadKey as key strings, and screens given to Present or Close must come out as
// terminal output. Output hands over what has arrived since it was last read, so the tests read
// away earlier output before the step they judge. Terminal modes are compared with a copy taken
// before the host opened. The environment and the signal actions belong to the whole process, so
// they are set before a host opens and put back by the test or by the next SetUp.
#define NCURSES_WIDECHAR 1

#include "platform/posix/TerminalHost.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "console/Console.h"
#include "console/Cp437.h"
#include "platform/posix/PseudoTerminal.h"
#include "platform/posix/TerminfoKeys.h"
#include "support/EveryCellDrawing.h"

// ncurses keeps its terminfo tables until the process ends (here and in TerminfoKeysTest).
extern "C" const char* __lsan_default_suppressions() { return "leak:libncursesw.so\nleak:libtinfo.so\n"; }

namespace tamberlyx {
namespace {

using testing::DrawEveryCell;
using testing::PseudoTerminal;

// The escape sequences these tests expect are this type's unless a test names another. It is also
// the type the host falls back on for an unknown name.
constexpr const char* kType = "xterm-256color";

// A key without a character is two bytes, a zero and its scan code: Scan(72) is 00 48 in hex. The
// zero is built by count because a "\0" literal would convert to an empty string.
KeyString Scan(int code) { return std::string(1, '\0') + OneByte(code); }

class TerminalHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set again for each test, because one of them switches to the C locale and leaves it so.
    setenv("LC_ALL", "C.UTF-8", 1);
    // ncurses takes its wait after an ESC from this variable, so a value inherited from the shell
    // could change the timing of the Esc tests.
    unsetenv("ESCDELAY");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no host is opened on a
    // missing terminal.
    ASSERT_TRUE(terminal_.IsOpen());
  }

  // Opens the host on the pseudo-terminal and reads away its set-up.
  std::unique_ptr<TerminalHost> OpenHost(PseudoTerminal& terminal, const char* type = kType) {
    std::string error;
    auto host = TerminalHost::Open(terminal.Device(type), error);
    // EXPECT, not ASSERT: the ASSERT macros return without a value, which a function returning a
    // host can't do.
    EXPECT_NE(host, nullptr) << error;
    terminal.Output();
    return host;
  }

  // A member of the fixture, so it outlives the host that a test body holds as a local. Tests with
  // a terminal of their own declare it before the host for the same order.
  PseudoTerminal terminal_;
};

// Reads `count` keys, polling for at most ten seconds, so that a key that
// never comes fails the test instead of hanging it.
std::vector<KeyString> ReadKeys(TerminalHost& host, std::size_t count) {
  std::vector<KeyString> keys;
  // The steady clock keeps the limit at ten seconds even if the system's time is changed
  // meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (keys.size() < count && std::chrono::steady_clock::now() < deadline) {
    // Asks without waiting, so that control comes back to check the deadline. At the deadline the
    // keys read so far are returned, and the caller's comparison fails on the short list.
    if (auto key = host.ReadKey(false)) {
      keys.push_back(*key);
    } else {
      // With no descriptors to watch, poll is a sleep of one millisecond, which keeps the loop
      // from spinning.
      poll(nullptr, 0, 1);
    }
  }
  return keys;
}

TEST_F(TerminalHostTest, KeysTypedOnTheTerminalArriveAsKeyStrings) {
  // Some byte strings are split in two, as in "\x1b" "5", because a hex escape takes in all hex
  // digits that follow it: "\x1b5" would be one escape. In the reply cases the 4 shows where the
  // reply ended, and that the reply itself gave no key.
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<KeyString> keys;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"letters and digits", "q1", {"q", "1"}},
      {"Enter and Backspace", "\r\x7f", {"\r", "\b"}},
      {"Up as the terminal description names it", "\x1bOA", {Scan(72)}},
      {"Up in the other cursor mode", "\x1b[A", {Scan(72)}},
      {"Ctrl+Up", "\x1b[1;5A", {Scan(141)}},
      {"Home, End, F1, F12", "\x1b[H\x1b[F\x1bOP\x1b[24~", {Scan(71), Scan(79), Scan(59), Scan(134)}},
      {"Alt+q", "\x1bq", {Scan(16)}},
      {"Alt+5", "\x1b" "5", {Scan(124)}},
      {"Alt+Up as ESC before Up", "\x1b\x1b[A", {Scan(72 + 80)}},
      {"a DCS reply, then 4", "\x1bP1$r0m\x1b\\" "4", {"4"}},
      {"an OSC colour reply, then 4", "\x1b]11;rgb:0000/0000/0000\x1b\\" "4", {"4"}},
      {"a cursor position report, then 4", "\x1b[12;40R" "4", {"4"}},
      {"a burst keeps its order", "12\x1b[Aq\x1bOB", {"1", "2", Scan(72), "q", Scan(80)}},
      {"e acute", "\xc3\xa9", {"\x82"}},
  };
  // clang-format on
  auto host = OpenHost(terminal_);
  // One host serves all cases in turn, so bytes left undecoded by one case would spoil the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    terminal_.Type(c.bytes);
    EXPECT_EQ(ReadKeys(*host, c.keys.size()), c.keys);
    // ReadKeys stops at the expected count, so a surplus key shows up here.
    EXPECT_EQ(host->ReadKey(false), std::nullopt);
  }
}

TEST_F(TerminalHostTest, ALoneEscArrivesOnItsOwnOnceTheTerminalIsQuiet) {
  auto host = OpenHost(terminal_);
  terminal_.Type("\x1b");
  EXPECT_EQ(host->ReadKey(true), "\x1b");
  // Typed after the Esc was delivered, so it must come as a plain x. Had the host kept the ESC,
  // the two would join into Alt+x, as ESC q gives Alt+q in the key table.
  terminal_.Type("x");
  EXPECT_EQ(host->ReadKey(true), "x");
}

TEST_F(TerminalHostTest, APollReturnsAtOnceWhenNoKeyIsWaiting) {
  auto host = OpenHost(terminal_);
  EXPECT_EQ(host->ReadKey(false), std::nullopt);
  terminal_.Type("a");
  EXPECT_EQ(host->ReadKey(true), "a");
  EXPECT_EQ(host->ReadKey(false), std::nullopt);
}

TEST_F(TerminalHostTest, TheTerminalHangingUpEndsTheSession) {
  auto host = OpenHost(terminal_);
  terminal_.HangUp();
  EXPECT_THROW(host->ReadKey(true), ConsoleClosed);
}

TEST_F(TerminalHostTest, AStopSignalEndsTheKeyWaitAndGetsItsDefaultActionBack) {
  auto host = OpenHost(terminal_);
  // raise returns after the handler has run, so the signal comes before the key wait starts and
  // must be remembered until then. Without a handler, SIGUSR1 would end the test program.
  raise(SIGUSR1);
  try {
    host->ReadKey(true);
    ADD_FAILURE() << "the key wait went on";
  } catch (const ConsoleClosed& closed) {
    EXPECT_EQ(closed.signal, SIGUSR1);
  }
  // Close gives the signal actions back, so it has to come before they are looked at.
  host->Close(Screen());
  struct sigaction action {};
  // A null new action makes this a query that changes nothing.
  sigaction(SIGUSR1, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST_F(TerminalHostTest, ASignalIgnoredAtStartStaysIgnored) {
  // Has to precede OpenHost, which must find the signal ignored, as a program started with it
  // ignored would.
  signal(SIGUSR2, SIG_IGN);
  auto host = OpenHost(terminal_);
  raise(SIGUSR2);
  // A handled signal would throw ConsoleClosed here, as SIGUSR1 does in the test before, and fail
  // the test.
  EXPECT_EQ(host->ReadKey(false), std::nullopt);
  host->Close(Screen());
  struct sigaction action {};
  sigaction(SIGUSR2, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_IGN);
  signal(SIGUSR2, SIG_DFL);
}

// Terminal descriptions made for the test: one that cannot place the
// cursor, one that cannot clear the screen, and one whose keys send
// sequences only its description names.
std::string CompileTestTypes() {
  // The process id keeps test programs running side by side from removing each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("tamberlyx-terminfo-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto source = folder / "types.src";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before tic reads it.
  std::ofstream(source) << "tamberlyx-nocup|no cursor addressing,\n\tcols#80, lines#25, clear=\\E[H\\E[2J,\n"
                           "tamberlyx-noclear|no clearing,\n\tcols#80, lines#25, cup=\\E[%i%p1%d;%p2%dH,\n"
                           "tamberlyx-keys|keys of its own,\n\tcols#80, lines#25, clear=\\E[H\\E[2J, "
                           "cup=\\E[%i%p1%d;%p2%dH,\n\tkcuu1=\\EA, kf1=\\E[M, kf14=\\EOZ, kUP3=\\EOz, kent=\\EOJ,\n"
                           "tamberlyx-shape|a cursor shape but no reset,\n\tcols#80, lines#25, clear=\\E[H\\E[2J, "
                           "cup=\\E[%i%p1%d;%p2%dH,\n\tSs=\\E[%p1%d q,\n";
  // Option -x keeps capabilities outside the standard set, here kUP3 and Ss, which tic would
  // otherwise leave out. Option -o puts the compiled entries in the test's folder instead of the
  // user's or the system's.
  const std::string command = "tic -x -o '" + folder.string() + "' '" + source.string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return folder.string();
}

TEST_F(TerminalHostTest, ATerminalThatCannotPlaceTheCursorOrClearIsRefusedBeforeAnythingIsDrawn) {
  const std::string folder = CompileTestTypes();
  // Set before Open, which has to find the types just compiled.
  setenv("TERMINFO", folder.c_str(), 1);
  const std::string modes = terminal_.Modes();
  for (const char* type : {"dumb", "tamberlyx-nocup", "tamberlyx-noclear"}) {
    SCOPED_TRACE(type);
    std::string error;
    EXPECT_EQ(TerminalHost::Open(terminal_.Device(type), error), nullptr);
    EXPECT_EQ(error, std::string("tamberlyx: the terminal type '") + type +
                         "' cannot place the cursor or clear the screen.");
    // A refusal returns no host, so nothing could be undone later: no byte may have been sent and
    // no mode changed.
    EXPECT_EQ(terminal_.Output(), "");
    EXPECT_EQ(terminal_.Modes(), modes);
  }
  unsetenv("TERMINFO");
  std::filesystem::remove_all(folder);
}

TEST_F(TerminalHostTest, ATypeThisSystemDoesNotDescribeRunsAsXtermAndSaysSoAfterExit) {
  std::string error;
  // The name carries an ESC sequence that clears the screen. The message expected below shows the
  // ESC as $'\033', so printing the name can't act on the terminal.
  auto host = TerminalHost::Open(terminal_.Device("tamberlyx-nonesuch\x1b[2J"), error);
  ASSERT_NE(host, nullptr) << error;
  terminal_.Type("\x1b[A");
  EXPECT_EQ(ReadKeys(*host, 1), std::vector<KeyString>{Scan(72)});
  ::testing::internal::CaptureStderr();
  // Capturing starts just before Close, so the text must come from Close itself, not from Open.
  host->Close(Screen());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tamberlyx: this system has no description of the terminal type 'tamberlyx-nonesuch'$'\\033''[2J', so "
            "xterm-256color was used; install the type's own (kitty-terminfo, foot-terminfo or ncurses-term) to "
            "use it.\n");
}

TEST_F(TerminalHostTest, EitherStreamRedirectedIsRefused) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  std::FILE* reading = fdopen(pipe_ends[0], "r");
  std::FILE* writing = fdopen(pipe_ends[1], "w");
  // Each case joins one stream of a real terminal with one pipe end, so a check of just one stream
  // would let a case through.
  const TerminalDevice terminal = terminal_.Device(kType);
  const struct {
    const char* label;
    TerminalDevice device;
  } cases[] = {
      {"input from a pipe", {reading, terminal.output, kType}},
      {"output to a pipe", {terminal.input, writing, kType}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string error;
    EXPECT_EQ(TerminalHost::Open(c.device, error), nullptr);
    EXPECT_EQ(error, "tamberlyx: standard input and output must be a terminal.");
  }
  // fclose also closes the descriptor that fdopen took over, so the pipe ends need no close of
  // their own.
  std::fclose(reading);
  std::fclose(writing);
}

TEST_F(TerminalHostTest, ACursorShapeWithoutItsOwnResetIsResetToTheDefault) {
  const std::string folder = CompileTestTypes();
  setenv("TERMINFO", folder.c_str(), 1);
  auto host = OpenHost(terminal_, "tamberlyx-shape");
  host->Close(Screen());
  // The type has Ss, \E[%p1%d q, but no reset; with the parameter 0 Ss gives this sequence.
  // xterm-256color has its own reset, ESC [ 2 q, which other tests look for.
  EXPECT_NE(terminal_.Output().find("\x1b[0 q"), std::string::npos);
  unsetenv("TERMINFO");
  std::filesystem::remove_all(folder);
}

TEST_F(TerminalHostTest, AFaultRestoresTheTerminalFromTheSignalHandler) {
  const std::string modes = terminal_.Modes();
  // The fault has to kill a process, so a child takes it and the parent looks at the terminal they
  // share.
  const pid_t child = fork();
  if (child == 0) {
    std::string error;
    auto host = TerminalHost::Open(terminal_.Device(kType), error);
    host->Present(Screen(), 0);
    raise(SIGSEGV);
    // Reached if the fault did not end the child: it then exits normally, which the WIFSIGNALED
    // check rejects. _exit also keeps the child from running on into the parent's remaining tests.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The handler must restore the terminal and still let the signal end the process, so that the
  // parent sees the real cause.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
  const std::string output = terminal_.Output();
  // What came after the program's own modes were set: the fault's restore.
  const std::size_t modes_set = output.rfind("\x1b[?2004h");
  ASSERT_NE(modes_set, std::string::npos);
  const std::string restore = output.substr(modes_set + 1);
  // The cursor shape, attributes, cursor, alternate screen, keypad mode and
  // bracketed paste, each undone.
  for (const char* undone :
       {"\x1b[2 q", "\x1b(B\x1b[m", "\x1b[?12l\x1b[?25h", "\x1b[?1049l", "\x1b[?1l\x1b>", "\x1b[?2004l"}) {
    // The + 1 leaves the first ESC out of the failure message, giving "[2 q" for the cursor shape.
    EXPECT_NE(restore.find(undone), std::string::npos) << undone + 1;
  }
  EXPECT_EQ(terminal_.Modes(), modes);
}

TEST_F(TerminalHostTest, KeysSendTheSequencesTheTerminalDescriptionNames) {
  const std::string folder = CompileTestTypes();
  setenv("TERMINFO", folder.c_str(), 1);
  struct Case {
    const char* label;
    std::string bytes;
    KeyString key;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"Up as ESC A", "\x1b" "A", Scan(72)},
      {"F1 as ESC [ M, not a mouse report", "\x1b[M", Scan(59)},
      {"F14, that is Shift+F2", "\x1bOZ", Scan(85)},
      {"Alt+Up by its extended name", "\x1bOz", Scan(152)},
      {"keypad Enter", "\x1bOJ", "\r"},
      {"Up in the common form", "\x1b[A", Scan(72)},
  };
  // clang-format on
  auto host = OpenHost(terminal_, "tamberlyx-keys");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The q shows where the sequence ended. If ESC [ M were taken for a mouse report, the bytes
    // after it would be swallowed, q included.
    terminal_.Type(c.bytes + "q");
    EXPECT_EQ(ReadKeys(*host, 2), (std::vector<KeyString>{c.key, "q"}));
  }
  host->Close(Screen());
  unsetenv("TERMINFO");
  std::filesystem::remove_all(folder);
}

TEST_F(TerminalHostTest, KeysOfTypesWhoseSequencesBeginOddlyDoNothing) {
  // 8-bit CSI, ESC shapes of their own, SS3 codes that look like the
  // keypad, and keys that begin with another control byte.
  for (const char* type : {"xterm-8bit", "interix", "ntconsole", "vt52", "att610-103k", "dg200"}) {
    SCOPED_TRACE(type);
    PseudoTerminal terminal;
    auto host = OpenHost(terminal, type);
    // The sequences are those of the terminal type current in curses, so the host has to be open
    // already.
    for (const KnownSequence& sequence : TerminfoKeySequences()) {
      // Keys that stand for a character, such as Backspace, are meant to act.
      if (sequence.key.kind == NamedKey::Kind::kCharacter) continue;
      SCOPED_TRACE(::testing::PrintToString(sequence.bytes));
      terminal.Type(sequence.bytes + "q");
      const std::vector<KeyString> keys = ReadKeys(*host, 1);
      // Fatal, because keys[0] is read next. That key is either the q, when the sequence gave
      // nothing, or a two-byte key without a character, with the q right behind it.
      ASSERT_EQ(keys.size(), 1u);
      if (keys[0] != "q") {
        EXPECT_EQ(keys[0].size(), 2u);
        EXPECT_EQ(ReadKeys(*host, 1), std::vector<KeyString>{"q"});
      }
    }
  }
}

// Screens a session goes through, each a step from the one before.
std::vector<Screen> SessionFrames() {
  std::vector<Screen> frames;
  Screen screen;
  // The 23 lines and the prompt after them fill 24 rows. Each push_back copies the screen, so
  // later changes leave stored frames as they were.
  for (int row = 1; row <= 23; ++row) {
    screen.PrintItem("Line " + std::to_string(row) + " of the first screen");
    screen.EndLine();
  }
  screen.PrintItem("Press a Key to Continue...");
  frames.push_back(screen);
  screen.Clear();
  screen.PrintItem("Choose position to edit [1..4] or [Q] to quit: ");
  frames.push_back(screen);
  screen.PrintItem("1");
  frames.push_back(screen);
  screen.MoveCursor(22, 40, true);
  frames.push_back(screen);
  screen.PrintItem("3");
  frames.push_back(screen);
  screen.HideCursor();
  frames.push_back(screen);
  // The same screen again: a frame with no change at all.
  frames.push_back(screen);
  // Changes in the middle of rows: box corners, then letters over them.
  screen.MoveCursor(1, 10, false);
  screen.PrintItem("\xc9\xcd\xbb");
  frames.push_back(screen);
  // The box took columns 10 to 12, so "ab" replaces its last two characters and leaves the corner
  // in column 10.
  screen.MoveCursor(1, 11, false);
  screen.PrintItem("ab");
  // Column 80 is the last of the row, where a terminal's wrapping could go wrong.
  screen.MoveCursor(2, 80, false);
  screen.PrintItem("\x01");
  frames.push_back(screen);
  // Every byte the model can hold in a cell, shown as its glyph.
  screen.Clear();
  for (int byte = 0; byte < 256; ++byte) {
    // Ten bytes (7, 9 to 13 and 28 to 31) act instead of filling a cell; a '.' stands in for each,
    // so 256 characters are printed all the same.
    const bool acts = byte == 7 || (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 31);
    screen.PrintItem(OneByte(acts ? '.' : byte));
  }
  frames.push_back(screen);
  return frames;
}

TEST_F(TerminalHostTest, FramesSendTheBytesOfDrawingEveryCell) {
  PseudoTerminal reference_terminal;
  const std::vector<Screen> frames = SessionFrames();
  std::vector<std::string> reference;
  {
    // Each side has drawn a first frame, which also readies the terminal.
    auto host = OpenHost(reference_terminal);
    // DrawEveryCell is given no host: it draws on the terminal that is open, so it has to run
    // inside the reference host's scope. That host is gone before the second one opens.
    DrawEveryCell(Screen());
    reference_terminal.Output();
    for (const Screen& frame : frames) {
      DrawEveryCell(frame);
      // Read after each frame, so reference[i] holds the bytes of frame i alone.
      reference.push_back(reference_terminal.Output());
    }
  }
  auto host = OpenHost(terminal_);
  // Gives this side the same blank first frame as the reference, so both start from equal
  // terminals.
  host->Present(Screen(), 0);
  terminal_.Output();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    host->Present(frames[i], 0);
    EXPECT_EQ(terminal_.Output(), reference[i]);
  }
}

TEST_F(TerminalHostTest, AHiddenCursorReachesTheTerminalWithNoOtherChange) {
  auto host = OpenHost(terminal_);
  Screen screen;
  Console console(screen, *host);
  console.PrintText("Enter a value: ");
  // The prompt is 15 characters long, so column 16 is the place just after it.
  console.MoveCursor(1, 16, true);
  // Typed before WaitKey, which shows the screen and then finds the key waiting.
  terminal_.Type("1");
  console.WaitKey();
  EXPECT_NE(terminal_.Output().find("\x1b[?25h"), std::string::npos);
  console.HideCursor();
  terminal_.Type("2");
  console.WaitKey();
  // Compared whole: a change of the cursor alone must be noticed, yet redraw nothing.
  EXPECT_EQ(terminal_.Output(), "\x1b[?25l");
}

TEST_F(TerminalHostTest, BeepsSoundWithTheFrame) {
  auto host = OpenHost(terminal_);
  Screen screen;
  screen.PrintItem("x");
  host->Present(screen, 2);
  const std::string output = terminal_.Output();
  EXPECT_EQ(std::count(output.begin(), output.end(), '\a'), 2);
}

TEST_F(TerminalHostTest, ClosingGivesTheTerminalBackAndLeavesTheLastRowsReadable) {
  const std::string modes = terminal_.Modes();
  auto host = OpenHost(terminal_);
  Screen screen;
  screen.PrintItem("Thank you for using Tamberlyx.");
  screen.EndLine();
  screen.PrintItem("Dropping back to DOS...");
  host->Present(screen, 0);
  // Drops the frame's own bytes, so that the rows found below come from Close.
  terminal_.Output();
  host->Close(screen);
  const std::string output = terminal_.Output();
  EXPECT_EQ(terminal_.Modes(), modes);
  for (const char* undone : {"\x1b[?1049l", "\x1b[?25h", "\x1b[?1l\x1b>", "\x1b[2 q"}) {
    EXPECT_NE(output.find(undone), std::string::npos) << undone + 1;
  }
  const std::string replay = "Thank you for using Tamberlyx.\r\nDropping back to DOS...\r\n";
  // Without this the unsigned subtraction below would wrap for a short output, and substr would
  // throw.
  ASSERT_GE(output.size(), replay.size());
  // The rows must be the very last output: anything drawn before leaving the alternate screen
  // would vanish with it.
  EXPECT_EQ(output.substr(output.size() - replay.size()), replay);
}

TEST_F(TerminalHostTest, BelowEightyByTwentyFourTheNoticeShowsAndOnlyQuittingKeysAct) {
  // The notice breaks between words at the window's width. At 40 columns its first row has 39
  // characters, as " columns" would make it 47; at 79 and 80 it has 76, and the same word would
  // make it 84.
  const struct {
    unsigned short columns;
    unsigned short rows;
    std::vector<std::string> notice;  // its rows, none when the screen shows
    // clang-format off
  } sizes[] = {
      {80, 24, {}},
      {80, 25, {}},
      {79, 24,
       {"Tamberlyx needs a window of at least 80 columns and 24 rows; this one has 79",
        "columns and 24 rows. Make the window larger, or press Q to quit."}},
      {80, 23,
       {"Tamberlyx needs a window of at least 80 columns and 24 rows; this one has 80",
        "columns and 23 rows. Make the window larger, or press Q to quit."}},
      {40, 10,
       {"Tamberlyx needs a window of at least 80", "columns and 24 rows; this one has 40",
        "columns and 10 rows. Make the window", "larger, or press Q to quit."}},
  };
  // clang-format on
  Screen screen;
  for (int row = 1; row <= 23; ++row) {
    screen.PrintItem("row " + std::to_string(row));
    screen.EndLine();
  }
  screen.PrintItem("Please type [Y]es or [N]o: ");
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    // The constructor takes rows first, the other way round from the table.
    PseudoTerminal terminal(size.rows, size.columns);
    auto host = OpenHost(terminal);
    host->Present(screen, 0);
    const std::string drawn = terminal.Output();
    EXPECT_EQ(drawn.find("Please type [Y]es or [N]o:") != std::string::npos, size.notice.empty());
    // Each row is looked for by itself, since cursor movements may stand between rows.
    for (const std::string& line : size.notice) EXPECT_NE(drawn.find(line), std::string::npos) << line;
    terminal.Type("y");
    if (!size.notice.empty()) {
      // Dropped: back at 80x25 nothing is waiting.
      EXPECT_EQ(host->ReadKey(false), std::nullopt);
      terminal.Resize(25, 80);
      // Raised by hand once the new size is set, so the host reads 80x25 when it handles the
      // signal. The ReadKey that follows must redraw the screen last presented, without another
      // Present.
      raise(SIGWINCH);
      EXPECT_EQ(host->ReadKey(false), std::nullopt);
      EXPECT_NE(terminal.Output().find("Please type [Y]es or [N]o:"), std::string::npos);
    } else {
      EXPECT_EQ(ReadKeys(*host, 1), std::vector<KeyString>{"y"});
    }
  }
  for (const char* quit : {"q", "Q", "\x1b"}) {
    SCOPED_TRACE(quit + 0);
    PseudoTerminal terminal(10, 40);
    auto host = OpenHost(terminal);
    host->Present(screen, 0);
    // The x comes first and must be dropped, so it is the quitting key behind it that ends the
    // wait.
    terminal.Type(std::string("x") + quit);
    try {
      host->ReadKey(true);
      ADD_FAILURE() << "the key wait went on";
    } catch (const ConsoleClosed& closed) {
      // Signal 0 and status 0 mark a quit by the player, unlike the stop signal's ConsoleClosed,
      // which carries its number.
      EXPECT_EQ(closed.signal, 0);
      EXPECT_EQ(closed.status, 0);
    }
  }
}

TEST_F(TerminalHostTest, TheLastTextRowIsReplayedAfterExit) {
  auto host = OpenHost(terminal_);
  Screen screen;
  for (int row = 1; row <= 24; ++row) {
    screen.PrintItem("row " + std::to_string(row));
    // Row 24 gets no EndLine, so the text ends on the last row; the replay must still close that
    // row with a line break.
    if (row < 24) screen.EndLine();
  }
  host->Close(screen);
  const std::string output = terminal_.Output();
  std::string replay;
  for (int row = 1; row <= 24; ++row) replay += "row " + std::to_string(row) + "\r\n";
  ASSERT_GE(output.size(), replay.size());
  EXPECT_EQ(output.substr(output.size() - replay.size()), replay);
}

TEST_F(TerminalHostTest, CellsOfControlBytesAndDelReachTheTerminalAsGlyphs) {
  auto host = OpenHost(terminal_);
  Screen screen;
  screen.PrintItem("\x7f\x01\x1b");
  host->Present(screen, 0);
  const std::string output = terminal_.Output();
  EXPECT_NE(output.find("\u2302\u263a\u2190"), std::string::npos);
  // The raw bytes must not get through beside their glyphs. ESC can't be checked this way, as the
  // drawing sequences contain it.
  EXPECT_EQ(output.find('\x7f'), std::string::npos);
  EXPECT_EQ(output.find('\x01'), std::string::npos);
}

TEST_F(TerminalHostTest, OutsideUtf8TheGlyphsShowAsPlainStandInsNeverAsQuestionMarks) {
  // Has to come before OpenHost, so that the host starts in a locale without UTF-8.
  setenv("LC_ALL", "C", 1);
  auto host = OpenHost(terminal_);
  Screen screen;
  screen.PrintItem("\x82t\x82 \xc9\xcd\xbb \xba\xb0\xdb \xf8");
  host->Present(screen, 0);
  EXPECT_NE(terminal_.Output().find("ete +-+ |## o"), std::string::npos);
  host->Close(screen);
  EXPECT_NE(terminal_.Output().find("ete +-+ |## o\r\n"), std::string::npos);
}

TEST_F(TerminalHostTest, APastedTextReachesOnlyTheNumberFieldAndOnlyItsDigits) {
  auto host = OpenHost(terminal_);
  Screen screen;
  screen.PrintItem("Please type [Y]es or [N]o: ");
  host->Present(screen, 0);
  // ESC [200~ and ESC [201~ enclose a paste. No number field is open, so y12q is dropped whole,
  // and the n typed after it is the first key.
  terminal_.Type("\x1b[200~y12q\x1b[201~n");
  EXPECT_EQ(ReadKeys(*host, 1), std::vector<KeyString>{"n"});
  // The prompt is 27 characters long, so this shows the cursor just after it, which opens the
  // number field.
  screen.MoveCursor(1, 28, true);
  host->Present(screen, 0);
  // From this paste 1 and 2 remain. The Enter inside it is dropped with the letters, so a paste
  // can't submit the field.
  terminal_.Type("\x1b[200~y12q\r\x1b[201~");
  EXPECT_EQ(ReadKeys(*host, 2), (std::vector<KeyString>{"1", "2"}));
  EXPECT_EQ(host->ReadKey(false), std::nullopt);
}

}  // namespace
}  // namespace tamberlyx
