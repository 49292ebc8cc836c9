#pragma once

#include <string>
#include <vector>

namespace tamberlyx {

// Windows' side of starting and ending: the command line in UTF-8 (a folder
// dropped on the program in Explorer arrives as its one argument), messages
// and data in UTF-8 (byte for byte to a pipe or a file), and a console of the
// program's own that stays open until the user has read what was printed.
class WindowsStart {
 public:
  // Replaces `argc` and `argv` with the command line in UTF-8.
  WindowsStart(int& argc, char**& argv);

  // When the console is the program's own (started from Explorer), says so
  // and waits for a key, so that what the program ended with stays readable;
  // then gives the console its output code page back.
  ~WindowsStart();

  WindowsStart(const WindowsStart&) = delete;
  WindowsStart& operator=(const WindowsStart&) = delete;

 private:
  std::vector<std::string> arguments_;
  std::vector<char*> pointers_;
  unsigned int output_code_page_ = 0;
  unsigned long console_processes_ = 0;
};

// Whether a console program should wait for a key before it ends, given the
// processes on its console when it started and the stop that ended it (the C
// signal number, or 0): when it was alone there (Explorer made the console for
// it, and the window closes with it), unless the window is being closed.
bool WaitsBeforeClosing(unsigned long console_processes, int stop_signal);

}  // namespace tamberlyx
