#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "storage/FileSystem.h"

namespace tamberlyx::testing {

// Thrown by a MemoryFileSystem call at which the process is killed.
struct Killed {};

// A disk in memory that behaves as Linux does on the calls of FileSystem,
// with faults and the limits of other disks on demand. Every call counts,
// from 1:
// - call `fail_at` fails with `error` and does nothing (0: none fails);
// - call `kill_at` throws Killed before doing anything (0: never), and
//   every later call does nothing and fails, until `dead` is cleared;
// - `before_call` runs before each call, with the call's number;
// - `refuse_links`, `refuse_no_replace` and `refuse_modes` make it a disk
//   without hard links, no-replace renames or permission bits (FAT, exFAT);
//   `link_error` is what a refused link gives; `refuse_exchange`,
//   `refuse_locks` and `refuse_owners` take away exchanges, locks and owners;
// - `ignore_case` makes names match in any letter case, each entry keeping
//   the spelling it was made with (FAT, exFAT, NTFS);
// - `longest_write` cuts writes short; `capacity` bounds the bytes of all
//   files together, a write past it ending short or with -ENOSPC;
// - `list_reversed` lists folders against byte order;
// - `identity_by_spelling` gives a folder or file reached by another
//   spelling of its path another identity, and another lock (FUSE FAT and
//   exFAT);
// - `clock` is the disk's time (0: the real one).
// GiveOwner, which the state folder of tests calls, counts as a call too.
class MemoryFileSystem : public FileSystem {
 public:
  enum class NodeKind { kFolder, kFile, kLink, kFifo };

  struct Node {
    NodeKind kind = NodeKind::kFile;
    std::string bytes;   // a file's contents
    std::string synced;  // a file's contents as of its last sync
    int mode = 0644;
    std::string target;                                    // a link's target, a path from the top folder
    std::map<std::string, std::shared_ptr<Node>> entries;  // a folder's
    bool immutable = false;  // no name of it can be removed, replaced or linked (chattr +i)
    bool read_only = false;  // a folder whose entries cannot change
    bool made_here = false;  // created by CreateNew or CreateFolder
    int owner = 0;           // owner and group, as one number
    long long modified = 0;  // seconds since 1970, as the disk's clock said at the last change
    std::map<std::string, std::shared_ptr<Node>> synced_entries;  // a folder's, as of its last sync
  };
  using NodePtr = std::shared_ptr<Node>;

  int fail_at = 0;
  int error = EIO;
  int kill_at = 0;
  bool dead = false;
  std::function<void(int call)> before_call;
  bool refuse_links = false;
  bool refuse_no_replace = false;
  int refuse_modes = 0;  // the error SetMode gives, 0: modes are kept
  int link_error = EPERM;
  bool refuse_exchange = false;
  bool refuse_locks = false;
  bool refuse_owners = false;
  bool ignore_case = false;
  bool list_reversed = false;
  bool identity_by_spelling = false;
  long long clock = 0;
  std::size_t longest_write = 0;  // 0: writes are whole
  std::size_t capacity = 0;       // 0: unbounded

  int calls = 0;
  int listings = 0;                         // folders listed
  std::vector<std::string> synced_folders;  // every folder SyncFolder synced, as named, in turn
  std::vector<std::string> created;         // every name CreateNew, Link and the renames made
  long changes = 0;                         // counts every change to names or contents

  MemoryFileSystem() : root_(std::make_shared<Node>()) { root_->kind = NodeKind::kFolder; }

  // Lays out a folder, a file, a link or a FIFO at `path` (its folder must
  // exist); returns the node, or nullptr when the name is taken or the folder missing.
  NodePtr AddFolder(const std::string& path) { return Add(path, NodeKind::kFolder, ""); }
  NodePtr AddFile(const std::string& path, const std::string& bytes) { return Add(path, NodeKind::kFile, bytes); }
  NodePtr AddLink(const std::string& path, const std::string& target) { return Add(path, NodeKind::kLink, target); }
  NodePtr AddFifo(const std::string& path) { return Add(path, NodeKind::kFifo, ""); }

  const NodePtr& Root() const { return root_; }

  // The node named by `path`, through links when `follow`; nullptr when none.
  NodePtr Find(const std::string& path, bool follow) const {
    Location at = Locate(path);
    if (at.error != 0 || !at.node) return nullptr;
    return follow ? Follow(at.node) : at.node;
  }

  // Where a link leads, through further links; nullptr when nowhere.
  NodePtr Follow(const NodePtr& node) const {
    int ignored = 0;
    return Resolve(node, 0, ignored);
  }

  std::size_t OpenCount() const { return handles_.size(); }

  // Closes everything, as the end of a killed process does; its locks go too.
  void CloseAll() { handles_.clear(); }

  // Makes every file's contents and every folder's entries as they are now
  // survive a power cut, as a disk left alone long enough does.
  void SyncEverything() {
    ForEachNode(root_, [](Node& node) {
      node.synced = node.bytes;
      node.synced_entries = node.entries;
    });
  }

  // What a power cut leaves: every file holds what was last synced of it,
  // and, unless `entries_kept`, every folder the entries of its last sync
  // (a disk may have written a change of names to the disk or not).
  void PowerCut(bool entries_kept) {
    CloseAll();
    ForEachNode(root_, [&](Node& node) {
      if (!entries_kept && node.kind == NodeKind::kFolder) node.entries = node.synced_entries;
    });
    LoseUnsyncedData();
  }

  // What a power cut leaves: every file holds what was last synced of it.
  void LoseUnsyncedData() {
    ForEachNode(root_, [](Node& node) { node.bytes = node.synced; });
    ++changes;
  }

  int EnterFolder(const std::string& folder) override {
    if (Fails()) return -error;
    const std::string path = Here(folder.substr(0, folder.find_last_not_of('/') + 1));
    int missing = 0;
    if (!ReachFolder(path, missing)) return -missing;
    current_ = path;
    return 0;
  }

  // The current folder's path from the top folder, which is named "/".
  std::string CurrentFolder() override { return Fails() ? "" : "/" + current_; }

  int ReadFolder(const std::string& folder, std::vector<FolderEntry>& found) override {
    found.clear();
    if (Fails()) return -error;
    ++listings;
    int missing = 0;
    const NodePtr node = ReachFolder(Here(folder), missing);
    if (!node) return -missing;
    for (const auto& [name, entry] : node->entries) found.push_back({name, KindOf(entry)});
    if (list_reversed) std::reverse(found.begin(), found.end());
    return 0;
  }

  int OpenForReading(const std::string& path) override { return OpenRegular(path, true); }

  long Read(int handle, void* buffer, std::size_t size) override {
    if (Fails()) return -error;
    auto open = handles_.find(handle);
    if (open == handles_.end() || open->second.writing) return -EBADF;
    Handle& h = open->second;
    const std::string& bytes = h.node->bytes;
    // A file cut short under an open handle reads as ended, as a real one does.
    if (h.position >= bytes.size()) return 0;
    const std::size_t count = std::min(size, bytes.size() - h.position);
    bytes.copy(static_cast<char*>(buffer), count, h.position);
    h.position += count;
    return static_cast<long>(count);
  }

  int OpenUnlinked(const std::string& path) override { return OpenRegular(path, false); }

  int Rewind(int handle) override {
    if (Fails()) return -error;
    auto open = handles_.find(handle);
    if (open == handles_.end()) return -EBADF;
    open->second.position = 0;
    return 0;
  }

  int StatusOf(const std::string& path, bool follow, FileStatus& status) override {
    if (Fails()) return -error;
    Location at = Locate(Here(path));
    if (at.error != 0) return -at.error;
    if (!at.node) return -ENOENT;
    NodePtr node = at.node;
    if (follow) {
      int missing = 0;
      node = Reach(Here(path), missing);
      if (!node) return -missing;
    }
    status.link = node->kind == NodeKind::kLink;
    status.kind = status.link ? EntryKind::kOther : KindOf(node);
    status.volume = 1;
    status.index =
        identity_by_spelling ? std::hash<std::string>()(Here(path)) : reinterpret_cast<std::uintptr_t>(node.get());
    status.names = NamesOf(node);
    status.size = static_cast<long long>(node->bytes.size());
    status.modified = node->modified;
    status.mode = node->mode;
    return 0;
  }

  // Gives the name `path` itself to `owner` (-1: leaves it); 0 or -errno.
  int GiveOwner(const std::string& path, int owner) {
    if (Fails()) return -error;
    if (owner < 0) return 0;
    const NodePtr node = Find(Here(path), false);
    if (!node) return -ENOENT;
    node->owner = owner;
    return 0;
  }

  // How many names of folders lead to `node`.
  long NamesOf(const NodePtr& node) const {
    long names = 0;
    ForEachNode(root_, [&](Node& folder) {
      for (const auto& [name, entry] : folder.entries) names += entry == node ? 1 : 0;
    });
    return names;
  }

  int CreateNew(const std::string& path) override {
    NodePtr node;
    const int made = Make(path, NodeKind::kFile, node);
    return made != 0 ? made : Open(node, true);
  }

  int SetMode(int handle, int mode) override {
    if (Fails()) return -error;
    auto open = handles_.find(handle);
    if (open == handles_.end()) return -EBADF;
    if (refuse_modes != 0) return -refuse_modes;
    open->second.node->mode = mode & 07777;
    return 0;
  }

  long Write(int handle, const void* buffer, std::size_t size) override {
    if (Fails()) return -error;
    auto open = handles_.find(handle);
    if (open == handles_.end() || !open->second.writing) return -EBADF;
    if (longest_write != 0) size = std::min(size, longest_write);
    // The count is kept across writes and taken afresh after any other change.
    if (used_counted_at_ != changes) used_ = BytesUsed();
    if (capacity != 0) {
      if (used_ >= capacity) return -ENOSPC;
      size = std::min(size, capacity - used_);
    }
    Handle& h = open->second;
    std::string& bytes = h.node->bytes;
    const std::size_t before = bytes.size();
    if (bytes.size() < h.position) bytes.resize(h.position);
    bytes.replace(h.position, std::min(size, bytes.size() - h.position), static_cast<const char*>(buffer), size);
    h.position += size;
    h.node->modified = Now();
    used_ += bytes.size() - before;
    used_counted_at_ = ++changes;
    return static_cast<long>(size);
  }

  int Sync(int handle) override {
    if (Fails()) return -error;
    auto open = handles_.find(handle);
    if (open == handles_.end()) return -EBADF;
    open->second.node->synced = open->second.node->bytes;
    return 0;
  }

  int Close(int handle) override {
    ++calls;
    if (dead) return -EIO;
    BeforeCall();
    // A failing close still closes, as close(2) does.
    if (handles_.erase(handle) == 0) return -EBADF;
    return calls == fail_at ? -error : 0;
  }

  int SetOwnerLike(int handle, const std::string& model) override {
    if (Fails()) return -error;
    auto open = handles_.find(handle);
    if (open == handles_.end()) return -EBADF;
    const NodePtr node = Find(Here(model), true);
    if (!node) return -ENOENT;
    if (node->owner == open->second.node->owner) return 0;
    if (refuse_owners) return -EPERM;
    open->second.node->owner = node->owner;
    return 0;
  }

  int ModeOf(const std::string& path) override {
    if (Fails()) return -error;
    int missing = 0;
    const NodePtr node = Reach(Here(path), missing);
    return node ? node->mode : -missing;
  }

  int Remove(const std::string& path) override {
    if (Fails()) return -error;
    Location at = Locate(Here(path));
    if (at.error != 0) return -at.error;
    if (!at.node) return -ENOENT;
    if (at.node->kind == NodeKind::kFolder) return -EISDIR;
    if (at.folder->read_only) return -EACCES;
    if (at.node->immutable) return -EPERM;
    at.folder->entries.erase(at.name);
    Changed("");
    return 0;
  }

  int Link(const std::string& existing, const std::string& name) override {
    if (Fails()) return -error;
    Location from = Locate(Here(existing));
    if (from.error != 0) return -from.error;
    if (!from.node) return -ENOENT;
    Location to = Locate(Here(name));
    if (to.error != 0) return -to.error;
    if (to.node) return -EEXIST;
    if (refuse_links) return -link_error;
    if (from.node->kind == NodeKind::kFolder || from.node->immutable) return -EPERM;
    if (to.folder->read_only) return -EACCES;
    to.folder->entries[to.name] = from.node;
    Changed(name);
    return 0;
  }

  int Rename(const std::string& from, const std::string& to) override {
    if (Fails()) return -error;
    return Move(Here(from), Here(to), false);
  }

  int RenameNoReplace(const std::string& from, const std::string& to) override {
    if (Fails()) return -error;
    if (refuse_no_replace) return -EINVAL;
    return Move(Here(from), Here(to), true);
  }

  int Exchange(const std::string& a, const std::string& b) override {
    if (Fails()) return -error;
    if (refuse_exchange) return -EINVAL;
    Location first = Locate(Here(a));
    Location second = Locate(Here(b));
    if (first.error != 0 || second.error != 0) return -(first.error != 0 ? first.error : second.error);
    if (!first.node || !second.node) return -ENOENT;
    if (first.folder->read_only || second.folder->read_only) return -EACCES;
    if (first.node->immutable || second.node->immutable) return -EPERM;
    std::swap(first.folder->entries[first.name], second.folder->entries[second.name]);
    Changed(Here(a));
    return 0;
  }

  int SyncFolder(const std::string& folder) override {
    if (Fails()) return -error;
    int missing = 0;
    const NodePtr node = ReachFolder(Here(folder), missing);
    if (!node) return -missing;
    node->synced_entries = node->entries;
    synced_folders.push_back(folder);
    return 0;
  }

  int LockFolder(const std::string& folder) override {
    if (Fails()) return -error;
    if (refuse_locks) return -ENOLCK;
    const NodePtr node = FolderAt(Here(folder));
    if (!node || node->kind != NodeKind::kFolder) return -ENOENT;
    const std::string spelling = identity_by_spelling ? Here(folder) : "";
    for (const auto& [number, handle] : handles_) {
      if (handle.node == node && handle.lock && handle.spelling == spelling) return -EAGAIN;
    }
    const int handle = Open(node, false);
    handles_[handle].lock = true;
    handles_[handle].spelling = spelling;
    return handle;
  }

  // True while some save holds the lock of `folder`.
  bool Locked(const std::string& folder) const {
    const NodePtr node = Find(folder, true);
    for (const auto& [number, handle] : handles_) {
      if (handle.node == node && handle.lock) return true;
    }
    return false;
  }

  int CreateFolder(const std::string& path) override {
    NodePtr node;
    return Make(path, NodeKind::kFolder, node);
  }

 private:
  static constexpr int kLinkDepth = 8;

  // One call that opens the regular file at `path` for reading, through a
  // link at its end only when `follow`.
  int OpenRegular(const std::string& path, bool follow) {
    if (Fails()) return -error;
    if (!follow) {
      Location at = Locate(Here(path));
      if (at.error != 0) return -at.error;
      if (at.node && at.node->kind == NodeKind::kLink) return -ELOOP;
    }
    int missing = 0;
    const NodePtr node = Reach(Here(path), missing);
    if (!node) return -missing;
    if (node->kind == NodeKind::kFolder) return -EISDIR;
    if (node->kind != NodeKind::kFile) return -EINVAL;
    return Open(node, false);
  }

  // One call that makes a new `kind` at `path` (`made` then names it); 0 or -errno.
  int Make(const std::string& path, NodeKind kind, NodePtr& made) {
    if (Fails()) return -error;
    Location at = Locate(Here(path));
    if (at.error != 0) return -at.error;
    if (at.node) return -EEXIST;
    if (at.folder->read_only) return -EACCES;
    made = std::make_shared<Node>();
    made->kind = kind;
    made->made_here = true;
    made->modified = Now();
    at.folder->entries[at.name] = made;
    Changed(path);
    return 0;
  }

  struct Handle {
    NodePtr node;
    bool writing = false;
    std::size_t position = 0;
    bool lock = false;     // the lock of the folder `node`
    std::string spelling;  // the path the lock was taken through, where identities depend on it
  };

  // What `path` (from the top folder) stands for, through links; nullptr
  // when nothing, with `why` the errno that says why.
  NodePtr Reach(const std::string& path, int& why) const {
    Location at = Locate(path);
    why = at.error;
    if (why != 0) return nullptr;
    why = ENOENT;
    NodePtr node = Resolve(at.node, 0, why);
    if (node) why = 0;
    return node;
  }

  // The folder at `path`, as Reach finds it; ENOTDIR for anything else.
  NodePtr ReachFolder(const std::string& path, int& why) const {
    NodePtr node = Reach(path, why);
    if (node && node->kind != NodeKind::kFolder) {
      why = ENOTDIR;
      return nullptr;
    }
    return node;
  }

  NodePtr FolderAt(const std::string& folder) const {
    Location at = Locate(folder);
    if (at.error != 0) return nullptr;
    int unresolved = ENOENT;
    return Resolve(at.node, 0, unresolved);
  }

  // A path's last part in its folder: the folder, the entry's spelling (or
  // the new name), the entry if there is one; error is an errno, 0 if found.
  struct Location {
    NodePtr folder;
    std::string name;
    NodePtr node;
    int error = 0;
  };

  static bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
      if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
  }

  // The entry of `folder` called `name`: spelt so, or in any case where case is ignored.
  std::map<std::string, NodePtr>::iterator Entry(Node& folder, const std::string& name) const {
    auto exact = folder.entries.find(name);
    if (exact != folder.entries.end() || !ignore_case) return exact;
    for (auto it = folder.entries.begin(); it != folder.entries.end(); ++it) {
      if (SameName(it->first, name)) return it;
    }
    return folder.entries.end();
  }

  Location Locate(const std::string& path, int depth = 0) const {
    Location at;
    at.folder = root_;
    if (path.empty()) {
      at.node = root_;
      return at;
    }
    std::size_t start = 0;
    for (;;) {
      const std::size_t slash = path.find('/', start);
      at.name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      auto entry = Entry(*at.folder, at.name);
      at.node = entry == at.folder->entries.end() ? nullptr : entry->second;
      if (at.node) at.name = entry->first;
      if (slash == std::string::npos) return at;
      int unresolved = ENOENT;
      const NodePtr next = Resolve(at.node, depth, unresolved);
      if (!next || next->kind != NodeKind::kFolder) {
        at.error = next ? ENOTDIR : unresolved;
        return at;
      }
      at.folder = next;
      start = slash + 1;
    }
  }

  // Where `node` leads through links: the node, or nullptr with `unresolved` set
  // (ENOENT for a missing one, ELOOP for links nested too deep).
  NodePtr Resolve(NodePtr node, int depth, int& unresolved) const {
    while (node && node->kind == NodeKind::kLink) {
      if (++depth > kLinkDepth) {
        unresolved = ELOOP;
        return nullptr;
      }
      Location at = Locate(node->target, depth);
      if (at.error != 0) {
        unresolved = at.error;
        return nullptr;
      }
      node = at.node;
    }
    if (!node) unresolved = ENOENT;
    return node;
  }

  EntryKind KindOf(const NodePtr& entry) const {
    const NodePtr node = Follow(entry);
    if (!node) return EntryKind::kOther;
    if (node->kind == NodeKind::kFolder) return EntryKind::kFolder;
    return node->kind == NodeKind::kFile ? EntryKind::kFile : EntryKind::kOther;
  }

  int Move(const std::string& from, const std::string& to, bool no_replace) {
    Location source = Locate(from);
    if (source.error != 0) return -source.error;
    if (!source.node) return -ENOENT;
    Location target = Locate(to);
    if (target.error != 0) return -target.error;
    if (target.node && no_replace) return -EEXIST;
    if (source.folder->read_only || target.folder->read_only) return -EACCES;
    if (source.node->immutable || (target.node && target.node->immutable)) return -EPERM;
    if (target.node == source.node) {
      // The same entry in another spelling renames it; two names of one file stay as they are.
      if (target.folder == source.folder && target.name == source.name && ignore_case) Respell(source, to);
      return 0;
    }
    if (target.node) {
      const bool folder_from = source.node->kind == NodeKind::kFolder;
      const bool folder_to = target.node->kind == NodeKind::kFolder;
      if (folder_to && !folder_from) return -EISDIR;
      if (folder_from && !folder_to) return -ENOTDIR;
      if (folder_to && !target.node->entries.empty()) return -ENOTEMPTY;
    }
    NodePtr moving = source.node;
    source.folder->entries.erase(source.name);
    target.folder->entries[target.name] = moving;
    Changed(to);
    return 0;
  }

  void Respell(const Location& at, const std::string& to) {
    const std::size_t slash = to.rfind('/');
    const std::string spelling = slash == std::string::npos ? to : to.substr(slash + 1);
    NodePtr node = at.node;
    at.folder->entries.erase(at.name);
    at.folder->entries[spelling] = node;
    Changed(to);
  }

  // `path` from the current folder, as a path from the top folder.
  std::string Here(const std::string& path) const {
    if (current_.empty()) return path;
    return path.empty() ? current_ : current_ + "/" + path;
  }

  NodePtr Add(const std::string& path, NodeKind kind, const std::string& content) {
    Location at = Locate(path);
    if (at.error != 0 || at.node) return nullptr;
    NodePtr node = std::make_shared<Node>();
    node->kind = kind;
    if (kind == NodeKind::kLink) node->target = content;
    if (kind == NodeKind::kFile) node->bytes = node->synced = content;
    node->modified = Now();
    at.folder->entries[at.name] = node;
    return node;
  }

  int Open(const NodePtr& node, bool writing) {
    const int handle = next_handle_++;
    handles_[handle] = Handle{node, writing, 0, false, ""};
    return handle;
  }

  static void ForEachNode(const NodePtr& node, const std::function<void(Node&)>& visit) {
    visit(*node);
    for (const auto& [name, entry] : node->entries) ForEachNode(entry, visit);
  }

  std::size_t BytesUsed() const {
    std::size_t used = 0;
    std::vector<const Node*> seen;
    ForEachNode(root_, [&](Node& node) {
      if (std::find(seen.begin(), seen.end(), &node) != seen.end()) return;
      seen.push_back(&node);
      used += node.bytes.size();
    });
    // Files whose last name is gone still hold their bytes while open.
    for (const auto& [number, handle] : handles_) {
      if (std::find(seen.begin(), seen.end(), handle.node.get()) == seen.end()) used += handle.node->bytes.size();
    }
    return used;
  }

  long long Now() const { return clock != 0 ? clock : static_cast<long long>(std::time(nullptr)); }

  void BeforeCall() {
    if (before_call) before_call(calls);
    if (calls == kill_at) {
      dead = true;
      throw Killed{};
    }
  }

  bool Fails() {
    ++calls;
    if (dead) return true;
    BeforeCall();
    return calls == fail_at;
  }

  void Changed(const std::string& created_path) {
    if (!created_path.empty()) created.push_back(created_path);
    ++changes;
  }

  NodePtr root_;
  std::string current_;  // the current folder's path from the top folder
  std::map<int, Handle> handles_;
  std::size_t used_ = 0;  // bytes of all files, as of `used_counted_at_`
  long used_counted_at_ = -1;
  int next_handle_ = 3;
};

}  // namespace tamberlyx::testing
