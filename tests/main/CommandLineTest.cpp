#include "main/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/PosixFileSystem.h"
#include "support/TempFolder.h"

namespace tamberlyx {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

const std::string kHelp =
    "Usage: tamberlyx [GAMEDIR]\n"
    "  or:  tamberlyx [-C GAMEDIR] COMMAND [ARGUMENTS]\n"
    "  or:  tamberlyx --help | --version\n"
    "\n"
    "Edits the character of a saved game of UnderWorld (F1.50S) on an 80x25\n"
    "terminal. GAMEDIR is the game's folder, the one that holds the save folders\n"
    "save1 to save4 in any letter case; without it, the current folder.\n"
    "Quit the game first. Each save replaces the position's player.dat, keeps the\n"
    "former one as player.old and in the history of saves (see restore).\n"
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
    "A folder named like a command is given as ./NAME, or after --.\n"
    "\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and the licence and exit\n"
    "\n"
    "Exit status: 0 done, 1 when the game folder, a position, a file, the terminal\n"
    "or the output cannot be used, 2 for a bad option or argument. The keys,\n"
    "commands and files are described in tamberlyx(6).\n"
    "\n"
    "Report problems at: " TAMBERLYX_ISSUES_URL "\n";

const std::string kVersion =
    "tamberlyx " TAMBERLYX_VERSION "\n"
    "Copyright (c) 2026 the Tamberlyx developers\n"
    "License: MIT. You may use, copy, change and give it away, free of charge;\n"
    "it comes with no warranty. The full text is in the LICENSE file, installed\n"
    "as doc/tamberlyx/copyright.\n"
    "Report problems at: " TAMBERLYX_ISSUES_URL "\n";

const std::string kTryHelp = "Try 'tamberlyx --help' for more information.\n";
const std::string kNotGameFolder = " is not the game's folder: it holds none of save1 ... save4\n";

struct Case {
  const char* label;
  std::vector<std::string> layout;  // entries of the folder it starts in; "name/" is a folder
  std::vector<std::string> arguments;
  bool writable;     // whether standard output takes what is written to it
  int status;        // -1: the editor's screens open
  std::string out;
  std::string err;   // "@" stands for the absolute name of `folder`
  std::string folder;  // where the editor runs, or the folder named in `err`
};

const std::vector<Case> kCases = {
    {"no arguments, DOS names", {"SAVE1/", "SAVE1/DESC"}, {}, true, -1, "", "", ""},
    {"no arguments, mixed case", {"Save3/"}, {}, true, -1, "", "", ""},
    {"no arguments, no save folder", {"GAME.EXE", "save5/", "saves/", "save/"}, {}, true, 1, "",
     "tamberlyx: @" + kNotGameFolder, ""},
    {"files named like save folders", {"SAVE1", "save2", "Save3", "save4"}, {}, true, 1, "",
     "tamberlyx: @" + kNotGameFolder, ""},
    {"GAMEDIR", {"uw/", "uw/SAVE2/"}, {"uw"}, true, -1, "", "", "uw"},
    {"GAMEDIR with a trailing slash", {"uw/", "uw/save4/"}, {"uw/"}, true, -1, "", "", "uw"},
    {"GAMEDIR after --", {"-uw/", "-uw/SAVE1/"}, {"--", "-uw"}, true, -1, "", "", "-uw"},
    {"GAMEDIR without save folders", {"uw/", "uw/DATA/"}, {"uw"}, true, 1, "",
     "tamberlyx: @" + kNotGameFolder, "uw"},
    {"GAMEDIR missing", {"SAVE1/"}, {"uw"}, true, 1, "",
     "tamberlyx: cannot enter the folder 'uw': No such file or directory\n", ""},
    {"GAMEDIR a file", {"SAVE1/", "uw"}, {"uw"}, true, 1, "",
     "tamberlyx: cannot enter the folder 'uw': Not a directory\n", ""},
    {"a lone dash is a folder name", {"SAVE1/"}, {"-"}, true, 1, "",
     "tamberlyx: cannot enter the folder '-': No such file or directory\n", ""},
    {"--help", {}, {"--help"}, true, 0, kHelp, "", ""},
    {"--version", {}, {"--version"}, true, 0, kVersion, "", ""},
    {"--help after a folder", {}, {"uw", "--help"}, true, 0, kHelp, "", ""},
    {"--help, output refused", {}, {"--help"}, false, 1, "",
     "tamberlyx: write error: Bad file descriptor\n", ""},
    {"--version, output refused", {}, {"--version"}, false, 1, "",
     "tamberlyx: write error: Bad file descriptor\n", ""},
    {"unknown long option", {"SAVE1/"}, {"--bogus"}, true, 2, "",
     "tamberlyx: unknown option '--bogus'\n" + kTryHelp, ""},
    {"unknown short option", {"SAVE1/"}, {"-h"}, true, 2, "",
     "tamberlyx: unknown option '-h'\n" + kTryHelp, ""},
    {"abbreviated option", {}, {"--vers"}, true, 2, "",
     "tamberlyx: unknown option '--vers'\n" + kTryHelp, ""},
    {"the first option decides", {}, {"--bogus", "--help"}, true, 2, "",
     "tamberlyx: unknown option '--bogus'\n" + kTryHelp, ""},
    {"--help then a bad option", {}, {"--help", "--bogus"}, true, 0, kHelp, "", ""},
    {"--help after -- is a folder name", {}, {"--", "--help"}, true, 1, "",
     "tamberlyx: cannot enter the folder '--help': No such file or directory\n", ""},
    {"-C names the folder of the screens", {"uw/", "uw/SAVE1/"}, {"-C", "uw"}, true, -1, "", "", "uw"},
    {"-C joined to its folder, then GAMEDIR in it", {"a/", "a/uw/", "a/uw/save2/"}, {"-Ca", "uw"}, true, -1, "",
     "", "a/uw"},
    {"-C a folder that is missing", {"SAVE1/"}, {"-C", "uw"}, true, 1, "",
     "tamberlyx: cannot enter the folder 'uw': No such file or directory\n", ""},
    {"a command in a folder that is not the game's", {"uw/"}, {"-C", "uw", "show"}, true, 1, "",
     "tamberlyx: @" + kNotGameFolder, "uw"},
    {"two folders", {"a/", "a/SAVE1/", "b/"}, {"a", "b"}, true, 2, "",
     "tamberlyx: one game folder only, but 'b' follows it\n" + kTryHelp, ""},
};

std::string ReadBack(std::FILE* stream) {
  std::string text;
  std::rewind(stream);
  for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  return text;
}

std::string Replace(std::string text, const std::string& name) {
  const std::size_t at = text.find('@');
  if (at != std::string::npos) text.replace(at, 1, name);
  return text;
}

class CommandLineTest : public ::testing::Test {
 protected:
  CommandLineTest() : refusing_path_(folder_.path().string() + ".readonly") {
    WriteBytes(refusing_path_, "");
  }
  ~CommandLineTest() override { std::filesystem::remove(refusing_path_); }

  TempFolder folder_;
  std::filesystem::path refusing_path_;
  PosixFileSystem files_;
};

TEST_F(CommandLineTest, EachCaseGivesItsStatusAndOutput) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TempFolder start;
    for (const std::string& entry : c.layout) {
      if (entry.back() == '/') {
        std::filesystem::create_directories(entry);
      } else {
        WriteBytes(entry, "x");
      }
    }
    const std::string expected_folder = std::filesystem::canonical(start.path() / c.folder).string();
    std::FILE* out = c.writable ? std::tmpfile() : std::fopen(refusing_path_.c_str(), "r");
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out != nullptr && err != nullptr);

    const StartDecision decision = ReadCommandLine(c.arguments, files_, out, err);

    EXPECT_EQ(decision.run_editor ? -1 : decision.exit_status, c.status);
    if (c.writable) {
      EXPECT_EQ(ReadBack(out), c.out);
    }
    EXPECT_EQ(ReadBack(err), Replace(c.err, expected_folder));
    if (decision.run_editor) {
      EXPECT_EQ(std::filesystem::current_path().string(), expected_folder);
    }
    std::fclose(out);
    std::fclose(err);
  }
}

}  // namespace
}  // namespace tamberlyx
