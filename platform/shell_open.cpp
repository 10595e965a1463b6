#include "platform/shell_open.h"

#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <thread>

extern char** environ;

namespace platform {

namespace {
std::mutex openerMutex;  // guards customOpener
ShellOpener customOpener;

// The opener may run the browser in the foreground (xdg-open without a desktop does): it is
// started in a session of its own and never waited for by the caller. A thread of its own
// reaps it, so no zombie is left.
bool SpawnDetached(const std::vector<std::string>& argv, std::function<void(int)> failed) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return false;
  std::thread([pid, failed = std::move(failed)] {
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (!failed || reaped != pid) return;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0) failed(code);
  }).detach();
  return true;
}

bool HasControlCharacters(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}
}  // namespace

bool IsOpenableTarget(const std::string& target) {
  if (target.empty() || HasControlCharacters(target)) return false;
  if (strncasecmp(target.c_str(), "http://", 7) == 0) return target.size() > 7;
  if (strncasecmp(target.c_str(), "https://", 8) == 0) return target.size() > 8;
  if (target[0] != '/') return false;
  struct stat info {};
  return stat(target.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
}

bool ShellOpen(const std::string& target) { return ShellOpen(target, nullptr); }

bool ShellOpen(const std::string& target, std::function<void(int status)> failed) {
  if (!IsOpenableTarget(target)) return false;
  std::vector<std::string> argv = {"xdg-open", target};
  ShellOpener opener;
  {
    std::lock_guard lock(openerMutex);
    opener = customOpener;
  }
  return opener ? opener(argv) : SpawnDetached(argv, std::move(failed));
}

void SetShellOpener(ShellOpener opener) {
  std::lock_guard lock(openerMutex);
  customOpener = std::move(opener);
}

}  // namespace platform
