// Runs a program with environment variables of the caller's choosing:
//   run_with_environment NAME=VALUE... -- PROGRAM [ARGUMENT...]
// Wine gives the first Windows process of a session the user's folders
// (LOCALAPPDATA ...) from its registry, over what the Unix environment says;
// a process this one starts gets the environment set here, as on Windows.
// The exit status is the program's; Ctrl+C and Ctrl+Break are the program's
// to answer.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The program's part of this process's command line: what follows the first
// " -- ", as the system wrote it, so that its quoting stays as it was.
const wchar_t* ProgramCommandLine() {
  const wchar_t* separator = std::wcsstr(GetCommandLineW(), L" -- ");
  return separator != nullptr ? separator + 4 : nullptr;
}

BOOL WINAPI LeaveToTheProgram(DWORD) { return TRUE; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int argument = 1;
  for (; argument < argc && std::wcscmp(argv[argument], L"--") != 0; ++argument) {
    const std::wstring setting = argv[argument];
    const std::size_t equals = setting.find(L'=');
    if (equals == std::wstring::npos || equals == 0) break;
    SetEnvironmentVariableW(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1);
  }
  const wchar_t* program = ProgramCommandLine();
  if (argument + 1 >= argc || std::wcscmp(argv[argument], L"--") != 0 || program == nullptr) {
    std::fputs("usage: run_with_environment NAME=VALUE... -- PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  SetConsoleCtrlHandler(LeaveToTheProgram, TRUE);
  std::wstring command = program;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    std::fprintf(stderr, "run_with_environment: cannot start the program (error %lu)\n", GetLastError());
    return 127;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(started.hProcess, &status);
  return static_cast<int>(status);
}
