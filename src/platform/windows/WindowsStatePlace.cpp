/*
 * Builds the state folder's path from LOCALAPPDATA in UTF-8 with forward slashes, or gives "" when
 * the variable is unset or empty.
 */
#include "platform/windows/WindowsStatePlace.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/Utf16.h"

namespace tamberlyx {

std::string WindowsStatePlace::Folder() {
  const DWORD needed = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (needed == 0) return "";
  std::wstring folder(needed, L'\0');
  // The first call's count includes the terminating null, the second's does not.
  folder.resize(GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), needed));
  if (folder.empty()) return "";
  std::string state = Utf8FromUtf16(std::u16string(folder.begin(), folder.end()));
  std::replace(state.begin(), state.end(), '\\', '/');
  return state + "/Tamberlyx";
}

}  // namespace tamberlyx
