#pragma once

#include <string>

namespace platform {

// The folders the user chose last, one for each kind of choice ("music", "backup", ...), kept
// in a small file of the user's data folder so that the next chooser of that kind, in this run
// or the next, starts there. Safe from any thread.

// The file's name in the user's data folder.
inline constexpr char kRememberedFoldersFile[] = "folders.ini";

// The file that keeps them; until one is set, nothing is kept.
void SetRememberedFoldersFile(const std::string& path);
// The folder last chosen for `kind`, with a trailing "/", or empty when there is none or it no
// longer exists.
std::string RememberedFolder(const std::string& kind);
// Keeps `folder` for `kind`; false (and a line in the product's log) when the file could not
// be written.
bool RememberFolder(const std::string& kind, const std::string& folder);

}  // namespace platform
