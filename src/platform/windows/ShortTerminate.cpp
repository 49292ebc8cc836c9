// What ends the program on an exception nothing caught: the message of the
// C++ runtime's own handler, with the exception's type as the compiler names
// it. The runtime's handler writes the type in C++'s words through its name
// demangler, 45 KB of the program for a message that a working program never
// shows; defined here, in the program itself, the link takes this one instead.
//
// It is linked into tamberlyx.exe alone, as an object of its own: the
// runtime's library would otherwise provide its handler before any archive of
// ours was looked at again.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include <cxxabi.h>

// The name is the runtime's: its default terminate handler calls this function.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl58-cpp)
namespace __gnu_cxx {

// The runtime's headers declare it (without [[noreturn]]).
void __verbose_terminate_handler() {  // NOLINT(bugprone-reserved-identifier,readability-identifier-naming)
  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    std::fputs("terminate called after throwing an instance of '", stderr);
    std::fputs(type->name(), stderr);
    std::fputs("'\n", stderr);
    try {
      throw;
    } catch (const std::exception& exception) {
      std::fputs("  what():  ", stderr);
      std::fputs(exception.what(), stderr);
      std::fputs("\n", stderr);
    } catch (...) {
    }
  } else {
    std::fputs("terminate called without an active exception\n", stderr);
  }
  std::abort();
}

}  // namespace __gnu_cxx
