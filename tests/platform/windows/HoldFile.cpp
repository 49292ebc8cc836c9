// Holds a file open as a game holds its save, sharing it with no other
// handle, or with `shared` letting others read and write it as DOSBox's
// C library does, until its input ends:
//   hold_file PATH [shared]
// It writes "held" once the file is open (exit status 1: it could not be).
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 3) return 2;
  const DWORD sharing = argc == 3 && std::wcscmp(argv[2], L"shared") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD count = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &count, nullptr);
  char read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &read, 1, &count, nullptr) && count > 0) {
  }
  CloseHandle(file);
  return 0;
}
