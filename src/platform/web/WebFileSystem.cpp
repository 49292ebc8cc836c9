/*
 * Carries out the file operations of a WebFileSystem on the folder a browser page holds, by
 * calling JavaScript functions on `Module.page.folder`. Calls made through EM_ASYNC_JS suspend the
 * program until the page's promise settles, while those through EM_JS return at once. Results
 * follow one convention: a negative errno for a failure, otherwise 0, a count, a kind or a handle.
 * The constructor has to run before the other operations, since it gives the page the numbers for
 * those errors. Operations without a counterpart in the page are answered here with a fixed
 * result.
 */
#include "platform/web/WebFileSystem.h"

#include <emscripten.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace tamberlyx {

namespace {

// The one mode StatusOf and ModeOf report, whatever the path: the page gives no permission bits,
// and SetMode refuses to change them.
constexpr int kOwnerReadWrite = 0644;

// The formatter would take the JavaScript in these macros for C++.
// clang-format off
// The page's side is `Module.page.folder` (folders.js); its results are our
// own numbers, -errno included, once web_bind_errno has told it ours.
EM_JS(void, web_bind_errno, (int enoent, int eexist, int eisdir, int enotdir, int einval, int eacces, int eio,
                             int enospc, int enotempty, int ebadf, int enosys, int enolck, int eagain, int exdev),
      {
        Module.page.folder.errno = {ENOENT: enoent, EEXIST: eexist, EISDIR: eisdir, ENOTDIR: enotdir, EINVAL: einval,
                                    EACCES: eacces, EIO: eio, ENOSPC: enospc, ENOTEMPTY: enotempty, EBADF: ebadf,
                                    ENOSYS: enosys, ENOLCK: enolck, EAGAIN: eagain, EXDEV: exdev};
      });

// Puts the listing of `folder` as "kind name" lines (kind 0 a folder, 1 a
// file, 2 anything else) in a buffer the caller frees; 0 or -errno.
EM_ASYNC_JS(int, web_read_folder, (const char* folder, char** listing), {
  const entries = await Module.page.folder.list(UTF8ToString(folder));
  if (typeof entries === "number") return entries;
  const text = entries.map(e => e.kind + " " + e.name + "\n").join("");
  const size = lengthBytesUTF8(text) + 1;
  const buffer = _malloc(size);
  stringToUTF8(text, buffer, size);
  HEAPU32[listing >> 2] = buffer;
  return 0;
});
// The path becomes a JavaScript string before the wait begins, so the page holds no pointer into
// the program's memory meanwhile. The other calls that take a path do the same.
EM_ASYNC_JS(int, web_enter_folder, (const char* folder), {
  return await Module.page.folder.enterFolder(UTF8ToString(folder));
});
// The current folder's name in a buffer the caller frees.
EM_JS(char*, web_current_folder, (), {
  const name = Module.page.folder.currentFolder();
  const size = lengthBytesUTF8(name) + 1;
  const buffer = _malloc(size);
  stringToUTF8(name, buffer, size);
  return buffer;
});
EM_ASYNC_JS(int, web_open_for_reading, (const char* path), {
  return await Module.page.folder.openForReading(UTF8ToString(path));
});
// Works on the page's table of open files directly, with no wait. A handle that is not in the
// table, or whose entry has no `bytes`, gives -EBADF.
EM_JS(int, web_rewind, (int handle), {
  const file = Module.page.folder.open.get(handle);
  if (!file || !file.bytes) return -Module.page.folder.errno.EBADF;
  file.at = 0;
  return 0;
});
EM_ASYNC_JS(int, web_kind_of, (const char* path), {
  return await Module.page.folder.kindOf(UTF8ToString(path));
});
// An open file's bytes are in the page already: a read gives the browser
// nothing to wait for, and the program's stack stays where it is.
EM_JS(int, web_read, (int handle, char* buffer, int size), {
  const bytes = Module.page.folder.read(handle, size);
  if (typeof bytes === "number") return bytes;
  HEAPU8.set(bytes, buffer);
  return bytes.length;
});
EM_ASYNC_JS(int, web_create_new, (const char* path), {
  return await Module.page.folder.createNew(UTF8ToString(path));
});
// `slice` copies the bytes, where `subarray` would only view them: the write is awaited, and the
// page must not depend on the program's memory during that time.
EM_ASYNC_JS(int, web_write, (int handle, const char* buffer, int size), {
  return await Module.page.folder.write(handle, HEAPU8.slice(buffer, buffer + size));
});
EM_ASYNC_JS(int, web_close, (int handle), { return await Module.page.folder.close(handle); });
EM_ASYNC_JS(int, web_remove, (const char* path), { return await Module.page.folder.remove(UTF8ToString(path)); });
EM_ASYNC_JS(int, web_rename, (const char* from, const char* to), {
  return await Module.page.folder.rename(UTF8ToString(from), UTF8ToString(to));
});
EM_ASYNC_JS(int, web_lock_folder, (const char* folder), {
  return await Module.page.folder.lockFolder(UTF8ToString(folder));
});
EM_ASYNC_JS(int, web_sync_folder, (const char* folder), {
  return await Module.page.folder.syncFolder(UTF8ToString(folder));
});
EM_ASYNC_JS(int, web_create_folder, (const char* path), {
  return await Module.page.folder.createFolder(UTF8ToString(path));
});
// clang-format on

// A read or write of at most this much at a time keeps the count an int.
constexpr std::size_t kLargestTransfer = 1 << 30;

// A size of 3000000000 would turn negative as an int; here it becomes 1073741824. The caller sees
// the smaller count and has to ask again for the rest.
int TransferSize(std::size_t size) { return static_cast<int>(size < kLargestTransfer ? size : kLargestTransfer); }

// Takes apart the text web_read_folder builds. In "0 SAVE1\n1 NOTES\n" the first line ends at 7,
// so its name is the 5 characters from 2 on, and the next line starts at 8.
std::vector<FolderEntry> ParseListing(const std::string& text) {
  std::vector<FolderEntry> entries;
  std::size_t start = 0;
  // A line needs at least its kind and the blank. An empty listing, or the end after the last
  // newline, stops the loop here.
  while (start + 2 <= text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    const char kind = text[start];
    entries.push_back({text.substr(start + 2, end - start - 2), kind == '0'   ? EntryKind::kFolder
                                                                : kind == '1' ? EntryKind::kFile
                                                                              : EntryKind::kOther});
    start = end + 1;
  }
  return entries;
}

}  // namespace

WebFileSystem::WebFileSystem() {
  // The order must match web_bind_errno's parameters: all are ints, so the compiler would accept
  // two swapped ones. EPERM is not passed, as only this side returns it.
  web_bind_errno(ENOENT, EEXIST, EISDIR, ENOTDIR, EINVAL, EACCES, EIO, ENOSPC, ENOTEMPTY, EBADF, ENOSYS, ENOLCK,
                 EAGAIN, EXDEV);
}

int WebFileSystem::EnterFolder(const std::string& folder) { return web_enter_folder(folder.c_str()); }

std::string WebFileSystem::CurrentFolder() {
  // The page allocated this buffer with the program's own malloc, so it is copied and then
  // released with free.
  char* name = web_current_folder();
  std::string current = name;
  std::free(name);
  return current;
}

int WebFileSystem::ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  // Cleared first, so that a failed listing leaves the caller no entries of an earlier one.
  entries.clear();
  char* listing = nullptr;
  const int result = web_read_folder(folder.c_str(), &listing);
  // `listing` is set only on success, so there is nothing to free on this way out.
  if (result != 0) return result;
  entries = ParseListing(listing);
  std::free(listing);
  return 0;
}

int WebFileSystem::OpenForReading(const std::string& path) { return web_open_for_reading(path.c_str()); }

int WebFileSystem::OpenUnlinked(const std::string& path) { return web_open_for_reading(path.c_str()); }

int WebFileSystem::Rewind(int handle) { return web_rewind(handle); }

// On failure `status` stays as the caller had it. `follow` changes nothing, as the page is asked
// by path alone.
int WebFileSystem::StatusOf(const std::string& path, bool /*follow*/, FileStatus& status) {
  const int kind = web_kind_of(path.c_str());
  if (kind < 0) return kind;
  status = FileStatus{};
  status.kind = kind == 0 ? EntryKind::kFolder : EntryKind::kFile;
  status.mode = kOwnerReadWrite;
  // The page's answer holds only a kind, so the time given is that of the call: two calls for an
  // untouched file can differ.
  status.modified =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return 0;
}

// Returns the count of bytes read, which may be less than `size`, or a negative errno.
long WebFileSystem::Read(int handle, void* buffer, std::size_t size) {
  return web_read(handle, static_cast<char*>(buffer), TransferSize(size));
}

int WebFileSystem::CreateNew(const std::string& path) { return web_create_new(path.c_str()); }

int WebFileSystem::SetMode(int /*handle*/, int /*mode*/) { return -ENOSYS; }

long WebFileSystem::Write(int handle, const void* buffer, std::size_t size) {
  return web_write(handle, static_cast<const char*>(buffer), TransferSize(size));
}

// Succeeds without asking the page; SyncFolder and Close do reach it and pass on its result.
int WebFileSystem::Sync(int /*handle*/) { return 0; }

int WebFileSystem::Close(int handle) { return web_close(handle); }

int WebFileSystem::ModeOf(const std::string& /*path*/) { return kOwnerReadWrite; }

int WebFileSystem::Remove(const std::string& path) { return web_remove(path.c_str()); }

// EPERM is what POSIX systems give for a hard link where the file system has none.
int WebFileSystem::Link(const std::string& /*existing*/, const std::string& /*name*/) { return -EPERM; }

int WebFileSystem::Rename(const std::string& from, const std::string& to) {
  return web_rename(from.c_str(), to.c_str());
}

// EINVAL is also what Linux's renameat2 gives where a file system does not support the flag asked
// for.
int WebFileSystem::RenameNoReplace(const std::string& /*from*/, const std::string& /*to*/) { return -EINVAL; }

int WebFileSystem::SyncFolder(const std::string& folder) { return web_sync_folder(folder.c_str()); }

int WebFileSystem::SetOwnerLike(int /*handle*/, const std::string& /*model*/) { return -EPERM; }

// Fails before anything is touched, so both names keep what they had.
int WebFileSystem::Exchange(const std::string& /*a*/, const std::string& /*b*/) { return -ENOSYS; }

int WebFileSystem::LockFolder(const std::string& folder) { return web_lock_folder(folder.c_str()); }

int WebFileSystem::CreateFolder(const std::string& path) { return web_create_folder(path.c_str()); }

}  // namespace tamberlyx
