// Meets the C++ runtime's errors as tamberlyx.exe is linked to end on them
// (src/platform/windows/RuntimeErrors.cpp), one case a run, for
// tests/e2e/wine_runtime_errors.py:
//   runtime_errors_check substr | reserve | thread
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::string asked = argc > 1 ? argv[1] : "";
  if (asked == "substr") return static_cast<int>(std::string("abc").substr(100).size());
  if (asked == "reserve") {
    std::vector<int> numbers;
    numbers.reserve(numbers.max_size() + 1);
    return 0;
  }
  if (asked == "thread") {
    // What a thread the system refuses throws, caught as the search catches it.
    try {
      std::__throw_system_error(EAGAIN);
    } catch (const std::exception& refused) {
      std::printf("caught: %s\n", refused.what());
      return 0;
    }
  }
  std::fprintf(stderr, "runtime_errors_check: no case %s\n", asked.c_str());
  return 2;
}
