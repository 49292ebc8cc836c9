/*
 * Checks the search for game folders on disks kept in memory, where a test decides what exists and
 * how a listing behaves. GuardedDisk refuses chosen folders and records the paths asked for;
 * HangingDisk and SlowDisk build on it to hold a listing up or delay it. AddGame and the table of
 * cases lay out folders, SearchForGame runs over the places from HomePlaces, and the tests compare
 * the found folders and the text of the places looked in, order included. The later tests first
 * store a last used folder, which the search takes before its places.
 */
#include "storage/GameSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "storage/LastGameFolder.h"
#include "support/TestMachine.h"

namespace tamberlyx {
namespace {

using testing::MemoryStorage;

// The memory disk with folders that refuse to be listed, as one without
// read permission does.
class GuardedDisk : public MemoryStorage {
 public:
  // Matched by the exact path, so folders below a listed one can still be read.
  std::set<std::string> unreadable;
  std::vector<std::string> looked_at;  // every path listed or asked after, in order

  int ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries) override {
    // Recorded before the refusal, so refused folders count as looked at too.
    looked_at.push_back(folder);
    if (unreadable.count(folder) != 0) {
      // Leaves no entries from an earlier listing that the caller could take for this folder's.
      entries.clear();
      return -EACCES;
    }
    return MemoryStorage::ReadFolder(folder, entries);
  }
  int StatusOf(const std::string& path, bool follow, FileStatus& status) override {
    // Asking about a path is recorded but never refused: an unreadable folder still shows as a
    // folder and only its listing fails.
    looked_at.push_back(path);
    return MemoryStorage::StatusOf(path, follow, status);
  }
};

// The memory disk with one folder whose listing does not answer until the
// disk is let go, as a lookup on a FUSE disk whose daemon hangs.
class HangingDisk : public GuardedDisk {
 public:
  // Read without the mutex, so it must be set before a search starts.
  std::string hanging;

  int ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries) override {
    if (folder == hanging) {
      std::unique_lock<std::mutex> hold(mutex_);
      // Counts listings that ever got stuck; it doesn't go down when they are let go.
      ++stuck_;
      changed_.notify_all();
      // Waiting releases the mutex, so Stuck and LetGo can get in. let_go_ stays true once set, so
      // a later listing passes straight through.
      changed_.wait(hold, [this] { return let_go_; });
    }
    return GuardedDisk::ReadFolder(folder, entries);
  }
  void LetGo() {
    const std::lock_guard<std::mutex> hold(mutex_);
    let_go_ = true;
    changed_.notify_all();
  }
  int Stuck() {
    const std::lock_guard<std::mutex> hold(mutex_);
    return stuck_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool let_go_ = false;
  int stuck_ = 0;
};

// The memory disk whose listings below one folder each take a while, as a
// large library on a busy or sleeping disk does: it answers, slowly.
class SlowDisk : public GuardedDisk {
 public:
  std::string slow;  // the folder below which each listing waits `wait`
  std::chrono::milliseconds wait{0};

  int ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries) override {
    // Compares the beginning of the path, so the slow folder itself waits as well as those below
    // it.
    if (folder.starts_with(slow)) std::this_thread::sleep_for(wait);
    return GuardedDisk::ReadFolder(folder, entries);
  }
};

// Lays out `folder` as a game folder: its save folders and one position.
void AddGame(MemoryStorage& files, const std::string& folder, const char* save = "SAVE1") {
  std::string path;
  // Adds each parent before its child: "home/GOG Games/UW" gives "home", then "home/GOG Games",
  // then the whole path. At the last name find returns npos, substr takes everything and the loop
  // ends.
  for (std::size_t at = 0; at != std::string::npos;) {
    const std::size_t slash = folder.find('/', at);
    path = folder.substr(0, slash);
    files.AddFolder(path);
    at = slash == std::string::npos ? slash : slash + 1;
  }
  files.AddFolder(folder + "/" + save);
  files.AddFile(folder + "/" + save + "/PLAYER.DAT", std::string(311, 'x'));
}

// The places a home in the memory disk gives, as the POSIX platform names them.
std::vector<SearchPlace> HomePlaces() {
  // The kinds are mixed on purpose of the checks: the wine prefixes stand first here but come late
  // in the results, so the order must come from the kind. Within one kind the order of this list
  // holds. "home/Games" appears twice, under two kinds.
  return {
      {PlaceKind::kWinePrefixes, {"home/Games"}, "~/Games"},
      {PlaceKind::kWinePrefix, {"home/.wine"}, "~/.wine"},
      {PlaceKind::kSteam, {"home/.steam/steam"}, "~/.steam/steam"},
      {PlaceKind::kSteam, {"home/.local/share/Steam"}, "~/.local/share/Steam"},
      {PlaceKind::kGameFolders, {"home/GOG Games"}, "~/GOG Games"},
      {PlaceKind::kGameFolders, {"home/Games"}, "~/Games"},
      {PlaceKind::kGameFolder, {"gone/UnderWorld", "drive/GOG Games/UW1"}, "GOG's records"},
      {PlaceKind::kWinePrefixes, {"home/.local/share/bottles/bottles"}, "~/.local/share/bottles/bottles"},
  };
}

struct Case {
  const char* label;
  // A plain function pointer, so the lambdas in the table can't capture anything.
  void (*lay_out)(GuardedDisk& files);
  // Compared as a whole, so the order counts too.
  std::vector<std::string> found;
};

const std::vector<Case> kCases = {
    {"none", [](GuardedDisk& files) { files.AddFolder("home"); }, {}},
    {"one in GOG's folder",
     [](GuardedDisk& files) {
       AddGame(files, "home/GOG Games/Ultima Underworld");
       // A folder without a save folder is not taken for a game.
       files.AddFolder("home/GOG Games/Other Game");
     },
     {"home/GOG Games/Ultima Underworld"}},
    {"several, in the order of the kinds of place",
     [](GuardedDisk& files) {
       // The save folder is in lower case here and must count all the same.
       AddGame(files, "home/.wine/drive_c/Program Files (x86)/GOG Galaxy/Games/UW", "save2");
       AddGame(files, "home/.wine/drive_c/GOG Games/UW");
       AddGame(files, "home/library/steamapps/common/UW");
       // Lies directly in steamapps and not in its "common" folder, so it is missing from the
       // expected list.
       AddGame(files, "home/.local/share/Steam/steamapps/x");
       // The second library leads to home/library. The "apps" block inside it has number keys of
       // its own, which must not be read as further libraries.
       files.AddFile("home/.local/share/Steam/steamapps/libraryfolders.vdf",
                     "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"home/.local/share/Steam\"\n\t}\n"
                     "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"home/library\"\n\t\t\"apps\" { \"1\" \"2\" }\n\t}\n}\n");
       AddGame(files, "home/Games/Heroic/Ultima Underworld");
       // Found through home/Games as a place of wine prefixes; as a place of game folders it would
       // lie too deep.
       AddGame(files, "home/Games/lutris-uw/drive_c/GOG Games/UW");
       AddGame(files, "drive/GOG Games/UW1");
     },
     {"drive/GOG Games/UW1", "home/Games/Heroic/Ultima Underworld", "home/library/steamapps/common/UW",
      "home/.wine/drive_c/GOG Games/UW", "home/.wine/drive_c/Program Files (x86)/GOG Galaxy/Games/UW",
      "home/Games/lutris-uw/drive_c/GOG Games/UW"}},
    {"a record of a folder that is gone, and one that is there",
     [](GuardedDisk& files) { AddGame(files, "drive/GOG Games/UW1"); },
     {"drive/GOG Games/UW1"}},
    {"a folder that cannot be read is passed over",
     [](GuardedDisk& files) {
       AddGame(files, "home/GOG Games/Locked");
       AddGame(files, "home/GOG Games/Open");
       // Only the listing is refused. "Locked" comes before "Open" in byte order, so the search
       // must carry on after a failure.
       files.unreadable = {"home/GOG Games/Locked"};
     },
     {"home/GOG Games/Open"}},
    {"a link loop and a link to a place already seen",
     [](GuardedDisk& files) {
       AddGame(files, "home/GOG Games/UW");
       // Leads back to the folder it lies in, so following it blindly would find UW again and
       // again under longer names.
       files.AddLink("home/GOG Games/again", "home/GOG Games");
       // These two point at each other and lead nowhere.
       files.AddLink("home/GOG Games/a", "home/GOG Games/b");
       files.AddLink("home/GOG Games/b", "home/GOG Games/a");
       files.AddFolder("home/Games");
       // The same game under a second name; only the name met first, in GOG Games, is reported.
       files.AddLink("home/Games/UW", "home/GOG Games/UW");
       files.AddFolder("home/.local");
       files.AddFolder("home/.local/share");
       files.AddLink("home/.steam", "home/.local/share");
     },
     {"home/GOG Games/UW"}},
    {"a game one level down in its install folder",
     [](GuardedDisk& files) { AddGame(files, "home/GOG Games/Ultima Underworld 1+2/UW1"); },
     {"home/GOG Games/Ultima Underworld 1+2/UW1"}},
    {"two levels down is too deep",
     [](GuardedDisk& files) { AddGame(files, "home/GOG Games/Bundle/Games/UW1"); },
     {}},
    {"Proton's prefixes of games added to Steam, and Bottles' prefixes",
     [](GuardedDisk& files) {
       AddGame(files, "home/.local/share/Steam/steamapps/compatdata/3141592653/pfx/drive_c/GOG Games/UW");
       AddGame(files, "home/library/steamapps/compatdata/27/pfx/drive_c/Program Files (x86)/GOG Galaxy/Games/UW2");
       files.AddFolder("home/library/steamapps/common");
       // The file names just home/library, yet the game under Steam's own folder is expected as
       // well.
       files.AddFile("home/.local/share/Steam/steamapps/libraryfolders.vdf",
                     "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"home/library\"\n\t}\n}\n");
       AddGame(files, "home/.local/share/bottles/bottles/Games/drive_c/GOG Games/UnderWorld");
     },
     {"home/.local/share/Steam/steamapps/compatdata/3141592653/pfx/drive_c/GOG Games/UW",
      "home/library/steamapps/compatdata/27/pfx/drive_c/Program Files (x86)/GOG Galaxy/Games/UW2",
      "home/.local/share/bottles/bottles/Games/drive_c/GOG Games/UnderWorld"}},
    {"a game after 3,000 other folders",
     [](GuardedDisk& files) {
       // The names 1000 to 3999 sort before "UnderWorld", since digits come before letters in byte
       // order, so the game is the last of 3,001 folders.
       for (int i = 0; i < 3000; ++i) files.AddFolder("home/Games/" + std::to_string(1000 + i));
       AddGame(files, "home/Games/UnderWorld");
     },
     {"home/Games/UnderWorld"}},
    {"nine at most, in byte order",
     [](GuardedDisk& files) {
       // Twelve games, a to l, of which the first nine, a to i, are reported.
       for (char c = 'a'; c <= 'l'; ++c) AddGame(files, std::string("home/GOG Games/") + c);
     },
     {"home/GOG Games/a", "home/GOG Games/b", "home/GOG Games/c", "home/GOG Games/d", "home/GOG Games/e",
      "home/GOG Games/f", "home/GOG Games/g", "home/GOG Games/h", "home/GOG Games/i"}},
};

TEST(GameSearchTest, EachLayoutGivesItsGameFolders) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    GuardedDisk files;
    c.lay_out(files);
    // Taken after the layout, so that only changes made by the search would show.
    const long changes = files.changes;

    const GameSearch search = SearchForGame(files, HomePlaces());

    EXPECT_EQ(search.found, c.found);
    EXPECT_FALSE(search.last_used_found);
    // A search only reads: the disk is unchanged, no file was created and none is left open.
    EXPECT_EQ(files.changes, changes);
    EXPECT_TRUE(files.created.empty());
    EXPECT_EQ(files.OpenCount(), 0u);
  }
}

TEST(GameSearchTest, ItLooksOnlyIntoItsPlaces) {
  GuardedDisk files;
  AddGame(files, "home/GOG Games/UW");
  AddGame(files, "elsewhere/UW");
  files.AddFolder("home/Games");
  // The target lies outside the places, but the link itself lies inside one.
  files.AddLink("home/Games/Heroic", "elsewhere");

  const GameSearch search = SearchForGame(files, HomePlaces());

  // A link in a place is followed, under the place's own name.
  EXPECT_EQ(search.found, (std::vector<std::string>{"home/GOG Games/UW", "home/Games/Heroic/UW"}));
  // Without this, a search that asked for nothing would pass the loop below.
  ASSERT_FALSE(files.looked_at.empty());
  for (const std::string& path : files.looked_at) {
    SCOPED_TRACE(path);
    // rfind with position 0 tests only the beginning. The path recorded for the linked game must
    // start with "home/" as well, not with the link's target.
    EXPECT_TRUE(path.rfind("home/", 0) == 0 || path.rfind("gone/", 0) == 0 || path.rfind("drive/", 0) == 0);
  }
}

TEST(GameSearchTest, TheRefusalNamesEachPlaceInTheOrderLookedIn) {
  MemoryStorage files;
  const GameSearch search = SearchForGame(files, HomePlaces());
  // Nothing exists on this disk, and still each place gets its line. "~/Games" has two, one for
  // each kind it is listed under.
  EXPECT_EQ(search.looked, (std::vector<std::string>{
                               "the last game folder used: none yet",
                               "GOG's records",
                               "the folders in ~/GOG Games",
                               "the folders in ~/Games",
                               "the libraries of Steam in ~/.steam/steam",
                               "the libraries of Steam in ~/.local/share/Steam",
                               "the wine prefix ~/.wine",
                               "the wine prefixes in ~/Games",
                               "the wine prefixes in ~/.local/share/bottles/bottles",
                           }));
}

// True where the program may start a thread (not in the browser's build).
bool ThreadsCanStart() {
  try {
    // The constructor throws system_error when no thread can be started. The thread is joined at
    // once, because destroying a joinable one ends the program.
    std::thread([] {}).join();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

TEST(GameSearchTest, APlaceThatDoesNotAnswerIsLeftBehindAndTheSearchGoesOn) {
  if (!ThreadsCanStart()) GTEST_SKIP() << "no thread can be started here: a place that hangs holds the search up";
  // The thread left behind outlives the test: so does its disk.
  static HangingDisk* const disk = new HangingDisk;
  disk->AddFolder("home");
  disk->AddFolder("home/Mount");
  // The place itself answers; it is a folder inside it that hangs.
  disk->AddFolder("home/Mount/stuck");
  AddGame(*disk, "home/GOG Games/UW");
  disk->hanging = "home/Mount/stuck";
  const std::vector<SearchPlace> places = {
      {PlaceKind::kGameFolders, {"home/Mount"}, "~/Mount"},
      {PlaceKind::kGameFolders, {"home/GOG Games"}, "~/GOG Games"},
  };
  const GameSearch search = SearchForGame(*disk, places);
  // One listing got stuck, and the search neither waited for it nor tried it again.
  EXPECT_EQ(disk->Stuck(), 1);
  EXPECT_EQ(search.found, std::vector<std::string>{"home/GOG Games/UW"});
  EXPECT_EQ(search.looked, (std::vector<std::string>{"the last game folder used: none yet",
                                                     "the folders in ~/Mount (not answering; left behind)",
                                                     "the folders in ~/GOG Games"}));
  // Lets the thread left behind finish, once the results have been checked.
  disk->LetGo();
}

TEST(GameSearchTest, APlaceThatAnswersSlowlyIsWaitedFor) {
  if (!ThreadsCanStart()) GTEST_SKIP() << "no thread can be started here: every place is waited for";
  // Six listings of 0.3 s each: the place takes longer than the second a
  // place may stay silent, but is never silent that long.
  SlowDisk disk;
  disk.slow = "home/Slow";
  disk.wait = std::chrono::milliseconds(300);
  AddGame(disk, "home/Slow/game");
  // With home/Slow itself and the game these make the six listings, 1.8 s in all.
  for (const char* folder : {"home/Slow/a1", "home/Slow/a2", "home/Slow/a3", "home/Slow/a4"}) disk.AddFolder(folder);
  const std::vector<SearchPlace> places = {{PlaceKind::kGameFolders, {"home/Slow"}, "~/Slow"}};
  const GameSearch search = SearchForGame(disk, places);
  EXPECT_EQ(search.found, std::vector<std::string>{"home/Slow/game"});
  // The line has no remark about a place not answering.
  EXPECT_EQ(search.looked,
            (std::vector<std::string>{"the last game folder used: none yet", "the folders in ~/Slow"}));
}

TEST(GameSearchTest, TheLastGameFolderUsedComesFirstAndOnce) {
  MemoryStorage files;
  files.state.folder = "state";
  AddGame(files, "home/GOG Games/A");
  AddGame(files, "home/GOG Games/B");
  // B is remembered because A would come first in byte order; the order below can then only come
  // from the record.
  ASSERT_EQ(RememberGameFolder(files, "home/GOG Games/B"), 0);

  const GameSearch search = SearchForGame(files, HomePlaces());

  // B also lies in a searched place but is not reported a second time.
  EXPECT_EQ(search.found, (std::vector<std::string>{"home/GOG Games/B", "home/GOG Games/A"}));
  EXPECT_TRUE(search.last_used_found);
  EXPECT_EQ(search.looked.front(), "the last game folder used: 'home/GOG Games/B'");
}

TEST(GameSearchTest, ARememberedFolderThatIsGoneIsSaidToBeGone) {
  MemoryStorage files;
  files.state.folder = "state";
  files.AddFolder("home");
  // The folder was never created on this disk; remembering it works all the same.
  ASSERT_EQ(RememberGameFolder(files, "old/UW"), 0);
  // Without places the line about the last folder is the only one.
  const GameSearch search = SearchForGame(files, {});
  EXPECT_EQ(search.looked, std::vector<std::string>{"the last game folder used: 'old/UW', which is gone"});
  EXPECT_TRUE(search.found.empty());
}

TEST(GameSearchTest, ARememberedFolderThatIsNoLongerAGameIsPassedOver) {
  MemoryStorage files;
  files.state.folder = "state";
  // The folder exists but holds no save folder, so it is no game any more and the search goes on
  // to the places.
  files.AddFolder("old");
  AddGame(files, "home/GOG Games/A");
  ASSERT_EQ(RememberGameFolder(files, "old"), 0);

  const GameSearch search = SearchForGame(files, HomePlaces());

  EXPECT_EQ(search.found, std::vector<std::string>{"home/GOG Games/A"});
  EXPECT_FALSE(search.last_used_found);
}

}  // namespace
}  // namespace tamberlyx
