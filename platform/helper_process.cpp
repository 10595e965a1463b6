#include "platform/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/program_folder.h"

extern char** environ;

namespace platform {

namespace {

// A helper reports in a few lines; more than this is not read.
constexpr std::size_t kMaxOutputBytes = 64 * 1024;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

int ReapBlocking(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

std::string HelperResult::Describe() const {
  switch (outcome) {
    case Outcome::kExited:
      return "exit status " + std::to_string(code);
    case Outcome::kCrashed:
      return "signal " + std::to_string(code) + " (" + strsignal(code) + ")";
    case Outcome::kTimedOut:
      return "no answer within " + std::to_string(code) + " ms";
    case Outcome::kNotStarted:
      return std::string("not started: ") + std::strerror(code);
  }
  return {};
}

std::string HelperResult::LastLine(const std::string& prefix) const {
  std::string found;
  for (std::size_t at = 0; at < output.size();) {
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    if (output.compare(at, prefix.size(), prefix) == 0 && end - at >= prefix.size())
      found = output.substr(at + prefix.size(), end - at - prefix.size());
    at = end + 1;
  }
  return found;
}

std::string HelperResult::CheckerReason(const std::string& shown, const std::string& kindOfCheck) const {
  const std::string refused = LastLine("refused ");
  if (outcome == Outcome::kExited && !refused.empty()) return refused;
  const std::string file = LastLine("check ");
  return (file.empty() ? shown : file) + ": the " + kindOfCheck + " check ended with " + Describe();
}

HelperResult RunHelper(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds deadline) {
  HelperResult result;
  // Close-on-exec, so that no other child started meanwhile holds the pipe open.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    result.code = errno;
    return result;
  }
  Fd readEnd{ends[0]}, writeEnd{ends[1]};

  SpawnActions actions;
  posix_spawn_file_actions_addopen(&actions.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions.actions, writeEnd.fd, 1);
  posix_spawn_file_actions_addopen(&actions.actions, 2, "/dev/null", O_WRONLY, 0);
  // The child starts with default signal handling and an empty mask, whatever this thread uses.
  SpawnAttributes attributes;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes.attributes, &none);
  posix_spawnattr_setsigdefault(&attributes.attributes, &all);
  posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int failed =
      posix_spawn(&pid, program.c_str(), &actions.actions, &attributes.attributes, argv.data(), environ);
  if (failed != 0) {
    result.code = failed;
    return result;
  }
  close(writeEnd.fd);
  writeEnd.fd = -1;

  // Read until the child closes its output (it has ended) or the deadline passes.
  const auto end = std::chrono::steady_clock::now() + deadline;
  bool timedOut = false;
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd wait{readEnd.fd, POLLIN, 0};
    int ready = poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      timedOut = true;
      break;
    }
    if (ready == 0) continue;  // the loop's clock check decides
    ssize_t got = read(readEnd.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::size_t room = kMaxOutputBytes - std::min(kMaxOutputBytes, result.output.size());
    result.output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
  }
  if (timedOut) {
    kill(pid, SIGKILL);
    ReapBlocking(pid);
    result.outcome = HelperResult::Outcome::kTimedOut;
    result.code = static_cast<int>(deadline.count());
    return result;
  }
  // The output is closed: the child has ended or is ending. A child that closed its output
  // and kept running is still held to the deadline, waited on through its process descriptor.
  int status = 0;
  Fd process{static_cast<int>(syscall(SYS_pidfd_open, pid, 0))};
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      // Reaped elsewhere (SIGCHLD ignored): how it ended is unknown, which is no success.
      result.outcome = HelperResult::Outcome::kExited;
      result.code = -1;
      return result;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      ReapBlocking(pid);
      result.outcome = HelperResult::Outcome::kTimedOut;
      result.code = static_cast<int>(deadline.count());
      return result;
    }
    if (process.fd < 0) {
      // No process descriptors (an old kernel): the child has closed its output, so it ends now.
      status = ReapBlocking(pid);
      break;
    }
    pollfd exited{process.fd, POLLIN, 0};
    poll(&exited, 1, static_cast<int>(left.count()));
  }
  if (WIFSIGNALED(status)) {
    result.outcome = HelperResult::Outcome::kCrashed;
    result.code = WTERMSIG(status);
  } else {
    result.outcome = HelperResult::Outcome::kExited;
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

HelperResult RunBundledHelper(const std::string& name, const std::vector<std::string>& arguments,
                              std::chrono::milliseconds deadline) {
  return RunHelper(ProgramFolder() + name, arguments, deadline);
}

}  // namespace platform
