#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes a file's bytes in place of what it held, making no folders.
void WriteFile(const std::string& path, const std::string& bytes);
// True when something (a link too) has that name.
bool Exists(const std::string& path);
// Writes a mount table in the kernel's format (as /proc/self/mounts) listing `points`, each
// mounted from a made-up device with file system `type`; spaces are written as \040.
void WriteMountTable(const std::string& path, const std::vector<std::string>& points,
                     const std::string& type = "udf");
// Calls `found` with the path of every file under `folder` (links are not followed).
void WalkFiles(const std::string& folder, const std::function<void(const std::string&)>& found);
// The names in a folder without "." and "..", sorted.
std::vector<std::string> Listing(const std::string& folder);

}  // namespace testsupport
