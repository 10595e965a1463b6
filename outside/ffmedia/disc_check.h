#pragma once

#include <string>

namespace ffmedia {

// Whether libdvdread may open the disc at `path` in this process: its IFO files are first parsed
// by the bundle's structure checker in a child process, since a damaged IFO can make the library
// crash. A disc that passed is remembered until one of its IFO or BUP files changes. On a refusal,
// `log` gains a line naming the file and the reason.
bool DiscPassesCheck(const std::string& path, std::string* log);

// The child's check alone, never remembered (the benchmark's measure of its cost).
bool CheckDiscInChild(const std::string& path, std::string* log);

}  // namespace ffmedia
