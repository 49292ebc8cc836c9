// The whole program, driven by any keys over a game folder in memory that
// the input lays out: the four positions in any letter case, descriptions
// and player.dat files of any size and bytes, backups and leftovers of every
// kind (files, folders, links, FIFOs, files that cannot be removed), folders
// where files should be and files where folders should be, on disks that
// lack links, no-replace renames or permission bits, ignore case or write
// short; and one fault: a call failing with a chosen error, a kill or a power
// cut (the program then starts again with the keys left), a full disk, the
// game rewriting a player.dat, or a link planted at a name the save uses.
//
// At every key wait the cursor stands in rows 1 to 24, columns 1 to 80, row
// 25 is blank and no file is open. At every key wait and at the end: no file
// but player.dat, player.old and the save's short-lived file was ever
// created, and only in a position folder; every other file is as it was;
// every player.dat and player.old is one of its folder's former images but
// for the attribute bytes 31 to 53; a folder that held a character still
// holds one whole, under the name player.dat if it was there; the
// short-lived file is left only after a fault; a player.dat the game wrote
// during a save is kept by that save.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "console/Console.h"
#include "console/ConsoleHost.h"
#include "console/Screen.h"
#include "main/RunEditor.h"
#include "storage/SaveProcedure.h"
#include "storage/ShortLivedFiles.h"
#include "support/TestMachine.h"

namespace {

using tamberlyx::ConsoleClosed;
using tamberlyx::KeyString;
using tamberlyx::Screen;
using tamberlyx::fuzzing::FilledBytes;
using tamberlyx::fuzzing::FuzzInput;
using Disk = tamberlyx::testing::MemoryStorage;
using Node = Disk::Node;
using NodePtr = Disk::NodePtr;
using NodeKind = Disk::NodeKind;

void Expect(bool holds) {
  if (!holds) std::abort();
}

constexpr std::size_t kFirstAttributeByte = 31;
constexpr std::size_t kLastAttributeByte = 53;
constexpr std::size_t kSmallestCharacter = 54;

enum class Fault { kNone, kFail, kKill, kPowerCut, kFullDisk, kGameSaves, kPlantedLink };

const int kErrors[] = {EIO,    ENOSPC,  EAGAIN, EFBIG,     EACCES, EPERM,       EROFS,  EEXIST,
                       ENOENT, ENOTDIR, EISDIR, EINVAL,    EXDEV,  EMLINK,      ENOSYS, EOPNOTSUPP,
                       EBUSY,  EINTR,   ELOOP,  ENOTEMPTY, EBADF,  ENAMETOOLONG};

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string Folded(std::string text) {
  for (char& c : text) c = FoldCase(c);
  return text;
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool IsSaveName(const std::string& name) {
  const std::string folded = Folded(NameOf(name));
  return folded == "player.dat" || folded == "player.old" || folded == "tamberlx.lck" ||
         tamberlyx::IsShortLivedName(NameOf(name));
}

bool IsPlayerFileName(const std::string& name) {
  const std::string folded = Folded(NameOf(name));
  return folded == "player.dat" || folded == "player.old";
}

// True when `bytes` is `image` but for the attribute bytes.
bool SameCharacter(const std::string& bytes, const std::string& image) {
  if (bytes.size() != image.size()) return false;
  if (bytes.compare(0, kFirstAttributeByte, image, 0, kFirstAttributeByte) != 0) return false;
  return bytes.size() <= kLastAttributeByte + 1 ||
         bytes.compare(kLastAttributeByte + 1, std::string::npos, image, kLastAttributeByte + 1) == 0;
}

bool Matches(const std::string& bytes, const std::vector<std::string>& images) {
  for (const std::string& image : images) {
    if (SameCharacter(bytes, image)) return true;
  }
  return false;
}

// One name in the tree, links not followed, with the folder that holds it.
struct Entry {
  std::string path;
  NodePtr node;
  const Node* folder;
};

void Walk(const NodePtr& folder, const std::string& path, std::vector<Entry>& entries) {
  for (const auto& [name, node] : folder->entries) {
    const std::string at = path.empty() ? name : path + "/" + name;
    entries.push_back({at, node, folder.get()});
    if (node->kind == NodeKind::kFolder) Walk(node, at, entries);
  }
}

// What a name stood for at the start: its kind and its bytes or target.
struct Described {
  NodeKind kind;
  std::string bytes;
  std::string target;

  bool Is(const NodePtr& node) const { return node->kind == kind && node->bytes == bytes && node->target == target; }
};

Described Describe(const NodePtr& node) { return {node->kind, node->bytes, node->target}; }

// The game folder the input lays out, and what must hold of it.
class GameFolder {
 public:
  Disk disk;
  Fault fault = Fault::kNone;
  bool killed = false;

  void LayOut(FuzzInput& input) {
    SetUpDisk(input);
    disk.AddFile("victim", "never to be written");
    for (int position = 1; position <= 4; ++position) LayOutPosition(input, position);
    SetUpFault(input);
    std::vector<Entry> entries;
    Walk(disk.Root(), "", entries);
    for (const Entry& entry : entries) before_.emplace(entry.path, Describe(entry.node));
  }

  // Everything that must hold of the files whenever the program waits for a key, and at the end.
  void Check() {
    if (disk.changes == checked_changes_) return;
    checked_changes_ = disk.changes;
    for (const std::string& created : disk.created) {
      Expect(IsSaveName(created) && Folded(FolderOf(created)).size() == 5 &&
             Folded(FolderOf(created)).compare(0, 4, "save") == 0);
    }
    std::vector<Entry> entries;
    Walk(disk.Root(), "", entries);
    std::map<const Node*, bool> whole;
    std::map<const Node*, bool> whole_dat;
    std::map<const Node*, std::vector<std::string>> held;  // the player files' bytes
    for (const Entry& entry : entries) {
      const auto was = before_.find(entry.path);
      if (!IsSaveName(entry.path)) {
        Expect(was != before_.end() && was->second.Is(entry.node));
        continue;
      }
      const NodePtr file = disk.Follow(entry.node);
      if (!file || file->kind != NodeKind::kFile) {
        Expect(was != before_.end() && was->second.Is(entry.node));
        continue;
      }
      if (file->made_here && !IsPlayerFileName(entry.path)) Expect(LeftoverAllowed());
      if (IsPlayerFileName(entry.path)) {
        CheckPlayerFile(entry, *file, whole, whole_dat);
        held[entry.folder].push_back(file->bytes);
      }
    }
    // The save under way when the game wrote its file must keep it, as
    // player.dat or player.old; a later save may drop it as an older backup.
    for (const auto& [folder, images] : must_survive_) {
      for (const std::string& image : images) Expect(Matches(image, held[folder]));
    }
    must_survive_.clear();
    for (const Node* folder : required_) Expect(whole[folder]);
    for (const Node* folder : dat_characters_) Expect(whole_dat[folder]);
    for (const auto& [path, what] : before_) {
      if (!IsSaveName(path)) Expect(disk.Find(path, false) != nullptr);
    }
  }

 private:
  // Only a step that failed or a kill can leave the save's short-lived file behind.
  bool LeftoverAllowed() const { return fault == Fault::kFail || fault == Fault::kKill || killed; }

  void CheckPlayerFile(const Entry& entry, const Node& file, std::map<const Node*, bool>& whole,
                       std::map<const Node*, bool>& whole_dat) {
    const auto images = images_.find(entry.folder);
    Expect(images != images_.end() && Matches(file.bytes, images->second));
    const auto characters = characters_.find(entry.folder);
    if (characters == characters_.end() || !Matches(file.bytes, characters->second)) return;
    whole[entry.folder] = true;
    if (Folded(NameOf(entry.path)) == "player.dat") whole_dat[entry.folder] = true;
  }

  void SetUpDisk(FuzzInput& input) {
    const int features = input.Byte();
    disk.refuse_links = features & 1;
    disk.refuse_no_replace = features & 2;
    static const int kModeErrors[] = {0, EPERM, EOPNOTSUPP, ENOSYS};
    disk.refuse_modes = kModeErrors[(features >> 2) & 3];
    disk.ignore_case = features & 16;
    disk.list_reversed = features & 32;
    static const std::size_t kLongestWrites[] = {0, 0, 1, 7, 64, 1000, 4096, 20000};
    disk.longest_write = kLongestWrites[input.Below(8)];
  }

  void SetUpFault(FuzzInput& input) {
    fault = static_cast<Fault>(input.Below(7));
    const int at = 1 + input.Word() % 1024;
    const int error = kErrors[input.Below(sizeof kErrors / sizeof kErrors[0])];
    const int position = 1 + input.Below(4);
    const int choice = input.Byte();
    switch (fault) {
      case Fault::kNone: break;
      case Fault::kFail:
        disk.fail_at = at;
        disk.error = error;
        break;
      case Fault::kKill:
      case Fault::kPowerCut: disk.kill_at = at; break;
      case Fault::kFullDisk: disk.capacity = BytesLaidOut() + static_cast<std::size_t>(input.Word()); break;
      case Fault::kGameSaves:
        disk.before_call = [this, at, position, choice](int call) {
          if (call == at) GameSaves(position, choice);
          if ((choice & 192) == 192 && call == at + 1 + (choice & 31)) GameStartsAnew(position, choice);
        };
        break;
      case Fault::kPlantedLink:
        disk.before_call = [this, at, position, choice](int call) {
          if (call == at) PlantLink(position, choice);
        };
        break;
    }
  }

  std::size_t BytesLaidOut() {
    std::vector<Entry> entries;
    Walk(disk.Root(), "", entries);
    std::size_t bytes = 0;
    for (const Entry& entry : entries) bytes += entry.node->bytes.size();
    return bytes;
  }

  // The game writes a player.dat in place, as DOS programs do: a new image
  // of that folder, one byte changed. Or the user deletes it, and the
  // folder's characters are no longer the program's to keep.
  void GameSaves(int position, int choice) {
    std::vector<Entry> entries;
    Walk(disk.Root(), "", entries);
    for (Entry& entry : entries) {
      if (Folded(NameOf(entry.path)) != "player.dat" || entry.node->kind != NodeKind::kFile) continue;
      if (entry.node->immutable || Folded(entry.path).find(std::to_string(position)) == std::string::npos) continue;
      if (entry.node->bytes.empty()) continue;
      if (choice & 128) {
        listings_at_removal_ = disk.listings;
        disk.Find(FolderOf(entry.path), false)->entries.erase(NameOf(entry.path));
        required_.erase(entry.folder);
        dat_characters_.erase(entry.folder);
        ++disk.changes;
        return;
      }
      std::string& bytes = entry.node->bytes;
      bytes[static_cast<std::size_t>(choice) % bytes.size()] ^= 0x5A;
      entry.node->synced = bytes;
      images_[entry.folder].push_back(bytes);
      if (bytes.size() >= kSmallestCharacter) characters_[entry.folder].push_back(bytes);
      ++disk.changes;
      return;
    }
  }

  // The game saves a new character where the user deleted player.dat. A
  // save that found no player.dat (the folder was listed after the removal)
  // must not replace it, except on a disk that can neither link nor refuse
  // to replace, where only a check just before the rename stands guard. A
  // save that found the former file and replaces it by a rename cannot tell.
  void GameStartsAnew(int position, int choice) {
    const NodePtr folder = FindPositionFolder(position);
    if (!folder) return;
    for (const auto& [name, node] : folder->entries) {
      if (Folded(name) == "player.dat") return;
    }
    const std::string image = FilledBytes(400, "", static_cast<std::uint8_t>(choice));
    if (!disk.AddFile(folder_paths_[position] + "/PLAYER.DAT", image)) return;
    images_[folder.get()].push_back(image);
    characters_[folder.get()].push_back(image);
    required_.insert(folder.get());
    dat_characters_.insert(folder.get());
    const bool listed_since = disk.listings > listings_at_removal_;
    if (listed_since && (!disk.refuse_links || !disk.refuse_no_replace)) must_survive_[folder.get()].push_back(image);
    ++disk.changes;
  }

  // A link to a file outside the game, put at a name the save will use.
  void PlantLink(int position, int choice) {
    static const char* const kNames[] = {"tamberlx.tmp", "TLX00000.TMP", "player.dat",
                                         "PLAYER.DAT",   "player.old",   "PLAYER.OLD"};
    const NodePtr folder = FindPositionFolder(position);
    if (!folder) return;
    const std::string path = folder_paths_[position] + "/" + kNames[choice % 6];
    if (!disk.AddLink(path, "victim")) return;
    before_.insert_or_assign(path, Describe(disk.Find(path, false)));
    images_[folder.get()].push_back(disk.Find("victim", false)->bytes);
    ++disk.changes;
  }

  NodePtr FindPositionFolder(int position) {
    if (folder_paths_[position].empty()) return nullptr;
    const NodePtr folder = disk.Find(folder_paths_[position], true);
    return folder && folder->kind == NodeKind::kFolder ? folder : nullptr;
  }

  void LayOutPosition(FuzzInput& input, int position) {
    const int layout = input.Byte();
    const std::string digit = std::to_string(position);
    const std::string folder = LayOutPositionFolder(layout % 8, digit);
    folder_paths_[position] = folder;
    if (folder.empty()) return;
    const int style = (layout >> 3) & 3;
    LayOutDescription(input, folder, style, digit);
    LayOutPlayerFile(input, folder, style, digit);
    LayOutBackup(input, folder, style, digit);
    LayOutLeftover(input, folder, style);
    if (layout & 32) disk.Find(folder, true)->read_only = true;
  }

  // The position folder, in one of its spellings, with company: the path
  // entries go to ("" when there is none).
  std::string LayOutPositionFolder(int kind, const std::string& digit) {
    switch (kind) {
      case 0: return "";
      case 1: disk.AddFolder("save" + digit); return "save" + digit;
      case 2: disk.AddFolder("SAVE" + digit); return "SAVE" + digit;
      case 3: disk.AddFolder("Save" + digit); return "Save" + digit;
      case 4:
        disk.AddFile("save" + digit, "a file where the folder should be");
        disk.AddFolder("SAVE" + digit);
        return "SAVE" + digit;
      case 5:
        disk.AddFolder("SAVE" + digit);
        disk.AddFolder("save" + digit);
        return "save" + digit;
      case 6:
        disk.AddFolder("elsewhere" + digit);
        disk.AddLink("save" + digit, "elsewhere" + digit);
        return "save" + digit;
      default:
        disk.AddFifo("save" + digit);
        disk.AddFolder("sAVE" + digit);
        return "sAVE" + digit;
    }
  }

  static std::string Spelt(const std::string& name, int style) {
    std::string spelt = name;
    for (std::size_t i = 0; i < spelt.size(); ++i) {
      const bool upper = style == 1 || (style == 2 && (i == 0 || spelt[i - 1] == '.'));
      if (upper && spelt[i] >= 'a' && spelt[i] <= 'z') spelt[i] = static_cast<char>(spelt[i] - 32);
    }
    return spelt;
  }

  void LayOutDescription(FuzzInput& input, const std::string& folder, int style, const std::string& digit) {
    const int kind = input.Byte();
    const std::string path = folder + "/" + Spelt("desc", style);
    const std::string text = input.Bytes(input.Below(64));
    switch (kind % 5) {
      case 0: break;
      case 1: disk.AddFile(path, text); break;
      case 2: disk.AddFolder(path); break;
      case 3:
        disk.AddFile("desc" + digit, text);
        disk.AddLink(path, "desc" + digit);
        break;
      default: disk.AddFifo(path);
    }
    if (kind & 8) disk.AddFolder(folder + "/" + Spelt("desc", (style + 1) % 3));
  }

  // An image of a size around those the game writes and those the program refuses.
  static std::string Image(FuzzInput& input) {
    static const std::size_t kSizes[] = {0, 1, 53, 54, 55, 100, 200, 400, 1000, 32766, 32767, 32768};
    const int choice = input.Below(16);
    const std::size_t size = choice < 12 ? kSizes[choice] : kSmallestCharacter + input.Word() % 2000;
    const std::string head = input.Bytes(input.Below(64));
    return FilledBytes(size, head, input.Byte());
  }

  // Records `bytes` as an image the folder at `folder` held at the start.
  void Remember(const std::string& folder, const std::string& bytes) {
    const NodePtr node = disk.Find(folder, true);
    if (!node) return;
    images_[node.get()].push_back(bytes);
    if (bytes.size() < kSmallestCharacter) return;
    characters_[node.get()].push_back(bytes);
    required_.insert(node.get());
  }

  // A file, or something else, named `name`; `image` is what a file or a link to one holds.
  void LayOutNamed(int kind, const std::string& folder, const std::string& name, const std::string& image,
                   const std::string& digit) {
    const std::string path = folder + "/" + name;
    switch (kind) {
      case 0: return;
      case 1:
        if (disk.AddFile(path, image)) Remember(folder, image);
        return;
      case 2:
        if (const NodePtr node = disk.AddFile(path, image)) {
          node->immutable = true;
          Remember(folder, image);
        }
        return;
      case 3: disk.AddFolder(path); return;
      case 4: {
        const std::string outside = "outside-" + digit + "-" + name;
        disk.AddFile(outside, image);
        if (disk.AddLink(path, outside)) Remember(folder, image);
        return;
      }
      case 5: disk.AddLink(path, "nowhere"); return;
      default: disk.AddFifo(path);
    }
  }

  void LayOutPlayerFile(FuzzInput& input, const std::string& folder, int style, const std::string& digit) {
    const int kind = input.Byte();
    player_image_ = Image(input);
    static const int kKinds[] = {0, 1, 1, 1, 2, 3, 4, 5, 6};
    LayOutNamed(kKinds[kind % 9], folder, Spelt("player.dat", style), player_image_, digit);
    if (kind & 16) LayOutNamed(3, folder, Spelt("player.dat", (style + 1) % 3), "", digit);
    if (kind & 32) LayOutNamed(1, folder, Spelt("player.dat", (style + 2) % 3), Image(input), digit);
    if (const NodePtr dat = disk.Find(folder + "/" + Spelt("player.dat", style), true)) {
      if (dat->kind == NodeKind::kFile && dat->bytes.size() >= kSmallestCharacter) {
        dat_characters_.insert(disk.Find(folder, true).get());
      }
    }
  }

  void LayOutBackup(FuzzInput& input, const std::string& folder, int style, const std::string& digit) {
    const int kind = input.Byte();
    static const int kKinds[] = {0, 1, 1, 2, 3, 4, 5, 6};
    const std::string image = kind & 8 ? player_image_ : Image(input);
    LayOutNamed(kKinds[kind % 8], folder, Spelt("player.old", style), image, digit);
    if (kind & 16) LayOutNamed(1, folder, Spelt("player.old", (style + 1) % 3), Image(input), digit);
  }

  // What a killed save leaves, or something else at its file's name.
  void LayOutLeftover(FuzzInput& input, const std::string& folder, int style) {
    const std::string path = folder + "/" + Spelt("tamberlx.tmp", style);
    switch (input.Below(6)) {
      case 1: disk.AddFile(path, "half a save"); break;
      case 2: disk.AddFile(folder + "/TAMBERLX.TMP", "half a save"); break;
      case 3: disk.AddFolder(path); break;
      case 4: disk.AddLink(path, "victim"); break;
      case 5: disk.AddFifo(path); break;
      default: break;
    }
  }

  std::map<std::string, Described> before_;
  std::map<const Node*, std::vector<std::string>> images_;
  std::map<const Node*, std::vector<std::string>> characters_;
  std::set<const Node*> required_;                                // folders that must hold a whole character
  std::set<const Node*> dat_characters_;                          // folders whose player.dat held a character
  std::map<const Node*, std::vector<std::string>> must_survive_;  // images the game wrote since the last check
  std::string folder_paths_[5];
  std::string player_image_;
  int listings_at_removal_ = 0;
  long checked_changes_ = -1;
};

// Plays the keys and checks the screen and the files at every wait.
class CheckingHost : public tamberlyx::ConsoleHost {
 public:
  CheckingHost(GameFolder& game, std::deque<KeyString> keys) : game_(game), keys_(std::move(keys)) {}

  void Watch(const Screen& screen) { screen_ = &screen; }

  void Present(const Screen&, int) override {}

  std::optional<KeyString> ReadKey(bool wait) override {
    Expect(screen_->DrawRow() >= 1 && screen_->DrawRow() <= 24);
    Expect(screen_->DrawColumn() >= 1 && screen_->DrawColumn() <= 80);
    Expect(screen_->CursorRow() >= 1 && screen_->CursorRow() <= 24);
    Expect(screen_->CursorColumn() >= 1 && screen_->CursorColumn() <= 80);
    Expect(screen_->Row(25) == std::string(80, ' '));
    Expect(game_.disk.OpenCount() == 0);
    game_.Check();
    if (keys_.empty()) {
      if (wait) throw ConsoleClosed{0};
      return std::nullopt;
    }
    KeyString key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

  bool Done() const { return keys_.empty(); }

 private:
  GameFolder& game_;
  std::deque<KeyString> keys_;
  const Screen* screen_ = nullptr;
};

// The keys: a byte for a key with a character code, 0 and a scan code for one without.
std::deque<KeyString> KeysFrom(FuzzInput& input) {
  std::deque<KeyString> keys;
  while (!input.Empty()) {
    const char byte = static_cast<char>(input.Byte());
    keys.push_back(byte == 0 ? KeyString{'\0', static_cast<char>(input.Byte())} : KeyString(1, byte));
  }
  return keys;
}

// One run of the program; false when the disk killed it.
bool RunOnce(GameFolder& game, CheckingHost& host) {
  Screen screen;
  tamberlyx::Console console(screen, host);
  host.Watch(screen);
  try {
    tamberlyx::RunEditor(console, game.disk);
  } catch (const ConsoleClosed&) {
  } catch (const tamberlyx::testing::Killed&) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  GameFolder game;
  game.LayOut(input);
  CheckingHost host(game, KeysFrom(input));
  if (!RunOnce(game, host)) {
    game.killed = true;
    if (game.fault == Fault::kPowerCut) game.disk.LoseUnsyncedData();
    game.disk.CloseAll();
    game.disk.kill_at = 0;
    game.disk.dead = false;
    ++game.disk.changes;
    game.Check();
    RunOnce(game, host);
  }
  Expect(game.disk.OpenCount() == 0);
  ++game.disk.changes;
  game.Check();
  return 0;
}
