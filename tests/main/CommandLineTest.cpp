/*
 * Runs ReadCommandLine on tables of argument lists, each row in a fresh temporary folder, and
 * compares its decision, the exact text it writes and the folder it leaves current. One table
 * covers options, folders and refusals; the other covers the folder dialog, replaced by a function
 * that takes its answers from globals filled before the call. Expected texts hold @ for the
 * temporary folder, whose name is known only at run time, and Replace fills it in before the
 * comparison.
 */
#include "main/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform.h"
#include "platform/windows/WindowsTexts.h"
#include "support/HostStorage.h"
#include "support/TempFolder.h"

namespace tamberlyx {
namespace {

using testing::FaultyStorage;
using testing::TempFolder;
using testing::WriteBytes;

// References to the two sets of wording, so rows can point to either. The texts are an argument of
// ReadCommandLine, which lets one build check both.
const PlatformTexts& kPosix = platform::kTexts;
const PlatformTexts& kWindows = kWindowsTexts;

// The help's pieces; `window` and `here` as each platform's texts name them.
std::string HelpStart(const std::string& window) {
  // Ends in the middle of a line, right after the command's name, because the example folder that
  // follows is written differently on each platform. The caller appends it with its quotes and
  // line end.
  return "Usage: tamberlyx [GAMEDIR]\n"
         "  or:  tamberlyx [-C GAMEDIR] COMMAND [ARGUMENTS]\n"
         "  or:  tamberlyx --help | --version\n"
         "\n"
         "Edits the character of a saved game of UnderWorld (F1.50S) on an 80x24\n" +
         window +
         ". GAMEDIR is the game's folder, the one that holds the save folders\n"
         "SAVE1 to SAVE4 in any letter case; without it, the current folder, else the\n"
         "one found where stores and players install the game (a choice when several\n"
         "are). A name with blanks goes in quotes: tamberlyx ";
}
std::string HelpMiddle(const std::string& here) {
  return "Quit the game first. Each save replaces the position's PLAYER.DAT, keeps the\n"
         "former one as PLAYER.OLD and in the history of saves (see restore).\n"
         "\n"
         "Commands, without the screens (POSITION is 1 to 4):\n"
         "  show [POSITION...] [--json | --csv]   the description and the 23 values\n"
         "  set POSITION NAME=VALUE... [--dry-run]\n"
         "                       NAME: a letter A..W, a name (Strength ... Swimming),\n"
         "                       skills (Attack to Swimming) or all; VALUE: 0 to 255\n"
         "  restore POSITION [WHEN]   PLAYER.OLD, or the copy kept at WHEN, becomes\n"
         "                       PLAYER.DAT; the replaced one becomes PLAYER.OLD\n"
         "  history [POSITION...]     the kept copies, newest first, and how they differ\n"
         "  -C GAMEDIR           the game folder, for any command\n"
         "  --known NAME=VALUE   decode with the key that gives NAME its known value\n"
         "  --key K              decode with the key K (0 to 255)\n"
         "A folder named like a command is given as " +
         here +
         "NAME, or after --.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and the licence and exit\n";
}
// The empty line at its start closes the option list, so it has to come after any added option.
std::string HelpEnd(const std::string& window) {
  return "\n"
         "Exit status: 0 done, 1 when the game folder, a position, a file, the " +
         window +
         "\n"
         "or the output cannot be used, 2 for a bad option or argument.\n";
}
// Stands above the texts and tables built from it: objects at namespace scope in one file are
// initialized from top to bottom, and a string used before its turn would not exist yet. The macro
// must expand to a string literal, since it is joined with its neighbours at compile time.
const std::string kReport = "Report problems at: " TAMBERLYX_ISSUES_URL "\n";
// The help is compared as a whole, so a changed word, blank or line end in it has to be changed
// here too.
const std::string kHelp = HelpStart("terminal") + "\"GOG Games/UnderWorld\"\n" + HelpMiddle("./") +
                          HelpEnd("terminal") +
                          "The keys and files are described in tamberlyx(6); the player's guide is the\n"
                          "README, installed as doc/tamberlyx/README.md.gz.\n\n" +
                          kReport;
// Differs from the other help in the example folder, the prefix, the window's name, the closing
// paragraph and the added /? line, which sits between the middle and the end to stay in the option
// list.
const std::string kWindowsHelp = HelpStart("console") + "\"C:\\GOG Games\\UnderWorld\"\n" + HelpMiddle(".\\") +
                                 "  /?             the same as --help\n" + HelpEnd("console") +
                                 "The keys, the files and what to do when something fails are described in\n"
                                 "README.txt, beside tamberlyx.exe.\n\n" +
                                 kReport;

// Stops before the place of the licence text, the one phrase that differs between the two version
// texts below.
const std::string kVersionStart = "tamberlyx " TAMBERLYX_VERSION
                                  "\n"
                                  "Copyright (c) 2026 the Tamberlyx developers\n"
                                  "License: MIT. You may use, copy, change and give it away, free of charge;\n"
                                  "it comes with no warranty.\n"
                                  "The full text is in ";
const std::string kVersion = kVersionStart + "the LICENSE file, installed as doc/tamberlyx/copyright.\n" + kReport;
const std::string kWindowsVersion = kVersionStart + "LICENSE.txt, beside tamberlyx.exe.\n" + kReport;

// Follows the refusals that end with status 2, those of a bad option or argument. A folder that
// cannot be used ends with 1 and without this line.
const std::string kTryHelp = "Try 'tamberlyx --help' for more information.\n";
// Begins with a blank because a quoted folder name comes before it. It ends the line, which the
// dialog's refusals do not, so a row that expects one there cuts off the last character.
const std::string kNotGameFolder = " is not the game's folder: it holds none of SAVE1 to SAVE4.\n";
// Breaks off where the suggested name goes. That name is the stray arguments joined by single
// blanks and quoted: GOG, Games/Ultima and UnderWorld become 'GOG Games/Ultima UnderWorld'.
const std::string kQuotesHint = "A folder name with blanks goes in quotes:\n  tamberlyx ";

// One run of ReadCommandLine and what it must leave behind. The last three members have defaults,
// so a row names them only when it changes the folder, the platform's texts or the failing call.
struct Case {
  const char* label;
  std::vector<std::string> layout;  // entries of the folder it starts in; "name/" is a folder
  // Without the program's name, so an empty list is a start with no arguments.
  std::vector<std::string> arguments;
  bool writable;  // whether standard output takes what is written to it
  // Folds two results into one number: the decision either opens the screens or carries an exit
  // status, and -1 is none of the statuses 0, 1 and 2.
  int status;     // -1: the editor's screens open
  std::string out;
  std::string err;          // "@" stands for the absolute name of the folder it starts in
  std::string folder = "";  // where the editor runs, from the folder it starts in
  // A pointer, so that a row for Windows can replace the default.
  const PlatformTexts* texts = &kPosix;
  // With a GAMEDIR the calls are chdir 1, getcwd 2, list 3, and list of the folder above 4;
  // without one, getcwd is 1 and list 2. A new file system call in ReadCommandLine would shift
  // these numbers. Zero lets them all succeed.
  int fail_at = 0;  // the file system call that fails with EACCES (chdir, getcwd, list, ... count from 1)
};

// clang-format off
const std::vector<Case> kCases = {
    {"no arguments, DOS names", {"SAVE1/", "SAVE1/DESC"}, {}, true, -1, "", ""},
    {"no arguments, mixed case", {"Save3/"}, {}, true, -1, "", ""},
    {"no arguments, no save folder", {"GAME.EXE", "save5/", "saves/", "save/"}, {}, true, 1, "",
     "tamberlyx: '@'" + kNotGameFolder},
    {"files named like save folders", {"SAVE1", "save2", "Save3", "save4"}, {}, true, 1, "",
     "tamberlyx: '@'" + kNotGameFolder},
    {"GAMEDIR", {"uw/", "uw/SAVE2/"}, {"uw"}, true, -1, "", "", "uw"},
    {"GAMEDIR with a trailing slash", {"uw/", "uw/save4/"}, {"uw/"}, true, -1, "", "", "uw"},
    {"GAMEDIR after --", {"-uw/", "-uw/SAVE1/"}, {"--", "-uw"}, true, -1, "", "", "-uw"},
    {"GAMEDIR without save folders", {"uw/", "uw/DATA/"}, {"uw"}, true, 1, "", "tamberlyx: '@/uw'" + kNotGameFolder},
    {"GAMEDIR missing", {"SAVE1/"}, {"uw"}, true, 1, "",
     "tamberlyx: cannot enter the folder 'uw': No such file or directory.\n"},
    {"GAMEDIR a file", {"SAVE1/", "uw"}, {"uw"}, true, 1, "", "tamberlyx: cannot enter the folder 'uw': Not a directory.\n"},
    {"GAMEDIR that cannot be entered", {"uw/", "uw/SAVE1/"}, {"uw"}, true, 1, "",
     "tamberlyx: cannot enter the folder 'uw': Permission denied.\n", "", &kPosix, 1},
    {"a lone dash is a folder name", {"SAVE1/"}, {"-"}, true, 1, "",
     "tamberlyx: cannot enter the folder '-': No such file or directory.\n"},
    {"a save folder by its name", {"uw/", "uw/SAVE1/", "uw/SAVE1/DESC"}, {"uw/SAVE1"}, true, 1, "",
     "tamberlyx: '@/uw/SAVE1' is a save folder; the game's folder is the one above it: '@/uw'.\n"},
    {"a save folder by its name, small letters", {"uw/", "uw/save3/"}, {"uw/save3/"}, true, 1, "",
     "tamberlyx: '@/uw/save3' is a save folder; the game's folder is the one above it: '@/uw'.\n"},
    {"a copy of a save folder beside the others", {"uw/", "uw/SAVE2/", "uw/old/", "uw/old/PLAYER.DAT"}, {"uw/old"},
     true, 1, "", "tamberlyx: '@/uw/old' is a save folder; the game's folder is the one above it: '@/uw'.\n"},
    {"a save folder whose folder above cannot be listed", {"uw/", "uw/SAVE1/", "uw/SAVE1/DESC"}, {"uw/SAVE1"}, true,
     1, "", "tamberlyx: '@/uw/SAVE1' is a save folder: choose the folder above it, the one that holds SAVE1 to SAVE4.\n",
     "", &kPosix, 4},
    {"a lone save folder names no game folder", {"copy/", "copy/player.dat"}, {"copy"}, true, 1, "",
     "tamberlyx: '@/copy'" + kNotGameFolder},
    {"the game folder one level down", {"GOG/", "GOG/UnderWorld/", "GOG/UnderWorld/SAVE1/", "GOG/Zork/"}, {"GOG"},
     true, 1, "", "tamberlyx: '@/GOG' is not the game's folder, but the folder '@/GOG/UnderWorld' in it is.\n"},
    {"two game folders down: the first in byte order", {"g/", "g/b/", "g/b/save1/", "g/a/", "g/a/SAVE4/"}, {"g"},
     true, 1, "", "tamberlyx: '@/g' is not the game's folder, but the folder '@/g/a' in it is.\n"},
    {"save folders two levels down are not looked for", {"g/", "g/x/", "g/x/uw/", "g/x/uw/SAVE1/"}, {"g"}, true, 1,
     "", "tamberlyx: '@/g'" + kNotGameFolder},
    {"a folder that cannot be listed", {"uw/", "uw/SAVE1/"}, {"uw"}, true, 1, "",
     "tamberlyx: cannot list the folder '@/uw': Permission denied.\n", "", &kPosix, 3},
    {"the current folder cannot be listed", {"SAVE1/"}, {}, true, 1, "",
     "tamberlyx: cannot list the folder '@': Permission denied.\n", "", &kPosix, 2},
    {"the current folder cannot be named", {"SAVE1/", "x/"}, {"x"}, true, 1, "", "tamberlyx: '.'" + kNotGameFolder,
     "", &kPosix, 2},
    {"control bytes in GAMEDIR", {"SAVE1/"}, {"a\x1b[2Jb\x07"}, true, 1, "",
     "tamberlyx: cannot enter the folder 'a'$'\\033''[2Jb'$'\\a': No such file or directory.\n"},
    {"a game folder whose name is not UTF-8", {"\xff\n/", "\xff\n/x/"}, {"\xff\n"}, true, 1, "",
     "tamberlyx: '@/'$'\\377'$'\\n'" + kNotGameFolder},
    {"--help", {}, {"--help"}, true, 0, kHelp, ""},
    {"-h", {}, {"-h"}, true, 0, kHelp, ""},
    {"--version", {}, {"--version"}, true, 0, kVersion, ""},
    {"-V", {}, {"-V"}, true, 0, kVersion, ""},
    {"/? is a folder name on POSIX", {"SAVE1/"}, {"/?"}, true, 1, "",
     "tamberlyx: cannot enter the folder '/?': No such file or directory.\n"},
    {"/? on Windows", {}, {"/?"}, true, 0, kWindowsHelp, "", "", &kWindows},
    {"-h on Windows", {}, {"-h"}, true, 0, kWindowsHelp, "", "", &kWindows},
    {"--version on Windows", {}, {"--version"}, true, 0, kWindowsVersion, "", "", &kWindows},
    {"--help after a folder", {}, {"uw", "--help"}, true, 0, kHelp, ""},
    {"--help, output refused", {}, {"--help"}, false, 1, "", "tamberlyx: write error: Bad file descriptor.\n"},
    {"--version, output refused", {}, {"--version"}, false, 1, "", "tamberlyx: write error: Bad file descriptor.\n"},
    {"unknown long option", {"SAVE1/"}, {"--bogus"}, true, 2, "", "tamberlyx: unknown option '--bogus'.\n" + kTryHelp},
    {"unknown short option", {"SAVE1/"}, {"-x"}, true, 2, "", "tamberlyx: unknown option '-x'.\n" + kTryHelp},
    {"abbreviated option", {}, {"--vers"}, true, 2, "", "tamberlyx: unknown option '--vers'.\n" + kTryHelp},
    {"an option in the other case", {"SAVE1/"}, {"-c", "."}, true, 2, "",
     "tamberlyx: unknown option '-c': options tell case apart: -C.\n" + kTryHelp},
    {"a misspelt option", {"SAVE1/"}, {"--verison"}, true, 2, "",
     "tamberlyx: unknown option '--verison'.\nDid you mean --version?\n" + kTryHelp},
    {"a misspelt option of a command", {"SAVE1/"}, {"show", "--jsno"}, true, 2, "",
     "tamberlyx: unknown option '--jsno' for show.\nDid you mean --json?\n" + kTryHelp},
    {"a misspelt attribute", {"SAVE1/"}, {"set", "1", "Strenght=30"}, true, 2, "",
     "tamberlyx: 'Strenght' names no attribute: give a letter A to W, a name (Strength, Dexterity, Intelligence, "
     "Attack ... Swimming), skills (Attack to Swimming) or all.\nDid you mean Strength?\n" + kTryHelp},
    {"a misspelt command", {"SAVE1/"}, {"histroy"}, true, 1, "",
     "tamberlyx: cannot enter the folder 'histroy': No such file or directory.\nDid you mean history?\n"},
    {"a word far from every command", {"SAVE1/"}, {"elsewhere"}, true, 1, "",
     "tamberlyx: cannot enter the folder 'elsewhere': No such file or directory.\n"},
    {"an option with an escape sequence", {}, {"--\x1b]0;owned\x07"}, true, 2, "",
     "tamberlyx: unknown option '--'$'\\033'']0;owned'$'\\a'.\n" + kTryHelp},
    {"the first option decides", {}, {"--bogus", "--help"}, true, 2, "",
     "tamberlyx: unknown option '--bogus'.\n" + kTryHelp},
    {"--help then a bad option", {}, {"--help", "--bogus"}, true, 0, kHelp, ""},
    {"--help after -- is a folder name", {}, {"--", "--help"}, true, 1, "",
     "tamberlyx: cannot enter the folder '--help': No such file or directory.\n"},
    {"--help among a command's options", {}, {"set", "1", "--dry-run", "--help"}, true, 0, kHelp, ""},
    {"-V after a command", {}, {"-C", "uw", "show", "-V"}, true, 0, kVersion, ""},
    {"-C names the folder of the screens", {"uw/", "uw/SAVE1/"}, {"-C", "uw"}, true, -1, "", "", "uw"},
    {"-C joined to its folder, then GAMEDIR in it", {"a/", "a/uw/", "a/uw/save2/"}, {"-Ca", "uw"}, true, -1, "",
     "", "a/uw"},
    {"-C a folder that is missing", {"SAVE1/"}, {"-C", "uw"}, true, 1, "",
     "tamberlyx: cannot enter the folder 'uw': No such file or directory.\n"},
    {"a command in a folder that is not the game's", {"uw/"}, {"-C", "uw", "show"}, true, 1, "",
     "tamberlyx: '@/uw'" + kNotGameFolder},
    {"two folders", {"a/", "a/SAVE1/", "b/"}, {"a", "b"}, true, 2, "",
     "tamberlyx: one game folder only, but 'b' follows it.\n" + kQuotesHint + "'a b'\n" + kTryHelp},
    {"a name with blanks, unquoted", {}, {"GOG", "Games/Ultima", "UnderWorld"}, true, 2, "",
     "tamberlyx: one game folder only, but 'Games/Ultima' follows it.\n" + kQuotesHint +
         "'GOG Games/Ultima UnderWorld'\n" + kTryHelp},
    {"a name with blanks after --", {}, {"--", "-my", "--", "games"}, true, 2, "",
     "tamberlyx: one game folder only, but '--' follows it.\n" + kQuotesHint + "'-my -- games'\n" + kTryHelp},
    {"a name with blanks and a quote", {}, {"Ultima's", "UnderWorld"}, true, 2, "",
     "tamberlyx: one game folder only, but 'UnderWorld' follows it.\n" + kQuotesHint +
         "\"Ultima's UnderWorld\"\n" + kTryHelp},
    {"a name with blanks on Windows", {}, {"C:\\GOG", "Games\\UW"}, true, 2, "",
     "tamberlyx: one game folder only, but 'Games\\UW' follows it.\n" + kQuotesHint + "\"C:\\GOG Games\\UW\"\n" +
         kTryHelp,
     "", &kWindows},
    {"a name with blanks and an escape on Windows", {}, {"C:\\GOG", "\x1b[2J"}, true, 2, "",
     "tamberlyx: one game folder only, but ''$'\\033''[2J' follows it.\n" + kQuotesHint +
         "'C:\\GOG '$'\\033''[2J'\n" + kTryHelp,
     "", &kWindows},
};
// clang-format on

std::string ReadBack(std::FILE* stream) {
  std::string text;
  // The stream was just written to and stands at its end. C also requires a repositioning call
  // between writing and reading.
  std::rewind(stream);
  // An int holds EOF apart from the 256 byte values; stored in a char first, the byte FF could be
  // taken for the end.
  for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  return text;
}

// Works on its own copy, so the tables keep their @ for the next run. With the name /tmp/t, '@/uw'
// becomes '/tmp/t/uw'.
std::string Replace(std::string text, const std::string& name) {
  // The search goes on after the inserted name. An @ within the name itself would otherwise be
  // replaced again, without end.
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + name.size())) {
    text.replace(at, 1, name);
  }
  return text;
}

// Provides a file for the rows whose output is refused. It exists before the test body starts,
// because opening for reading does not create a file.
class CommandLineTest : public ::testing::Test {
 protected:
  // The file lies beside the temporary folder, under its name with a suffix, so the destructor
  // removes it separately.
  CommandLineTest() : refusing_path_(folder_.path().string() + ".readonly") { WriteBytes(refusing_path_, ""); }
  ~CommandLineTest() override { std::filesystem::remove(refusing_path_); }

  // Declared before the path because members are initialized in this order and the path is made
  // from the folder's name.
  TempFolder folder_;
  std::filesystem::path refusing_path_;
};

// The checks are EXPECT for the most part, so a row that fails still lets the later ones run, and
// the trace names the row.
TEST_F(CommandLineTest, EachCaseGivesItsStatusAndOutput) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // A new folder for each row: what one layout creates, or where one call moves to, must not
    // decide the next row.
    TempFolder start;
    for (const std::string& entry : c.layout) {
      // The layout names are relative and rely on the new folder being the current one. A file
      // follows its folder in the rows, since only create_directories is known to make missing
      // parents.
      if (entry.back() == '/') {
        std::filesystem::create_directories(entry);
      } else {
        WriteBytes(entry, "x");
      }
    }
    // Resolved through symbolic links, because the messages carry the name that the system gives
    // for the current folder, and a temporary folder is often reached through a link.
    const std::string start_name = std::filesystem::canonical(start.path()).string();
    // Taken before the call, and canonical throws for a missing path, so a row's folder has to be
    // part of its layout. An empty one stands for the starting folder.
    const std::string expected_folder = std::filesystem::canonical(start.path() / c.folder).string();
    // A stream opened for reading refuses writes with "Bad file descriptor" whatever rights the
    // user has, which gives the write error rows the same text everywhere.
    std::FILE* out = c.writable ? std::tmpfile() : std::fopen(refusing_path_.c_str(), "r");
    std::FILE* err = std::tmpfile();
    // ReadCommandLine and ReadBack both need open streams, so the test stops here rather than hand
    // on a null pointer.
    ASSERT_TRUE(out != nullptr && err != nullptr);

    FaultyStorage files;
    // The failure comes from a counted call and not from the folder's permissions, which would not
    // hold back a privileged user.
    files.fail_at = c.fail_at;
    files.error = EACCES;
    const StartDecision decision = ReadCommandLine(c.arguments, *c.texts, files, out, err);

    // When the screens open, the exit status is not looked at.
    EXPECT_EQ(decision.open_screens ? -1 : decision.exit_status, c.status);
    // For a refused output there is nothing to read back; the row's status and its error text
    // carry the result.
    if (c.writable) {
      EXPECT_EQ(ReadBack(out), c.out);
    }
    EXPECT_EQ(ReadBack(err), Replace(c.err, start_name));
    // Entering the folder is part of what ReadCommandLine does: the screens take the current
    // folder as the game's. After a refusal the current folder is left unchecked.
    if (decision.open_screens) {
      EXPECT_EQ(std::filesystem::current_path().string(), expected_folder);
    }
    // Closing a stream from tmpfile also deletes its file.
    std::fclose(out);
    std::fclose(err);
  }
}

// The folder dialog of a test: the questions it was asked, and its answers in
// turn ("@" stands for the folder it starts in; kCancel is Cancel; a question
// after the last answer is one nothing could ask).
struct Question {
  // Empty when nothing was refused yet, as in a first question with no folder to offer; otherwise
  // the message just written to standard error, without the program's name and the line end.
  std::string refusal;
  // Where the dialog opens: the game's folder if one was found near the refused choice, the
  // refused folder itself if it holds none, or empty if it could not be entered.
  std::string start_folder;
  bool operator==(const Question&) const = default;
};
// Shared between the test and AnswerFromScript, a plain function with no state of its own. The
// test clears both lists for each row, and the number of questions so far also tells which answer
// is next.
std::vector<Question> g_questions;
std::vector<std::string> g_answers;
// Holds no @, so it passes through Replace unchanged and still compares equal.
const std::string kCancel = "<Cancel>";

// Records the question first and answers second, so a question that gets no answer is still seen
// by the test.
FolderAnswer AnswerFromScript(const std::string& refusal, const std::string& start_folder) {
  g_questions.push_back({refusal, start_folder});
  // The current question is already counted: with one answer, the first question gives 1 > 1,
  // false, and the second 2 > 1, true. That also keeps the index below within the list.
  if (g_questions.size() > g_answers.size()) return {FolderOutcome::kNotAsked, ""};
  const std::string& answer = g_answers[g_questions.size() - 1];
  if (answer == kCancel) return {FolderOutcome::kCancelled, ""};
  return {FolderOutcome::kChosen, answer};
}

// One start with a dialog at hand. A row that expects no question still lists an answer, so that
// asking by mistake would show both in the recorded questions and in the outcome.
struct AskingCase {
  const char* label;
  std::vector<std::string> layout;  // as in Case
  std::vector<std::string> arguments;
  std::vector<std::string> answers;
  // Order and number count: an empty list means that the dialog must not be opened at all.
  std::vector<Question> questions;  // what the dialog is asked, "@" as in the answers
  int status;                       // -1: the editor's screens open
  // Refusals appear here as well as in the questions, and once each, even when the dialog offers a
  // folder after one or cannot ask.
  std::string err;
  std::string folder = "";  // where the editor runs, from the folder it starts in
};

// The refusal of the starting folder itself. When nothing can ask, it takes the place of the
// dialog's outcome.
const std::string kNotHere = "tamberlyx: '@'" + kNotGameFolder;
// Comes last, after the refusals of earlier choices, and goes with status 1.
const std::string kCancelled = "tamberlyx: the choice of the game's folder was cancelled.\n";

// clang-format off
const std::vector<AskingCase> kAskingCases = {
    {"the game folder chosen at once", {"GOG/", "GOG/uw/", "GOG/uw/SAVE1/"}, {}, {"@/GOG/uw"}, {{"", ""}}, -1, "",
     "GOG/uw"},
    {"a save folder, then the game folder", {"GOG/", "GOG/uw/", "GOG/uw/SAVE1/"}, {}, {"@/GOG/uw/SAVE1", "@/GOG/uw"},
     {{"", ""}, {"'@/GOG/uw/SAVE1' is a save folder; the game's folder is the one above it: '@/GOG/uw'.", "@/GOG/uw"}},
     -1, "tamberlyx: '@/GOG/uw/SAVE1' is a save folder; the game's folder is the one above it: '@/GOG/uw'.\n",
     "GOG/uw"},
    {"the folder above the game's, then Cancel", {"GOG/", "GOG/uw/", "GOG/uw/save2/"}, {}, {"@/GOG", kCancel},
     {{"", ""}, {"'@/GOG' is not the game's folder, but the folder '@/GOG/uw' in it is.", "@/GOG/uw"}}, 1,
     "tamberlyx: '@/GOG' is not the game's folder, but the folder '@/GOG/uw' in it is.\n" + kCancelled},
    {"a folder without save folders opens the next question in it", {"data/", "GOG/", "GOG/uw/", "GOG/uw/SAVE3/"},
     {}, {"@/data", "@/GOG/uw"}, {{"", ""}, {"'@/data'" + kNotGameFolder.substr(0, kNotGameFolder.size() - 1),
     "@/data"}}, -1, "tamberlyx: '@/data'" + kNotGameFolder, "GOG/uw"},
    {"a folder that is gone", {"GOG/", "GOG/uw/", "GOG/uw/SAVE1/"}, {}, {"@/gone", "@/GOG/uw"},
     {{"", ""}, {"cannot enter the folder '@/gone': No such file or directory.", ""}}, -1,
     "tamberlyx: cannot enter the folder '@/gone': No such file or directory.\n", "GOG/uw"},
    {"Cancel at once", {"GOG/", "GOG/uw/", "GOG/uw/SAVE1/"}, {}, {kCancel}, {{"", ""}}, 1, kCancelled},
    {"nothing can ask", {"GOG/", "GOG/uw/", "GOG/uw/SAVE1/"}, {}, {}, {{"", ""}}, 1, kNotHere},
    {"the game folder one level down is offered by the first question, after its refusal", {"uw/", "uw/SAVE1/"},
     {}, {kCancel}, {{"'@' is not the game's folder, but the folder '@/uw' in it is.", "@/uw"}}, 1,
     "tamberlyx: '@' is not the game's folder, but the folder '@/uw' in it is.\n" + kCancelled},
    {"the game folder one level down, nothing to ask with: its refusal once", {"uw/", "uw/SAVE1/"}, {}, {},
     {{"'@' is not the game's folder, but the folder '@/uw' in it is.", "@/uw"}}, 1,
     "tamberlyx: '@' is not the game's folder, but the folder '@/uw' in it is.\n"},
    {"a save folder given offers the game's folder after its refusal", {"SAVE4/", "SAVE4/PLAYER.DAT/", "SAVE1/"},
     {"SAVE4"}, {"@"}, {{"'@/SAVE4' is a save folder; the game's folder is the one above it: '@'.", "@"}}, -1,
     "tamberlyx: '@/SAVE4' is a save folder; the game's folder is the one above it: '@'.\n"},
    {"a save folder given, the offer declined, then Cancel", {"SAVE4/", "SAVE4/PLAYER.DAT/", "SAVE1/"}, {"SAVE4"},
     {kCancel}, {{"'@/SAVE4' is a save folder; the game's folder is the one above it: '@'.", "@"}}, 1,
     "tamberlyx: '@/SAVE4' is a save folder; the game's folder is the one above it: '@'.\n" + kCancelled},
    {"a save folder given, nothing to ask with: its refusal once", {"SAVE4/", "SAVE4/PLAYER.DAT/", "SAVE1/"},
     {"SAVE4"}, {}, {{"'@/SAVE4' is a save folder; the game's folder is the one above it: '@'.", "@"}}, 1,
     "tamberlyx: '@/SAVE4' is a save folder; the game's folder is the one above it: '@'.\n"},
    {"a game folder is not asked for", {"SAVE1/"}, {}, {"@/elsewhere"}, {}, -1, ""},
    {"GAMEDIR given is not asked for", {"data/", "GOG/", "GOG/uw/", "GOG/uw/SAVE1/"}, {"data"}, {"@/GOG/uw"}, {},
     1, "tamberlyx: '@/data'" + kNotGameFolder},
    {"a command is not asked for", {"GOG/", "GOG/uw/", "GOG/uw/SAVE1/"}, {"show"}, {"@/GOG/uw"}, {}, 1, kNotHere},
    {"-C given is not asked for", {"data/", "GOG/", "GOG/uw/", "GOG/uw/SAVE1/"}, {"-C", "data", "show"},
     {"@/GOG/uw"}, {}, 1, "tamberlyx: '@/data'" + kNotGameFolder},
};
// clang-format on

TEST(CommandLineAskingTest, TheScreensOutsideAGameFolderAskUntilOneIsChosenOrNone) {
  for (const AskingCase& c : kAskingCases) {
    SCOPED_TRACE(c.label);
    TempFolder start;
    // Every entry becomes a folder here, SAVE4/PLAYER.DAT/ among them; this table needs no files.
    for (const std::string& entry : c.layout) std::filesystem::create_directories(entry);
    const std::string start_name = std::filesystem::canonical(start.path()).string();
    // Leftover questions would shift the index of the answers, and leftover answers would serve
    // the next row.
    g_questions.clear();
    g_answers.clear();
    // AnswerFromScript hands its answers on as they are, so the @ has to be filled in before the
    // call.
    for (const std::string& answer : c.answers) g_answers.push_back(Replace(answer, start_name));
    std::vector<Question> expected;
    // Both members can name the starting folder: the refusal within its sentence, the other as the
    // bare path.
    for (const Question& q : c.questions)
      expected.push_back({Replace(q.refusal, start_name), Replace(q.start_folder, start_name)});
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out != nullptr && err != nullptr);

    // No call is set to fail, so the refusals in this table come from the layout and the answers
    // alone.
    FaultyStorage files;
    // The dialog is the last argument; the first table leaves it out and so runs without any.
    const StartDecision decision = ReadCommandLine(c.arguments, kPosix, files, out, err, nullptr,
                                                   GlyphCharset::kLocale, nullptr, AnswerFromScript);

    EXPECT_EQ(decision.open_screens ? -1 : decision.exit_status, c.status);
    // A comparison of whole lists catches a missing, an extra or a misplaced question as well as a
    // wrong text.
    EXPECT_EQ(g_questions, expected);
    EXPECT_EQ(ReadBack(err), Replace(c.err, start_name));
    // Questions and refusals must stay off standard output, whether or not the screens open.
    EXPECT_EQ(ReadBack(out), "");
    if (decision.open_screens) {
      // The slash is added only before a folder's name, since the current path has none at its
      // end.
      EXPECT_EQ(std::filesystem::current_path().string(), start_name + (c.folder.empty() ? "" : "/" + c.folder));
    }
    std::fclose(out);
    std::fclose(err);
  }
}

}  // namespace
}  // namespace tamberlyx
