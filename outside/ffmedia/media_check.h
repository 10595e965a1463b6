#pragma once

#include <string>

namespace ffmedia {

// Whether FFmpeg may probe the user's file at `path` in this process: the bundle's media checker
// reads it first in a child process with a memory limit, since a file of a few bytes can make
// FFmpeg allocate gigabytes (a WAV header claiming thousands of channels). A file that passed is
// remembered until it changes. On a refusal, `log` gains a line naming the reason.
bool MediaPassesCheck(const std::string& path, std::string* log);

}  // namespace ffmedia
