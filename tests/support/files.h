#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes a file's bytes in place of what it held, making no folders.
void WriteFile(const std::string& path, const std::string& bytes);
// True when something (a link too) has that name.
bool Exists(const std::string& path);
// The names in a folder without "." and "..", sorted.
std::vector<std::string> Listing(const std::string& folder);

}  // namespace testsupport
