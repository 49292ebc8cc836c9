/*
 * Plays the same scripts of file calls on a real disk and on the one in memory and requires the
 * two transcripts to be equal. Play cuts a script into calls, Call carries each out through the
 * FileSystem interface and turns its result into text, and Tree adds what is left on the disk at
 * the end. The two subclasses supply only the disk and the way entries are laid out, so a
 * difference in an error number, a byte or a name shows as a difference in text.
 */
#include "support/MemoryFileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/posix/PosixFileSystem.h"
#include "support/TempFolder.h"

namespace tamberlyx {
namespace {

using testing::MemoryFileSystem;
using testing::TempFolder;

// Plays a script of calls on a disk and writes down what each call gave.
// Lines are "call argument..."; "mkdir", "file", "symlink" and "fifo" lay
// out entries beside the calls, "h" names the latest handle.
class Player {
 public:
  virtual ~Player() = default;
  virtual FileSystem& Files() = 0;
  // `extra` is the bytes of a file or the target of a link; folders and fifos have no use for it.
  virtual void LayOut(const std::string& what, const std::string& path, const std::string& extra) = 0;

  // Calls end at a semicolon and words at a blank, so no argument can hold either. A word left out
  // is an empty string, which is how `list ` and `sync-folder ` name the current folder. The
  // closing tree also starts at the current folder, so after a `cd` that worked it shows the
  // entered one.
  std::string Play(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    std::string transcript;
    while (std::getline(lines, line, ';')) {
      std::istringstream words(line);
      std::string call, a, b;
      words >> call >> a >> b;
      transcript += call + " " + a + " " + b + ": " + Call(call, a, b) + "\n";
    }
    return transcript + Tree("");
  }

 private:
  std::string Call(const std::string& call, const std::string& a, const std::string& b) {
    FileSystem& files = Files();
    if (call == "mkdir" || call == "file" || call == "symlink" || call == "fifo") {
      LayOut(call, a, b);
      return "laid out";
    }
    if (call == "create") return Handle(files.CreateNew(a));
    if (call == "open") return Handle(files.OpenForReading(a));
    if (call == "write") return std::to_string(files.Write(handle_, a.data(), a.size()));
    if (call == "read") return ReadAll();
    if (call == "close") return std::to_string(files.Close(handle_));
    // The script gives the mode in octal: `640` becomes 416, which is 0640.
    if (call == "chmod") return std::to_string(files.SetMode(handle_, std::stoi(a, nullptr, 8)));
    if (call == "mode") return std::to_string(files.ModeOf(a));
    if (call == "link") return std::to_string(files.Link(a, b));
    if (call == "rename") return std::to_string(files.Rename(a, b));
    if (call == "rename-noreplace") return std::to_string(files.RenameNoReplace(a, b));
    if (call == "remove") return std::to_string(files.Remove(a));
    if (call == "sync-folder") return std::to_string(files.SyncFolder(a));
    if (call == "list") return Listing(a);
    if (call == "cd") return std::to_string(files.EnterFolder(a));
    return "unknown call";
  }

  // Handle numbers may differ between the disks, so a success is written as fixed words and only
  // an error as its number. A failed open keeps the former handle, and the calls that follow still
  // go to that one.
  std::string Handle(int handle) {
    if (handle < 0) return std::to_string(handle);
    handle_ = handle;
    return "a handle";
  }

  std::string ReadAll() {
    std::string bytes;
    // Three bytes make longer files take several reads: `bytes` comes as `byt`, then `es`, then a
    // count of 0 ends the loop. An error gives its number in place of what was read before it.
    char buffer[3];
    long count;
    while ((count = Files().Read(handle_, buffer, sizeof buffer)) > 0) bytes.append(buffer, count);
    return count < 0 ? std::to_string(count) : "'" + bytes + "'";
  }

  std::string Listing(const std::string& folder) {
    std::vector<FolderEntry> entries;
    if (const int result = Files().ReadFolder(folder, entries); result != 0) return std::to_string(result);
    std::vector<std::string> names;
    for (const FolderEntry& entry : entries) names.push_back(entry.name + "=" + std::to_string(int(entry.kind)));
    // A real folder lists its names in no fixed order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += name + " ";
    return joined;
  }

  // Every name below `folder` with its kind, and every file's bytes.
  std::string Tree(const std::string& folder) {
    std::string tree = "[" + folder + "] " + Listing(folder) + "\n";
    std::vector<FolderEntry> entries;
    Files().ReadFolder(folder, entries);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& entry : entries) {
      // `s` has no slash and `s/ld` one, so both are entered; a folder `s/ld/d` has two and is
      // only named in the listing of `s/ld`.
      const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
      // Two levels, so that a link to a folder above is listed but not followed round.
      if (entry.kind == EntryKind::kFolder && std::count(path.begin(), path.end(), '/') < 2) tree += Tree(path);
      // Handle also stores the opened handle, which ReadAll and Close then use; a file that cannot
      // be opened gets no line here.
      if (entry.kind == EntryKind::kFile && Handle(Files().OpenForReading(path)) == "a handle") {
        tree += path + " " + ReadAll() + "\n";
        Files().Close(handle_);
      }
    }
    return tree;
  }

  int handle_ = -1;
};

class RealPlayer : public Player {
 public:
  FileSystem& Files() override { return files_; }
  void LayOut(const std::string& what, const std::string& path, const std::string& extra) override {
    if (what == "mkdir") mkdir(path.c_str(), 0755);
    if (what == "file") testing::WriteBytes(path, extra);
    // The target comes first in this call. The system resolves it from the folder holding the
    // link, so a link in `s` reaches `s/f` as `../s/f`.
    if (what == "symlink") symlink(extra.c_str(), path.c_str());
    if (what == "fifo") mkfifo(path.c_str(), 0644);
  }

 private:
  PosixFileSystem files_;
};

class MemoryPlayer : public Player {
 public:
  // A disk in memory that lacks what the real one does: a build without
  // renameat2 refuses every no-replace rename.
  MemoryPlayer() { files_.refuse_no_replace = PosixFileSystem().RenameNoReplace("", "") == -EINVAL; }
  FileSystem& Files() override { return files_; }
  // Link targets are paths from the top folder here; the scripts use only such targets.
  void LayOut(const std::string& what, const std::string& path, const std::string& extra) override {
    if (what == "mkdir") files_.AddFolder(path);
    if (what == "file") files_.AddFile(path, extra);
    // `../s/f` becomes `s/f`, the same entry counted from the top; a target without the prefix
    // goes in as it is.
    if (what == "symlink") files_.AddLink(path, extra.rfind("../", 0) == 0 ? extra.substr(3) : extra);
    if (what == "fifo") files_.AddFifo(path);
  }

 private:
  MemoryFileSystem files_;
};

TEST(MemoryFileSystemTest, AnswersEveryCallAsTheRealDiskDoes) {
  // With this mask the 0755 and 0644 of the laid out entries come through whole, and modes do not
  // vary with the caller's own mask.
  umask(022);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"create refuses every existing name",
       "mkdir s;file s/f x;symlink s/dangling ../nowhere;mkdir s/d;fifo s/p;create s/f;create s/dangling;"
       "create s/d;create s/p;create missing/f;create s/f/g;create s/new;write abc;chmod 600;close;mode s/new"},
      {"opening takes files and links to them",
       "mkdir s;file s/f bytes;symlink s/lf ../s/f;symlink s/ld ../s;symlink s/dangling ../nowhere;"
       "symlink s/loop ../s/loop;fifo s/p;mkdir s/d;open s/d;open s/p;open s/dangling;open s/loop;open s/nothing;"
       "open s/lf;read;write no;close;open s/f/x;open s/ld/f;read;close"},
      {"a listing gives what links lead to",
       "mkdir s;file s/f x;symlink s/lf ../s/f;symlink s/ld ../s;symlink s/dangling ../nowhere;fifo s/p;"
       "list s;list s/lf;list s/ld;list nowhere"},
      {"links give a second name and never replace",
       "mkdir s;file s/f one;file s/g two;mkdir s/d;symlink s/ln ../s/f;link s/f s/g;link s/f s/h;link s/d s/e;"
       "link s/ln s/ln2;link s/missing s/x;link s/f missing/x;open s/h;read;close;remove s/f;open s/h;read;close"},
      {"renames replace files in one step, never folders",
       "mkdir s;file s/a one;file s/b two;mkdir s/d;mkdir s/full;file s/full/x x;link s/a s/a2;"
       "rename s/a s/b;rename s/b s/d;rename s/d s/a2;rename s/d s/full;rename s/missing s/z;rename s/a2 s/b;"
       "rename s/b s/a2;mkdir s/empty;rename s/d s/empty;rename s/a2 missing/z"},
      {"no-replace renames refuse existing names",
       "mkdir s;file s/a one;file s/b two;symlink s/dangling ../nowhere;rename-noreplace s/a s/b;"
       "rename-noreplace s/a s/dangling;rename-noreplace s/a s/c;rename-noreplace s/missing s/e"},
      {"removing takes names, never folders or what links lead to",
       "mkdir s;file s/f x;symlink s/ln ../s/f;mkdir s/d;fifo s/p;remove s/ln;remove s/d;remove s/p;remove s/nothing;"
       "remove s/f/x"},
      {"modes and folder syncs",
       "mkdir s;file s/f x;symlink s/ln ../s/f;mode s/ln;mode s/nothing;create s/n;chmod 640;close;mode s/n;"
       "sync-folder s;sync-folder s/f;sync-folder nothing;sync-folder "},
      {"entering a folder makes paths start there",
       "mkdir s;mkdir s/t;file s/t/f x;symlink s/lt ../s/t;file g x;cd g;cd missing;cd missing/t;cd s/lt/;"
       "open f;read;close;create n;close;list ;cd t"},
      {"a write handle cannot read, a read handle cannot write",
       "mkdir s;create s/n;read;write data;close;open s/n;write more;read;close;close"},
  };
  for (const auto& [label, script] : cases) {
    SCOPED_TRACE(label);
    std::string real;
    {
      TempFolder folder;
      RealPlayer player;
      real = player.Play(script);
    }
    MemoryPlayer memory;
    // The real disk's transcript is the expected value, so no answers are written down in the
    // cases.
    EXPECT_EQ(memory.Play(script), real);
  }
}

}  // namespace
}  // namespace tamberlyx
