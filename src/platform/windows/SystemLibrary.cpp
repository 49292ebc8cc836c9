#include "platform/windows/SystemLibrary.h"

#include <windows.h>

namespace tamberlyx {

void (*SystemFunctionAddress(const wchar_t* library, const char* name))() {
  // From System32 alone: a DLL of that name beside the program or in the
  // current folder is never the one loaded.
  const HMODULE loaded = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (loaded == nullptr) return nullptr;
  return reinterpret_cast<void (*)()>(GetProcAddress(loaded, name));
}

}  // namespace tamberlyx
