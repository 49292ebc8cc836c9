#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/FolderChoosers.h"

extern char** environ;

namespace tamberlyx {

namespace {

// What a chooser program printed and how it ended; nullopt when it could not be started.
struct ProgramRun {
  bool started = false;
  int status = -1;  // its exit status; -1 when a signal ended it
  std::string output;
};

// Runs `arguments` (the program found on PATH) with nothing on its input
// and its messages dropped, and reads what it prints.
ProgramRun RunProgram(const std::vector<std::string>& arguments) {
  ProgramRun run;
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (spawned == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t count = read(pipe_ends[0], buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      if (run.output.size() < 65536) run.output.append(buffer, static_cast<std::size_t>(count));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.started = true;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(pipe_ends[0]);
  return run;
}

// How the run of a chooser that prints the folder chosen on one line, and
// ends with 1 on Cancel, ended.
FolderAnswer AnswerOf(const ProgramRun& run) {
  if (!run.started) return {};
  if (run.status == 1) return {FolderOutcome::kCancelled, ""};
  if (run.status != 0) return {};
  std::string folder = run.output;
  if (!folder.empty() && folder.back() == '\n') folder.pop_back();
  if (folder.empty() || folder[0] != '/' || folder.find('\n') != std::string::npos) return {};
  return {FolderOutcome::kChosen, folder};
}

bool ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= folders.size();) {
    std::size_t end = folders.find(':', at);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end == at ? "." : folders.substr(at, end - at);
    if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

FolderAnswer ChooseFolderThroughProgram(const std::string& title, const std::string& start_folder) {
  if (ProgramOnPath("zenity")) {
    std::vector<std::string> zenity = {"zenity", "--file-selection", "--directory", "--title=" + title};
    if (!start_folder.empty()) zenity.push_back("--filename=" + start_folder + "/");
    FolderAnswer answer = AnswerOf(RunProgram(zenity));
    if (answer.outcome != FolderOutcome::kNotAsked) return answer;
  }
  if (ProgramOnPath("kdialog")) {
    std::vector<std::string> kdialog = {"kdialog", "--title", title, "--getexistingdirectory",
                                        start_folder.empty() ? std::string(".") : start_folder};
    return AnswerOf(RunProgram(kdialog));
  }
  return {};
}

}  // namespace tamberlyx
