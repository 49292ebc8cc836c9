/*
 * Checks the way from starting the program without a game folder at hand to the editor opening in
 * one. The first tests drive the choice screen on a scripted console and a memory disk. The next
 * run the screens from a list of found folders and check the folder entered, the window title, the
 * line left for after exit and the remembered folder. The last ones read a command line with a
 * finder of their own and check whether a search happens and what is refused. Keys are queued
 * before a run, and a script that runs out ends the run with ConsoleClosed.
 */
#include "main/GameChoice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "main/CommandLine.h"
#include "main/FoundGame.h"
#include "storage/LastGameFolder.h"
#include "support/ScriptedHost.h"
#include "support/TestMachine.h"

namespace tamberlyx {
namespace {

using testing::kEsc;
using testing::kUp;
using testing::MemoryStorage;
using testing::ScriptedConsole;

// The folders are deliberately not in path order: on the screen ".local" comes before ".wine" and
// ".wine" before "GOG Games", so the first one here is listed third. With `last_used` set, that
// same first folder is also the one used last.
GameSearch ThreeFound(bool last_used) {
  GameSearch search;
  search.found = {"/home/ann/GOG Games/Ultima Underworld", "/home/ann/.wine/drive_c/GOG Games/Ultima Underworld",
                  "/home/ann/.local/share/Steam/steamapps/common/a folder whose name is far too long to fit on "
                  "one line"};
  search.last_used_found = last_used;
  if (last_used) search.last_used = search.found.front();
  return search;
}

// The local time of `seconds` as the list shows it.
std::string Shown(long long seconds) {
  // std::localtime takes a pointer, so the value needs a variable of type time_t.
  const std::time_t time = static_cast<std::time_t>(seconds);
  char text[32];
  // Local time keeps the expected text right in whatever time zone the tests run. A four-digit
  // year gives 16 characters, well within the buffer of 32.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", std::localtime(&time));
  return text;
}

// The three folders on a memory disk: saves written at known times, with descriptions.
void LayThree(MemoryStorage& files) {
  // Parents stand before their children, so the tree is built from the top down.
  for (const char* folder : {"home", "home/ann", "home/ann/GOG Games", "home/ann/GOG Games/Ultima Underworld",
                             "home/ann/GOG Games/Ultima Underworld/SAVE1",
                             "home/ann/GOG Games/Ultima Underworld/SAVE3", "home/ann/.wine", "home/ann/.wine/drive_c",
                             "home/ann/.wine/drive_c/GOG Games", "home/ann/.wine/drive_c/GOG Games/Ultima Underworld",
                             "home/ann/.wine/drive_c/GOG Games/Ultima Underworld/save2"}) {
    files.AddFolder(folder);
  }
  // The clock is set before files are added, because the time the list shows for a folder comes
  // from it. SAVE1 gets the earlier time; the saves added after the next change are 3600 seconds,
  // one hour, newer. The list must therefore describe the first folder by SAVE3, not SAVE1.
  files.clock = 1800000000;
  files.AddFile("home/ann/GOG Games/Ultima Underworld/SAVE1/PLAYER.DAT", std::string(311, 'x'));
  files.AddFile("home/ann/GOG Games/Ultima Underworld/SAVE1/DESC", "Old one");
  files.clock = 1800003600;
  files.AddFile("home/ann/GOG Games/Ultima Underworld/SAVE3/PLAYER.DAT", std::string(311, 'x'));
  // The explicit length of 20 keeps the zero byte and what follows it: 15 characters of text, the
  // zero and 4 of junk. Without it the string would stop at the zero, and the test could not show
  // that the list cuts the description there.
  files.AddFile("home/ann/GOG Games/Ultima Underworld/SAVE3/DESC", std::string("Before the gate\0junk", 20));
  // The names are in lower case here and in upper case above, and the list has to find the save
  // and its description either way.
  files.AddFile("home/ann/.wine/drive_c/GOG Games/Ultima Underworld/save2/player.dat", std::string(311, 'x'));
  files.AddFile("home/ann/.wine/drive_c/GOG Games/Ultima Underworld/save2/desc",
                "A description far longer than the room the list gives it");
}

TEST(GameChoiceTest, TheScreenListsTheFoldersInPathOrderAndADigitChooses) {
  ScriptedConsole c;
  MemoryStorage files;
  LayThree(files);
  GameSearch search = ThreeFound(true);
  // The memory disk's paths have no "/" in front.
  for (std::string& folder : search.found) folder = folder.substr(1);
  // ThreeFound copied the path while it still had its leading "/", so it is set again from the
  // shortened one. Otherwise it would equal none of the found paths.
  search.last_used = search.found.front();
  // With three folders only 1 to 3 choose, so "0", "4", the letter and the arrow are passed over
  // and the last key decides.
  c.host.TypeAll({"0", "4", "x", kUp, "3"});
  // The result is an index into `search.found`, not the row on the screen: row 3 is the "GOG
  // Games" folder, which is element 0.
  EXPECT_EQ(ChooseGameFolder(c.console, files, search), 0u);

  ASSERT_FALSE(c.host.frames.empty());
  const testing::Frame& asked = c.host.frames.front();
  // Only the first eleven rows are compared, down to the blank one below the prompt.
  const std::vector<std::string> rows(asked.rows.begin(), asked.rows.begin() + 11);
  const std::string later = Shown(1800003600);
  // The three folder rows each come to 79 columns. Row 2 is 5 for the number, 30 for the name, 2
  // spaces, 16 for the time, 2 spaces and 24 of description. In row 3 the description needs only
  // 15, but "(last used)" with its space takes 12, which leaves 27 for the name.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Tamberlyx",
                      "by the Tamberlyx developers",
                      "",
                      "I have found UnderWorld in more than one folder on this computer:",
                      "",
                      // No save: the whole line for the name, shortened at its start.
                      " 1 - ...steamapps/common/a folder whose name is far too long to fit on one line",
                      // The name gives way to the time and the description's first 24 columns.
                      " 2 - ...GOG Games/Ultima Underworld  " + later + "  A description far longer",
                      " 3 - ... Games/Ultima Underworld (last used)  " + later + "  Before the gate",
                      "",
                      "Choose the game to edit [1..3] or [Q] to quit:",
                      "",
                  }));
  EXPECT_EQ(asked.row, 10);
  // The prompt is 46 columns wide and a space follows it, so the answer goes to column 48,
  // counting from 1.
  EXPECT_EQ(asked.column, 48);
  EXPECT_FALSE(asked.cursor_visible);
  // The keys that choose nothing drew nothing new.
  EXPECT_EQ(c.host.frames.size(), 1u);
  // This reads the screen as it stands after the run, where the accepted digit has been echoed;
  // the frame above was taken while the key was still awaited.
  EXPECT_EQ(c.Line(10), "Choose the game to edit [1..3] or [Q] to quit: 3");
}

TEST(GameChoiceTest, EscAndQQuit) {
  // Esc and both cases of the letter give no value and leave the same "Q" behind the prompt, so
  // what is echoed is the meaning of the key and not the key itself.
  for (const KeyString& key : {kEsc, KeyString("q"), KeyString("Q")}) {
    SCOPED_TRACE(key);
    ScriptedConsole c;
    MemoryStorage files;
    c.host.Type(key);
    // The disk is empty here, so the list and its prompt on row 10 do not depend on the folders
    // being there.
    EXPECT_EQ(ChooseGameFolder(c.console, files, ThreeFound(false)), std::nullopt);
    EXPECT_EQ(c.Line(10), "Choose the game to edit [1..3] or [Q] to quit: Q");
  }
}

TEST(GameChoiceTest, FolderNamesAreShownInTheCodePage) {
  struct Case {
    const char* label;
    std::string folder;
    std::size_t columns;
    std::string shown;
  };
  // Some literals are split after a \x escape because a hex escape runs on through following hex
  // digits: the "b" and "e" of "ber" would be taken into it. A character the code page lacks
  // becomes one "?", however many bytes it has, so nine bytes give three. Eleven columns of name
  // in a room of ten keep the last seven behind "...".
  const std::vector<Case> cases = {
      {"plain", "/games/UW", 75, "/games/UW"},
      {"letters the code page has",
       "/Spiele/\xc3\x9c"
       "ber \xc3\xa9t\xc3\xa9",
       75,
       "/Spiele/\x9a"
       "ber \x82t\x82"},
      {"a character it lacks", "/\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0", 75,
       "/??"
       "?"},
      {"control bytes and bytes that are not UTF-8", "/a\x1b[2J\x07\xff", 75, "/a?[2J??"},
      {"exactly as wide as the room", std::string(10, 'x'), 10, std::string(10, 'x')},
      {"one wider", std::string(11, 'x'), 10, "..." + std::string(7, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ScreenFolderName(c.folder, c.columns), c.shown);
  }
}

// One run of the screens with the disk, console and results it leaves. A fresh one in each test
// keeps folders entered and remembered from leaking into the next.
struct ScreensRun {
  MemoryStorage files;
  ScriptedConsole c;
  std::string after_exit;
  // Stays -1 unless RunScreens returns, which tells a finished run from one whose keys ran out.
  int status = -1;

  ScreensRun() {
    files.state.folder = "state";
    for (const char* folder : {"A", "A/SAVE1", "B", "B/SAVE2"}) files.AddFolder(folder);
  }

  // Runs the screens to their end or until the script has no more keys. The exception is swallowed
  // on purpose: `status` then keeps its -1, while `after_exit` keeps what was written to it
  // before.
  void Start(const std::vector<std::string>& found, const std::vector<KeyString>& keys) {
    GameSearch search;
    search.found = found;
    c.host.TypeAll(keys);
    try {
      status = RunScreens(c.console, files, search, after_exit);
    } catch (const ConsoleClosed&) {
    }
  }
};

TEST(GameChoiceTest, TheOneFoundOpensNamedInTheTitleAndRemembered) {
  ScreensRun run;
  // A single folder needs no choice, so the first key already leaves the about screen and the
  // second quits the menu.
  run.Start({"A"}, {" ", "q"});
  EXPECT_EQ(run.status, 0);
  // The folder was given as "A", but the current folder, title, exit line and remembered folder
  // use the full path.
  EXPECT_EQ(run.files.CurrentFolder(), "/A");
  EXPECT_EQ(run.c.host.titles, std::vector<std::string>{"/A"});
  EXPECT_EQ(run.after_exit, "tamberlyx: the game's folder was '/A'.");
  EXPECT_EQ(LastGameFolder(run.files), "/A");
  // The about screen is the first screen, as in the game's folder.
  EXPECT_EQ(run.c.host.frames.front().Line(24), "Press a Key to Continue...");
}

TEST(GameChoiceTest, TheOneChosenOpensAfterTheChoice) {
  ScreensRun run;
  run.Start({"A", "B"}, {"2", " ", "q"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.files.CurrentFolder(), "/B");
  // Frame 0 is the choice, so the about screen is frame 1 here rather than the first.
  EXPECT_EQ(run.c.host.frames.at(1).Line(1), "Tamberlyx");
  EXPECT_EQ(run.c.host.frames.at(1).Line(24), "Press a Key to Continue...");
  EXPECT_EQ(run.c.host.titles, std::vector<std::string>{"/B"});
  EXPECT_EQ(LastGameFolder(run.files), "/B");
}

TEST(GameChoiceTest, QuittingTheChoiceOpensNothingAndRemembersNothing) {
  ScreensRun run;
  run.Start({"A", "B"}, {"q"});
  // Quitting is no failure, so the status is 0 although no game was opened.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.files.CurrentFolder(), "/");
  EXPECT_TRUE(run.c.host.titles.empty());
  EXPECT_EQ(run.after_exit, "");
  EXPECT_EQ(LastGameFolder(run.files), "");
}

TEST(GameChoiceTest, AFolderGoneBeforeItIsEnteredSaysSoAfterExit) {
  ScreensRun run;
  // No keys are given, and the status is still 1 and not -1: the run returns before it asks for
  // one. The message names the folder as it was found, without a leading "/".
  run.Start({"gone"}, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.after_exit, "tamberlyx: cannot enter the folder 'gone': No such file or directory.");
}

TEST(GameChoiceTest, TheLineAfterExitIsThereWhenTheSessionEndsEarly) {
  ScreensRun run;
  // The session breaks off at its first wait for a key. The line for after exit must therefore be
  // set before that wait, not when the screens return.
  run.Start({"A"}, {});
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.after_exit, "tamberlyx: the game's folder was '/A'.");
}

// The last of the texts closes the refusal when no game is found, as the tests below expect.
const PlatformTexts kTexts = {"\"UW\"", "", "", "", "Give the game's folder.\n", false, false};

struct Started {
  StartDecision decision;
  std::string err;
};

// The command line `arguments` read on `files`, whose places are a GOG
// folder and a folder of wine prefixes.
Started Start(MemoryStorage& files, const std::vector<std::string>& arguments) {
  // Temporary files stand in for the output streams, since the command line is read with FILE
  // pointers; they vanish when closed.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // The search gets its places from the test, so it does not depend on the user's own folders. The
  // paths are searched on the memory disk, and the "~" texts are what a refusal prints.
  const GameFinder find_game = [](const Storage& storage) {
    return SearchForGame(storage, {{PlaceKind::kGameFolders, {"home/GOG Games"}, "~/GOG Games"},
                                   {PlaceKind::kWinePrefixes, {"home/Games"}, "~/Games"}});
  };
  Started started{ReadCommandLine(arguments, kTexts, files, out, err, nullptr, GlyphCharset::kLocale, find_game), ""};
  // The stream was written to, and C requires a reposition before it is read.
  std::rewind(err);
  // An int holds EOF apart from every byte value; in a char, a byte of 0xFF could be mistaken for
  // the end.
  for (int c; (c = std::fgetc(err)) != EOF;) started.err += static_cast<char>(c);
  std::fclose(out);
  std::fclose(err);
  return started;
}

TEST(GameStartTest, OutsideAGameFolderTheGamesFoundGoToTheScreens) {
  MemoryStorage files;
  for (const char* folder : {"home", "home/GOG Games", "home/GOG Games/UW", "home/GOG Games/UW/SAVE1"}) {
    files.AddFolder(folder);
  }
  const Started started = Start(files, {});
  EXPECT_TRUE(started.decision.open_screens);
  EXPECT_EQ(started.decision.found.found, std::vector<std::string>{"home/GOG Games/UW"});
  EXPECT_EQ(started.err, "");
}

TEST(GameStartTest, NoneFoundIsTheRefusalWithWhereItLookedAndTheWaysForward) {
  MemoryStorage files;
  files.AddFolder("here");
  // Entering a folder returns 0 on success. If it failed, the test would be reading the command
  // line in the root instead.
  ASSERT_EQ(files.EnterFolder("here"), 0);
  const Started started = Start(files, {});
  EXPECT_FALSE(started.decision.open_screens);
  EXPECT_EQ(started.decision.exit_status, 1);
  EXPECT_EQ(started.err,
            "tamberlyx: No game folder was found in these places:\n"
            "  the last game folder used: none yet\n"
            "  the folders in ~/GOG Games\n"
            "  the wine prefixes in ~/Games\n"
            "Give the game's folder.\n");
}

TEST(GameStartTest, AFolderThatPointsToTheGameStillSearchesAndKeepsItsHintWhenNoneIsFound) {
  struct Case {
    const char* label;
    bool store_game;
    std::vector<std::string> found;
    std::string err;
  };
  // In both cases the root holds "game", which has a SAVE1. A game in the searched places wins and
  // the hint is dropped; only an empty search brings the hint out.
  const Case cases[] = {
      {"a game in the stores' places", true, {"home/GOG Games/UW"}, ""},
      {"none there", false, {}, "tamberlyx: '/' is not the game's folder, but the folder '/game' in it is.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryStorage files;
    for (const char* folder : {"home", "home/GOG Games", "game", "game/SAVE1"}) files.AddFolder(folder);
    if (c.store_game) {
      files.AddFolder("home/GOG Games/UW");
      files.AddFolder("home/GOG Games/UW/SAVE1");
    }
    const Started started = Start(files, {});
    EXPECT_EQ(started.decision.open_screens, !c.found.empty());
    EXPECT_EQ(started.decision.found.found, c.found);
    EXPECT_EQ(started.err, c.err);
  }
}

TEST(GameStartTest, AFolderArgumentOrACommandLooksNowhere) {
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    // The folder to enter first; empty means the run stays in the root.
    const char* start;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a folder given",
       {"here"},
       "",
       "tamberlyx: '/here' is not the game's folder: it holds none of SAVE1 to SAVE4.\n"},
      {"a command",
       {"show"},
       "here",
       "tamberlyx: '/here' is not the game's folder: it holds none of SAVE1 to SAVE4.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryStorage files;
    // A game lies both in a searched place and in the root's "game", so a search or a hint would
    // have something to report if one were made.
    for (const char* folder :
         {"home", "home/GOG Games", "home/GOG Games/UW", "home/GOG Games/UW/SAVE1", "here", "game", "game/SAVE1"}) {
      files.AddFolder(folder);
    }
    if (*c.start != '\0') {
      ASSERT_EQ(files.EnterFolder(c.start), 0);
    }
    // Counted after entering the start folder, so that only the reading of the command line is
    // measured.
    const int listed = files.listings;
    const Started started = Start(files, c.arguments);
    EXPECT_FALSE(started.decision.open_screens);
    EXPECT_EQ(started.err, c.err);
    EXPECT_TRUE(started.decision.found.found.empty());
    // At most three folder listings leave room to examine the folder in question but keep a wider
    // search from creeping in unnoticed.
    EXPECT_LE(files.listings - listed, 3);
  }
}

}  // namespace
}  // namespace tamberlyx
