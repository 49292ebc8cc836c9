// How the C++ runtime's errors end the program, in the program's own words
// for the runtime's. The runtime's helpers that throw its standard
// exceptions with a message (std::length_error, std::out_of_range, ...,
// which a working program never meets) bring its old string class and its
// exception classes along, and its terminate handler its name demangler:
// together 110 KB of a 470 KB program. Defined here, in the program itself,
// these are the ones the link takes: each throws an exception of this file
// that names the standard one it stands for and carries the runtime's
// message, and the terminate handler writes the runtime's message for it.
// The one error the program catches, a thread the system refuses (the
// search then takes its steps itself), it catches as a std::exception.
//
// Linked into tamberlyx.exe alone, as an object of its own: the runtime's
// library would otherwise give its own before any archive of ours was read
// again. A call left out here brings the runtime's file of them back, and
// the link fails on the calls defined twice.

#include <bits/functexcept.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

#include <cxxabi.h>

// The names in std and __gnu_cxx are the runtime's: its headers declare them, its code calls them.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl58-cpp)
namespace __gnu_cxx {

// The runtime's own formatting of its messages (%s, %zu and %%), which its
// file of these calls uses too.
int __snprintf_lite(char* buffer, std::size_t size, const char* format, va_list arguments);

}  // namespace __gnu_cxx

namespace tamberlyx {

namespace {

// An error of the runtime: the standard exception it stands for, and the message.
class RuntimeError : public std::exception {
 public:
  RuntimeError(const char* standard, const char* format, va_list arguments) : standard_(standard) {
    __gnu_cxx::__snprintf_lite(message_, sizeof message_, format, arguments);
  }
  const char* what() const noexcept override { return message_; }
  const char* Standard() const { return standard_; }

 private:
  const char* standard_;
  char message_[256] = {};
};

// Throws the error `standard` with the message `format` (its %s and %zu filled in from what follows).
[[noreturn]] void Throw(const char* standard, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const RuntimeError error(standard, format, arguments);
  va_end(arguments);
  throw error;
}

void Say(const char* text) { std::fputs(text, stderr); }

}  // namespace

}  // namespace tamberlyx

namespace std {

void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_logic_error(const char* message) { tamberlyx::Throw("std::logic_error", "%s", message); }
void __throw_domain_error(const char* message) { tamberlyx::Throw("std::domain_error", "%s", message); }
void __throw_invalid_argument(const char* message) { tamberlyx::Throw("std::invalid_argument", "%s", message); }
void __throw_length_error(const char* message) { tamberlyx::Throw("std::length_error", "%s", message); }
void __throw_out_of_range(const char* message) { tamberlyx::Throw("std::out_of_range", "%s", message); }
void __throw_out_of_range_fmt(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const tamberlyx::RuntimeError error("std::out_of_range", format, arguments);
  va_end(arguments);
  throw error;
}
void __throw_runtime_error(const char* message) { tamberlyx::Throw("std::runtime_error", "%s", message); }
void __throw_range_error(const char* message) { tamberlyx::Throw("std::range_error", "%s", message); }
void __throw_overflow_error(const char* message) { tamberlyx::Throw("std::overflow_error", "%s", message); }
void __throw_underflow_error(const char* message) { tamberlyx::Throw("std::underflow_error", "%s", message); }
void __throw_system_error(int error) { tamberlyx::Throw("std::system_error", "%s", std::strerror(error)); }

}  // namespace std

namespace __gnu_cxx {

// What ends the program on an exception nothing caught: the runtime's message.
void __verbose_terminate_handler() {  // NOLINT(readability-identifier-naming)
  using tamberlyx::Say;
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) {
    Say("terminate called without an active exception\n");
    std::abort();
  }
  Say("terminate called after throwing an instance of '");
  try {
    throw;
  } catch (const tamberlyx::RuntimeError& error) {
    Say(error.Standard());
    Say("'\n  what():  ");
    Say(error.what());
  } catch (const std::exception& exception) {
    Say(type->name());
    Say("'\n  what():  ");
    Say(exception.what());
  } catch (...) {
    Say(type->name());
    Say("'");
  }
  Say("\n");
  std::abort();
}

}  // namespace __gnu_cxx
// NOLINTEND(bugprone-reserved-identifier,cert-dcl58-cpp)
