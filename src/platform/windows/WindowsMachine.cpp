#include "platform/windows/WindowsMachine.h"

#include <windows.h>

#include <ntsecapi.h>
#include <restartmanager.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>

#include "platform/windows/SystemLibrary.h"
#include "platform/windows/Utf16.h"

namespace tamberlyx {

namespace {

// The files of a game folder and its save folders that are tried, at most:
// the game's own are a few per folder.
constexpr std::size_t kMostFiles = 64;
// Parents above this many are not walked: numbers used again can make a cycle.
constexpr std::size_t kMostAncestors = 1024;
constexpr const wchar_t* kLongPrefix = L"\\\\?\\";
// The file of a save's lock, which this program's runs hold shared with none (kLockFileName).
constexpr const wchar_t* kLockName = L"TAMBERLX.LCK";

std::string Utf8(const std::wstring& text) { return Utf8FromUtf16(std::u16string(text.begin(), text.end())); }

std::wstring Wide(const std::string& text) {
  const std::u16string utf16 = Utf16FromUtf8(text);
  return std::wstring(utf16.begin(), utf16.end());
}

// The host path as Windows' own: backslashes, absolute, in the plain form
// that the Restart Manager is given (the file calls take LongPath's).
std::wstring FullPath(const std::string& host) {
  std::wstring path = Wide(host.empty() ? "." : host);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), needed, full.data(), nullptr));
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

// The full path in the \\?\ form that lifts the 260-character limit of paths.
std::wstring LongPath(const std::wstring& full) {
  if (full.rfind(kLongPrefix, 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return std::wstring(kLongPrefix) + L"UNC\\" + full.substr(2);
  return kLongPrefix + full;
}

long long CreationOf(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return static_cast<long long>((static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
}

// Adds the regular files of `folder` to `files` (up to kMostFiles), and its folders to `folders` when given.
void ListFolder(const std::wstring& folder, std::vector<std::wstring>& files, std::vector<std::wstring>* folders) {
  WIN32_FIND_DATAW found;
  const HANDLE search =
      FindFirstFileExW(LongPath(folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    const DWORD attributes = found.dwFileAttributes;
    // A link leads out of the folder; the lock file is this program's own.
    if (name == L"." || name == L".." || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if (folders != nullptr) folders->push_back(folder + L"\\" + name);
    } else if (lstrcmpiW(name.c_str(), kLockName) != 0) {
      files.push_back(folder + L"\\" + name);
    }
  } while (files.size() < kMostFiles && FindNextFileW(search, &found));
  FindClose(search);
}

// The files directly in `folder` and in its folders one level down, at most kMostFiles.
std::vector<std::wstring> FilesOf(const std::wstring& folder) {
  std::vector<std::wstring> files, folders;
  ListFolder(folder, files, &folders);
  for (const std::wstring& inner : folders) {
    if (files.size() >= kMostFiles) break;
    ListFolder(inner, files, nullptr);
  }
  return files;
}

// True when another handle has the file open: one that shares nothing is refused.
bool HeldOpen(const std::wstring& file) {
  const HANDLE handle =
      CreateFileW(LongPath(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// The process's program file, "" where it cannot be asked.
std::wstring ProgramOf(DWORD process) {
  const HANDLE running = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  if (running == nullptr) return L"";
  std::wstring program(MAX_PATH * 4, L'\0');
  DWORD size = static_cast<DWORD>(program.size());
  program.resize(QueryFullProcessImageNameW(running, 0, program.data(), &size) ? size : 0);
  CloseHandle(running);
  return program;
}

// The program's base name in lower case, without ".exe" ("dosbox"); else the name the Restart Manager gives.
std::string CommandOf(const RM_PROCESS_INFO& holder) {
  std::wstring name = ProgramOf(holder.Process.dwProcessId);
  if (name.empty()) return Utf8(holder.strAppName);
  name = name.substr(name.find_last_of(L"\\/") + 1);
  std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towlower(c); });
  if (name.size() > 4 && name.ends_with(L".exe")) name.resize(name.size() - 4);
  return Utf8(name);
}

// The Restart Manager's calls, looked up the first time a file is found held.
struct RestartManager {
  decltype(&RmStartSession) start = nullptr;
  decltype(&RmRegisterResources) register_resources = nullptr;
  decltype(&RmGetList) list = nullptr;
  decltype(&RmEndSession) end = nullptr;
};

const RestartManager& TheRestartManager() {
  static const RestartManager calls = [] {
    constexpr const wchar_t* kLibrary = L"rstrtmgr.dll";
    RestartManager found;
    found.start = SystemFunction<decltype(RmStartSession)>(kLibrary, "RmStartSession");
    found.register_resources = SystemFunction<decltype(RmRegisterResources)>(kLibrary, "RmRegisterResources");
    found.list = SystemFunction<decltype(RmGetList)>(kLibrary, "RmGetList");
    found.end = SystemFunction<decltype(RmEndSession)>(kLibrary, "RmEndSession");
    if (!found.start || !found.register_resources || !found.list || !found.end) return RestartManager{};
    return found;
  }();
  return calls;
}

// The processes that have one of `files` open, as the Restart Manager names them.
std::vector<RM_PROCESS_INFO> HoldersOf(const std::vector<std::wstring>& files) {
  const RestartManager& rm = TheRestartManager();
  if (rm.start == nullptr) return {};
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (rm.start(&session, 0, key) != ERROR_SUCCESS) return {};
  std::vector<LPCWSTR> names;
  names.reserve(files.size());
  for (const std::wstring& file : files) names.push_back(file.c_str());
  std::vector<RM_PROCESS_INFO> holders;
  DWORD result =
      rm.register_resources(session, static_cast<UINT>(names.size()), names.data(), 0, nullptr, 0, nullptr);
  UINT needed = 0;
  // The list can grow between two calls: a few tries, then what there is.
  for (int tries = 0; result == ERROR_SUCCESS && tries < 4; ++tries) {
    UINT count = static_cast<UINT>(holders.size());
    DWORD reasons = 0;
    result = rm.list(session, &needed, &count, holders.data(), &reasons);
    if (result == ERROR_SUCCESS) {
      holders.resize(count);
      break;
    }
    if (result == ERROR_MORE_DATA) {
      holders.resize(needed);
      result = ERROR_SUCCESS;
    }
  }
  rm.end(session);
  if (result != ERROR_SUCCESS) holders.clear();
  return holders;
}

// This process and those it was started from, as the system's list of processes gives them.
std::vector<DWORD> ThisLine() {
  std::vector<DWORD> line = {GetCurrentProcessId()};
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return line;
  std::vector<std::pair<DWORD, DWORD>> parents;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    parents.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
  }
  CloseHandle(snapshot);
  for (bool found = true; found && line.size() < kMostAncestors;) {
    const auto parent =
        std::find_if(parents.begin(), parents.end(), [&](const auto& p) { return p.first == line.back(); });
    found = parent != parents.end() && parent->second != 0 &&
            std::find(line.begin(), line.end(), parent->second) == line.end();
    if (found) line.push_back(parent->second);
  }
  return line;
}

// The holders that are other programs than this one and those it was started from, one entry each.
std::vector<ProcessUsing> OtherHolders(const std::vector<RM_PROCESS_INFO>& holders) {
  const std::vector<DWORD> line = ThisLine();
  const std::wstring own_program = ProgramOf(GetCurrentProcessId());
  std::vector<ProcessUsing> others;
  for (const RM_PROCESS_INFO& holder : holders) {
    const DWORD process = holder.Process.dwProcessId;
    if (std::find(line.begin(), line.end(), process) != line.end()) continue;
    const std::string command = CommandOf(holder);
    if (command == "tamberlyx" || (!own_program.empty() && ProgramOf(process) == own_program)) continue;
    others.push_back({static_cast<long>(process), command, true});
  }
  std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.process < b.process; });
  others.erase(
      std::unique(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.process == b.process; }),
      others.end());
  return others;
}

}  // namespace

ProcessName WindowsMachine::ThisProcess() {
  // The computer's name does not change while the program runs: looked up once.
  static const std::string machine = [] {
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(computer, &size) ? Utf8(std::wstring(computer, size)) : std::string();
  }();
  ProcessName name;
  name.machine = machine;
  name.process = static_cast<long>(GetCurrentProcessId());
  name.started = CreationOf(GetCurrentProcess());
  return name;
}

std::uint64_t WindowsMachine::RandomNumber() {
  // RtlGenRandom, ADVAPI32's, under the name the DLL gives it.
  static const auto generate = SystemFunction<decltype(SystemFunction036)>(L"advapi32.dll", "SystemFunction036");
  std::uint64_t number = 0;
  if (generate != nullptr && generate(&number, sizeof number)) return number;
  // Without the system's source the clock and the process number still keep two saves' names apart.
  LARGE_INTEGER now = {};
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart) * 1000003u + GetCurrentProcessId();
}

bool WindowsMachine::ProcessRuns(long process, long long started) {
  if (process <= 0) return false;
  const HANDLE running = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  // A process of another user cannot be opened, but runs.
  if (running == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  bool runs = !(GetExitCodeProcess(running, &code) && code != STILL_ACTIVE);
  // A number used again belongs to a process created at another time.
  if (runs && started != 0) {
    const long long created = CreationOf(running);
    runs = created == 0 || created == started;
  }
  CloseHandle(running);
  return runs;
}

std::vector<ProcessUsing> WindowsMachine::ProcessesUsing(const std::string& folder) {
  std::vector<std::wstring> held;
  for (const std::wstring& file : FilesOf(FullPath(folder))) {
    if (HeldOpen(file)) held.push_back(file);
  }
  if (held.empty()) return {};
  const std::vector<RM_PROCESS_INFO> holders = HoldersOf(held);
  // A file held by a program the Restart Manager cannot name is held all the same.
  if (holders.empty()) return {{0, "another program", true}};
  return OtherHolders(holders);
}

}  // namespace tamberlyx
