#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Opens an address or a local file or folder with the desktop's opener. Only http and https
// addresses and existing local paths are accepted; the target is passed as one argument to
// the opener, never through a shell. Returns false for anything else.
bool ShellOpen(const std::string& target);
// The same; `failed` runs, on a thread of its own, when the opener ends with a failure (its
// exit status: non-zero, or -1 when it was killed). It does not run when ShellOpen returns false.
bool ShellOpen(const std::string& target, std::function<void(int status)> failed);
// Whether ShellOpen would accept the target.
bool IsOpenableTarget(const std::string& target);

// Tests replace the program started: it receives the argument list.
using ShellOpener = std::function<bool(const std::vector<std::string>& argv)>;
void SetShellOpener(ShellOpener opener);

}  // namespace platform
