/*
 * Starts programs with posix_spawnp and waits for them. RunCommand turns a Command into argument,
 * environment and file-action lists, then collects the exit code and error log; Run is a short
 * form that keeps just success or failure.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/support/files.h"

extern char** environ;

namespace testsupport {

namespace {

// The pointers borrow the strings' storage, so `texts` must stay alive and unchanged while they
// are used. The closing null marks the end of the list.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries) {
  // Keeping the '=' in the name stops "PATH=" from matching a longer name such as "PATHS=".
  auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& other : entries) replaced = replaced || name(other) == name(entry);
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), entries.begin(), entries.end());
  return environment;
}

Finished RunCommand(const Command& command) {
  Finished finished;
  if (command.arguments.empty()) return finished;
  std::vector<char*> argv = Pointers(command.arguments);
  std::vector<char*> envp = Pointers(command.environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!command.input.empty())
    posix_spawn_file_actions_addopen(&actions, 0, command.input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, command.output.empty() ? "/dev/null" : command.output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2,
                                   command.errorLog.empty() ? "/dev/null" : command.errorLog.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order added, so relative input, output and log paths are opened from
  // this process's folder before the child changes to its own.
  if (!command.workFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.workFolder.c_str());
  pid_t pid = 0;
  // An empty list must select `environ`, because `envp` would then hold just the null and give the
  // child no variables.
  const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                                  command.environment.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (result == 0) {
    finished.started = true;
    int status = 0;
    // A child ended by a signal fails WIFEXITED, so exitCode stays -1 although `started` is true.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) finished.exitCode = WEXITSTATUS(status);
  }
  if (!command.errorLog.empty()) finished.errors = ReadFile(command.errorLog);
  return finished;
}

bool Run(const std::vector<std::string>& arguments) {
  Command command;
  command.arguments = arguments;
  return RunCommand(command).exitCode == 0;
}

}  // namespace testsupport
