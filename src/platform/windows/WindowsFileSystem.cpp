/*
 * Serves POSIX-style file calls on top of the Windows API. Paths arrive as UTF-8 and, except in
 * EnterFolder, go through WindowsPath before Windows sees them. An opened file is kept in the
 * handles_ table and the caller gets its index, which Read, Write, Sync and Close turn back into
 * the Windows handle. Failures come back as negative errno values translated from GetLastError, so
 * that error has to be fetched before another Windows call can overwrite it. Deleting or replacing
 * a read-only file takes a second attempt with the attribute cleared, and the file's other hard
 * links get it back afterwards.
 */
#include "platform/windows/WindowsFileSystem.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <random>

#include "platform/windows/Utf16.h"

namespace tamberlyx {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

// One row of the translation table; `posix` is stored positive and negated by ErrorFor.
struct ErrorPair {
  DWORD windows;
  int posix;
};

// Windows' error codes as the POSIX file system would report the same fault.
constexpr std::array<ErrorPair, 31> kErrors = {{
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_DISK_FULL, ENOSPC},
    {kDiskQuotaExceeded, ENOSPC},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_BUFFER_OVERFLOW, ENAMETOOLONG},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_TOO_MANY_LINKS, EMLINK},
    {ERROR_INVALID_FUNCTION, EOPNOTSUPP},
    {ERROR_NOT_SUPPORTED, EOPNOTSUPP},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_BUSY, EBUSY},
    {ERROR_CALL_NOT_IMPLEMENTED, ENOSYS},
    {ERROR_NOT_READY, EIO},
}};

// Searches the table from the top and returns the negated errno, so ERROR_SHARING_VIOLATION gives
// -EACCES. A code that is not listed becomes -EIO, so a failure never comes out as 0.
int ErrorFor(DWORD error) {
  for (const ErrorPair& pair : kErrors) {
    if (pair.windows == error) return -pair.posix;
  }
  return -EIO;
}

// Call this straight after the failed call: a CloseHandle or another query in between may replace
// the error.
int LastError() { return ErrorFor(GetLastError()); }

// Sharing everything, deletion included, keeps our reads and queries from blocking other programs
// that write, rename or delete the file meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// One transfer is capped at 1073741824 bytes, which fits both the DWORD that Windows takes and the
// 32-bit signed long in which Read and Write return the count.
constexpr DWORD kLargestTransfer = 1U << 30;

// The host path as Windows' own: backslashes, absolute, in the \\?\ form that
// lifts the 260-character limit of paths.
std::wstring WindowsPath(const std::string& host) {
  // An empty path means the current folder. GetFullPathNameW would not accept an empty string.
  const std::u16string utf16 = Utf16FromUtf8(host.empty() ? "." : host);
  std::wstring path(utf16.begin(), utf16.end());
  std::replace(path.begin(), path.end(), L'/', L'\\');
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), needed, full.data(), nullptr));
  // This test has to come before the next one, since a path that already has the prefix also
  // starts with two backslashes.
  if (full.rfind(L"\\\\?\\", 0) == 0) return full;
  // A network path loses its two leading backslashes: \\server\share\a becomes
  // \\?\UNC\server\share\a.
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  // A drive path only gains the prefix: C:\save\a becomes \\?\C:\save\a.
  return L"\\\\?\\" + full;
}

// Cuts at the last backslash: \\?\C:\save\a gives \\?\C:\save.
std::wstring FolderPart(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

// wchar_t is one UTF-16 unit on Windows, so the units are copied one for one before the
// conversion.
std::string NameFrom(const wchar_t* name) {
  return Utf8FromUtf16(std::u16string(name, name + std::char_traits<wchar_t>::length(name)));
}

// The caller owns the handle and must compare it with INVALID_HANDLE_VALUE, not with null.
HANDLE OpenExisting(const std::wstring& path, DWORD access, DWORD flags) {
  return CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

// The file a path names (its volume and index) and its number of names.
struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  DWORD links = 0;

  // The link count is left out: it changes as names come and go while the file stays the same.
  bool SameFile(const FileIdentity& other) const {
    return volume == other.volume && index_high == other.index_high && index_low == other.index_low;
  }
};

// What Windows says of the file or folder at `path`, opened with `flags`
// besides backup semantics; 0 or -errno.
int InformationOf(const std::wstring& path, DWORD flags, BY_HANDLE_FILE_INFORMATION& info) {
  // Access 0 asks for metadata only, so a file whose contents may not be read can still be
  // described. Backup semantics are what let CreateFileW open a folder.
  const HANDLE file = OpenExisting(path, 0, FILE_FLAG_BACKUP_SEMANTICS | flags);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  const bool known = GetFileInformationByHandle(file, &info) != FALSE;
  // Taken before CloseHandle, which could overwrite the error.
  const int error = known ? 0 : LastError();
  CloseHandle(file);
  return error;
}

// Any failure gives nullopt, so callers can only skip the file, not learn why.
std::optional<FileIdentity> IdentityOf(const std::wstring& path, DWORD flags) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (InformationOf(path, flags, info) != 0) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.nNumberOfLinks};
}

// A listed name's kind; a link (reparse point) is followed, and one that leads nowhere is kOther.
EntryKind KindOf(const std::wstring& folder, const WIN32_FIND_DATAW& found) {
  // The search result describes the link itself. For a reparse point the name is opened without
  // FILE_FLAG_OPEN_REPARSE_POINT, so the attributes used below are those of the target.
  DWORD attributes = found.dwFileAttributes;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    const HANDLE file = OpenExisting(folder + L"\\" + found.cFileName, 0, FILE_FLAG_BACKUP_SEMANTICS);
    if (file == INVALID_HANDLE_VALUE) return EntryKind::kOther;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info) != FALSE;
    CloseHandle(file);
    if (!known) return EntryKind::kOther;
    attributes = info.dwFileAttributes;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kFolder : EntryKind::kFile;
}

// Calls `visit` for each entry but "." and "..". The result is true only when the listing ran to
// its end; on false, `visit` may already have seen some entries.
template <typename Visit>
bool ForEachEntry(const std::wstring& folder, Visit visit) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return false;
  // FindFirstFileExW has already filled in the first entry, so the body runs before the next one
  // is fetched.
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") visit(found);
  } while (FindNextFileW(search, &found));
  // FindNextFileW also returns false on a real fault; only this code tells the end of the folder
  // from a listing cut short.
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return complete;
}

// Puts the read-only attribute back on whichever name in `folder` the file
// `former` still has, after one of its names was cleared to replace or delete it.
void RestoreReadOnly(const std::wstring& folder, const FileIdentity& former) {
  ForEachEntry(folder, [&](const WIN32_FIND_DATAW& found) {
    const std::wstring path = folder + L"\\" + found.cFileName;
    // Opens the entry itself, not what it links to; otherwise a symbolic link to the file would
    // pass for one of its names.
    const std::optional<FileIdentity> identity = IdentityOf(path, FILE_FLAG_OPEN_REPARSE_POINT);
    if (identity && identity->SameFile(former)) {
      SetFileAttributesW(path.c_str(), found.dwFileAttributes | FILE_ATTRIBUTE_READONLY);
    }
  });
}

// Runs `change` on the read-only file at `path` with the attribute cleared,
// as POSIX lets the owner of a folder delete or replace a file without write
// bits; the attribute comes back wherever the file keeps a name.
template <typename Change>
int WithReadOnlyCleared(const std::wstring& path, DWORD attributes, Change change) {
  // The identity is taken first, because after a successful change `path` no longer names this
  // file.
  const std::optional<FileIdentity> former = IdentityOf(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (!SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return LastError();
  if (!change()) {
    // Saved before the attribute is put back, as that call may replace the error to report.
    const DWORD error = GetLastError();
    SetFileAttributesW(path.c_str(), attributes);
    return ErrorFor(error);
  }
  // The attribute belongs to the file, not to one name. If a read-only file has the names a and b
  // and a is deleted, the count taken beforehand is 2, and b must become read-only again. With a
  // count of 1 the file has no name left to restore.
  if (former && former->links > 1) RestoreReadOnly(FolderPart(path), *former);
  return 0;
}

// True when a call failed only because `path` is a read-only file.
bool RefusedAsReadOnly(DWORD error, const std::wstring& path, DWORD& attributes) {
  // `error` has to be fetched before calling this, since this query may change the last error.
  // `attributes` is handed back for WithReadOnlyCleared; folders are excluded, so their read-only
  // bit never leads to a retry.
  attributes = GetFileAttributesW(path.c_str());
  return error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

WindowsFileSystem::~WindowsFileSystem() {
  // Closes what callers left open; a null slot is a file already closed.
  for (void* handle : handles_) {
    if (handle != nullptr) CloseHandle(handle);
  }
}

// Takes ownership of an open handle and returns its index. The first null slot is reused, so with
// slot 1 closed among 0 to 2 the next file becomes 1; the table grows only when no slot is free.
int WindowsFileSystem::Keep(void* handle) {
  const auto free = std::find(handles_.begin(), handles_.end(), nullptr);
  if (free != handles_.end()) {
    *free = handle;
    return static_cast<int>(free - handles_.begin());
  }
  handles_.push_back(handle);
  return static_cast<int>(handles_.size() - 1);
}

// Gives nullptr for a negative number, one past the table or a closed slot, so an error code
// mistaken for a handle does not index the table.
void* WindowsFileSystem::HandleOf(int handle) const {
  if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size()) return nullptr;
  return handles_[static_cast<std::size_t>(handle)];
}

int WindowsFileSystem::EnterFolder(const std::string& folder) {
  // The plain form: the current folder takes no \\?\ prefix.
  const std::u16string utf16 = Utf16FromUtf8(folder.empty() ? "." : folder);
  // The change holds for the whole process: relative paths that WindowsPath completes later start
  // from this folder.
  std::wstring path(utf16.begin(), utf16.end());
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return SetCurrentDirectoryW(path.c_str()) ? 0 : LastError();
}

std::string WindowsFileSystem::CurrentFolder() {
  std::wstring name(GetCurrentDirectoryW(0, nullptr), L'\0');
  if (name.empty()) return "";
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(name.size()), name.data());
  // On success the length excludes the terminator and is smaller than the buffer. A length that is
  // not means the current folder became a longer one between the two calls.
  if (length == 0 || length >= name.size()) return "";
  name.resize(length);
  return Utf8FromUtf16(std::u16string(name.begin(), name.end()));
}

int WindowsFileSystem::ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  const std::wstring path = WindowsPath(folder);
  const bool listed = ForEachEntry(path, [&](const WIN32_FIND_DATAW& found) {
    entries.push_back({NameFrom(found.cFileName), KindOf(path, found)});
  });
  if (listed) return 0;
  const int error = LastError();
  // Drops the entries gathered before the fault, so a partial list is not taken for the whole
  // folder.
  entries.clear();
  return error;
}

// Backup semantics let a folder open too, so that it can be refused as -EISDIR below. With
// FILE_FLAG_OPEN_REPARSE_POINT in `flags` a link is refused; without it the link is followed.
int WindowsFileSystem::OpenRegular(const std::string& path, unsigned long flags) {
  const HANDLE file = OpenExisting(WindowsPath(path), GENERIC_READ, FILE_FLAG_BACKUP_SEMANTICS | flags);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  int refusal = 0;
  if (!GetFileInformationByHandle(file, &info)) {
    refusal = LastError();
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (flags & FILE_FLAG_OPEN_REPARSE_POINT)) {
    // Tested before the folder case, because a link to a folder carries both attributes.
    refusal = -ELOOP;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    refusal = -EISDIR;
  } else if (GetFileType(file) != FILE_TYPE_DISK) {
    refusal = -EINVAL;
  }
  // The handle enters the table only once the checks have passed; until then it must be closed
  // here.
  if (refusal != 0) {
    CloseHandle(file);
    return refusal;
  }
  return Keep(file);
}

int WindowsFileSystem::OpenForReading(const std::string& path) { return OpenRegular(path, 0); }

int WindowsFileSystem::OpenUnlinked(const std::string& path) {
  return OpenRegular(path, FILE_FLAG_OPEN_REPARSE_POINT);
}

int WindowsFileSystem::Rewind(int handle) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(HandleOf(handle), start, nullptr, FILE_BEGIN) ? 0 : LastError();
}

// With `follow` the details are those of a link's target, and `link` stays false. `status` is left
// untouched when the query fails.
int WindowsFileSystem::StatusOf(const std::string& path, bool follow, FileStatus& status) {
  BY_HANDLE_FILE_INFORMATION info{};
  const int found = InformationOf(WindowsPath(path), follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT, info);
  if (found != 0) return found;
  status.link = !follow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  status.kind = status.link                                               ? EntryKind::kOther
                : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kFolder
                                                                          : EntryKind::kFile;
  status.volume = info.dwVolumeSerialNumber;
  // The high half is widened before the shift: high 1 and low 2 give 0x100000002.
  status.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  status.names = static_cast<long>(info.nNumberOfLinks);
  status.size = static_cast<long long>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  // FILETIME counts 100 ns steps from 1601.
  const std::uint64_t written =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  // Ten million steps make a second, and the subtraction moves the start from 1601 to 1970. A
  // value of 116444736000000000 gives 0; earlier times come out negative, since the subtraction is
  // signed.
  status.modified = static_cast<long long>(written / 10000000ULL) - 11644473600LL;
  status.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  return 0;
}

long WindowsFileSystem::Read(int handle, void* buffer, std::size_t size) {
  DWORD count = 0;
  // The minimum is taken before narrowing: a size of 4294967296 cast directly would become 0 and
  // look like the end of the file. Larger requests come back short, so the caller must go on
  // reading until 0.
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, kLargestTransfer));
  if (!ReadFile(HandleOf(handle), buffer, wanted, &count, nullptr)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : LastError();
  }
  return static_cast<long>(count);
}

int WindowsFileSystem::CreateNew(const std::string& path) {
  // CREATE_NEW refuses any existing name, a link included, so nothing is written through one.
  const HANDLE file = CreateFileW(WindowsPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  return Keep(file);
}

int WindowsFileSystem::SetMode(int handle, int mode) {
  // Any write bit leaves the file as it is: 0644 changes nothing, 0444 goes on to set read-only.
  // An existing read-only attribute is not cleared here.
  if ((mode & 0222) != 0) return 0;
  // Read-only set through the open handle: this handle still writes, no new one could.
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(HandleOf(handle), FileBasicInfo, &info, sizeof info)) return LastError();
  info.FileAttributes |= FILE_ATTRIBUTE_READONLY;
  // A zero time tells Windows to leave that time alone, so only the attributes are changed.
  info.CreationTime.QuadPart = 0;
  info.LastAccessTime.QuadPart = 0;
  info.LastWriteTime.QuadPart = 0;
  info.ChangeTime.QuadPart = 0;
  if (!SetFileInformationByHandle(HandleOf(handle), FileBasicInfo, &info, sizeof info)) return LastError();
  return 0;
}

// May write less than `size`, because of the cap; the caller must continue from the returned
// count.
long WindowsFileSystem::Write(int handle, const void* buffer, std::size_t size) {
  DWORD count = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, kLargestTransfer));
  if (!WriteFile(HandleOf(handle), buffer, wanted, &count, nullptr)) return LastError();
  return static_cast<long>(count);
}

int WindowsFileSystem::Sync(int handle) { return FlushFileBuffers(HandleOf(handle)) ? 0 : LastError(); }

int WindowsFileSystem::Close(int handle) {
  void* file = HandleOf(handle);
  if (file == nullptr) return -EBADF;
  // The slot is freed even if CloseHandle then fails. The number may go to the next opened file,
  // so it must not be used again.
  handles_[static_cast<std::size_t>(handle)] = nullptr;
  return CloseHandle(file) ? 0 : LastError();
}

int WindowsFileSystem::SetOwnerLike(int /*handle*/, const std::string& /*model*/) {
  // A new file takes the folder's inherited permissions, as every file the game writes does.
  return 0;
}

int WindowsFileSystem::ModeOf(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WindowsPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
}

int WindowsFileSystem::Remove(const std::string& path) {
  const std::wstring target = WindowsPath(path);
  if (DeleteFileW(target.c_str())) return 0;
  // Kept because RefusedAsReadOnly makes a Windows call of its own.
  const DWORD error = GetLastError();
  DWORD attributes = 0;
  if (!RefusedAsReadOnly(error, target, attributes)) return ErrorFor(error);
  return WithReadOnlyCleared(target, attributes, [&] { return DeleteFileW(target.c_str()) != FALSE; });
}

int WindowsFileSystem::Link(const std::string& existing, const std::string& name) {
  // CreateHardLinkW takes the new name first, the reverse of this method's order. A name already
  // in use is refused with -EEXIST.
  return CreateHardLinkW(WindowsPath(name).c_str(), WindowsPath(existing).c_str(), nullptr) ? 0 : LastError();
}

int WindowsFileSystem::Rename(const std::string& from, const std::string& to) {
  const std::wstring source = WindowsPath(from);
  const std::wstring target = WindowsPath(to);
  // Write-through makes the move wait until it is on the disk, which SyncFolder counts on where a
  // folder cannot be flushed.
  constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(source.c_str(), target.c_str(), kReplace)) return 0;
  const DWORD error = GetLastError();
  DWORD attributes = 0;
  // The attribute examined is that of the file being replaced, not of `from`. If access was denied
  // for another reason, the second attempt fails as well and the attribute is put back.
  if (!RefusedAsReadOnly(error, target, attributes)) return ErrorFor(error);
  return WithReadOnlyCleared(target, attributes,
                             [&] { return MoveFileExW(source.c_str(), target.c_str(), kReplace) != FALSE; });
}

int WindowsFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  // Without the replace flag an existing `to` makes the move fail, so the check and the rename are
  // one step. No copying is allowed either, so a move to another volume fails.
  return MoveFileExW(WindowsPath(from).c_str(), WindowsPath(to).c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : LastError();
}

int WindowsFileSystem::SyncFolder(const std::string& folder) {
  // FlushFileBuffers needs a handle with write access, hence GENERIC_WRITE for a folder. A failure
  // to open it is still reported.
  const HANDLE handle = OpenExisting(WindowsPath(folder), GENERIC_READ | GENERIC_WRITE, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  int result = FlushFileBuffers(handle) ? 0 : LastError();
  // Where a folder cannot be flushed, its entries went to the disk with the
  // renames, which were written through.
  if (result == -EOPNOTSUPP || result == -EACCES || result == -EINVAL) result = 0;
  CloseHandle(handle);
  return result;
}

int WindowsFileSystem::CreateFolder(const std::string& path) {
  // Creates the last folder only: a missing parent gives -ENOENT, an existing folder -EEXIST.
  return CreateDirectoryW(WindowsPath(path).c_str(), nullptr) ? 0 : LastError();
}

// %LOCALAPPDATA%\Tamberlyx, the folder Windows keeps for a user's programs on this machine.
int WindowsFileSystem::Exchange(const std::string& /*a*/, const std::string& /*b*/) { return -ENOSYS; }

int WindowsFileSystem::LockFolder(const std::string& folder) {
  // A file no other handle may open while this one is open; Windows deletes
  // it when the handle closes, at the process's end included.
  const std::string name = folder.empty() ? kLockFileName : folder + "/" + kLockFileName;
  // The zero share mode is the lock. OPEN_ALWAYS accepts a file already there, so its mere
  // presence does not count as locked; only an open handle does.
  const HANDLE file = CreateFileW(WindowsPath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A sharing fault means another handle holds the lock, and is told apart as -EAGAIN; ErrorFor
    // would turn it into -EACCES, like a folder without permission.
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? -EAGAIN : ErrorFor(error);
  }
  // The lock lasts as long as this table entry: Close or the destructor releases it.
  return Keep(file);
}

}  // namespace tamberlyx
