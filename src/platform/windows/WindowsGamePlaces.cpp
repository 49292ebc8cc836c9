/*
 * Builds the list of places to search for an installed game, from the registry, the environment
 * and fixed folder names. Registry functions are looked up in ADVAPI32 on first use; if one is
 * missing, each registry read comes back empty and the places drawn from the environment and
 * defaults remain. Text is read as UTF-16, then turned into UTF-8 with backslashes before it
 * enters a place. No folder is checked for existence here.
 */
#include "platform/windows/WindowsGamePlaces.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "platform/windows/SystemLibrary.h"
#include "platform/windows/Utf16.h"
#include "storage/SavePaths.h"

namespace tamberlyx {

namespace {

// How many of GOG's records are read at most.
constexpr DWORD kMostRecords = 256;
// In characters: a registry key name has at most 255, plus the terminating null.
constexpr DWORD kLongestName = 256;

// The registry's calls, ADVAPI32's, looked up when the search first reads a record.
struct Registry {
  decltype(&RegOpenKeyExW) open = nullptr;
  decltype(&RegEnumKeyExW) enumerate = nullptr;
  decltype(&RegGetValueW) value = nullptr;
  decltype(&RegCloseKey) close = nullptr;
};

// The lookup runs once, and its result is kept for the life of the program.
const Registry& TheRegistry() {
  static const Registry calls = [] {
    constexpr const wchar_t* kLibrary = L"advapi32.dll";
    Registry found;
    found.open = SystemFunction<decltype(RegOpenKeyExW)>(kLibrary, "RegOpenKeyExW");
    found.enumerate = SystemFunction<decltype(RegEnumKeyExW)>(kLibrary, "RegEnumKeyExW");
    found.value = SystemFunction<decltype(RegGetValueW)>(kLibrary, "RegGetValueW");
    found.close = SystemFunction<decltype(RegCloseKey)>(kLibrary, "RegCloseKey");
    // All or nothing: with one call missing every pointer stays null, so callers need to test only
    // the one they use first.
    if (!found.open || !found.enumerate || !found.value || !found.close) return Registry{};
    return found;
  }();
  return calls;
}

std::string Utf8(const std::wstring& text) { return Utf8FromUtf16(std::u16string(text.begin(), text.end())); }

// A folder's name from the registry or the environment, with Windows' backslashes.
std::string FolderName(const std::wstring& text) {
  // Trailing backslashes go, but a drive root keeps its own: "D:/Games/" becomes "D:\Games", while
  // "C:\" has three characters and stays.
  std::string folder = Utf8(text);
  std::replace(folder.begin(), folder.end(), '/', '\\');
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}

// The text value `value` of the key `path` under `root`, or "".
std::wstring RegistryText(HKEY root, const wchar_t* path, const wchar_t* value) {
  const Registry& registry = TheRegistry();
  DWORD size = 0;
  // This first call has no buffer and only asks for the size, which is in bytes and counts the
  // terminating null.
  if (registry.value == nullptr ||
      registry.value(root, path, value, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0) {
    return L"";
  }
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (registry.value(root, path, value, RRF_RT_REG_SZ, nullptr, text.data(), &size) != ERROR_SUCCESS) return L"";
  // Drops the null that the size included: "C:\GOG" is 14 bytes, so 7 characters are read and 6
  // kept.
  text.resize(std::wcslen(text.c_str()));
  return text;
}

// An unset variable and an empty one both give "". The first call counts the terminating null, the
// second returns the length without it, so the resize cuts it off.
std::wstring Environment(const wchar_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return L"";
  std::wstring value(needed, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), needed));
  return value;
}

// The folders GOG's records of installed games name, in the order the registry lists them.
std::vector<std::string> GogRecords() {
  std::vector<std::string> folders;
  const Registry& registry = TheRegistry();
  HKEY games = nullptr;
  if (registry.open == nullptr || registry.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\GOG.com\\Games", 0,
                                                KEY_READ, &games) != ERROR_SUCCESS) {
    return folders;
  }
  for (DWORD index = 0; index < kMostRecords; ++index) {
    wchar_t name[kLongestName];
    // Set anew each round, because the call overwrites it with the length of the name it found.
    DWORD length = kLongestName;
    if (registry.enumerate(games, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // The name is relative to the open key `games`, which therefore must stay open until the loop
    // ends.
    const std::wstring path = RegistryText(games, name, L"path");
    if (!path.empty()) folders.push_back(FolderName(path));
  }
  registry.close(games);
  return folders;
}

// Steam's folders: as the user's and the machine's records name it, else where it installs itself.
std::vector<std::string> SteamFolders() {
  std::vector<std::wstring> named = {
      RegistryText(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath"),
      RegistryText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Valve\\Steam", L"InstallPath"),
  };
  // Added even when the registry named a folder; the comparison below drops it if it is the same
  // one.
  if (const std::wstring programs = Environment(L"ProgramFiles(x86)"); !programs.empty()) {
    named.push_back(programs + L"\\Steam");
  }
  std::vector<std::string> folders;
  for (const std::wstring& folder : named) {
    if (folder.empty()) continue;
    const std::string name = FolderName(folder);
    // Compared after FolderName, so spellings that differ only in case, slashes or a trailing
    // backslash count as one, and the first is kept.
    const bool known = std::any_of(folders.begin(), folders.end(),
                                   [&](const std::string& other) { return SameIgnoringCase(other, name); });
    if (!known) folders.push_back(name);
  }
  return folders;
}

}  // namespace

std::vector<SearchPlace> WindowsGamePlaces() {
  std::vector<SearchPlace> places;
  places.push_back({PlaceKind::kGameFolder, GogRecords(), "GOG's records in the registry"});
  std::wstring drive = Environment(L"SystemDrive");
  if (drive.empty()) drive = L"C:";
  const std::string gog_games = FolderName(drive + L"\\GOG Games");
  places.push_back({PlaceKind::kGameFolders, {gog_games}, gog_games});
  // Each Steam folder becomes a place of its own, labelled with its path.
  for (const std::string& steam : SteamFolders()) places.push_back({PlaceKind::kSteam, {steam}, steam});
  return places;
}

}  // namespace tamberlyx
