#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Writes a new file beside `path` through `write` (given the new file's descriptor, true when
// all was written) and swaps it in, so that readers see either the old file or the whole new
// one. A failed write leaves the old file and no stray copy. The folder must exist; an
// existing file keeps its permissions, a new one gets 0644; a path that is not a regular
// file is refused.
bool ReplaceFileWith(const std::string& path, const std::function<bool(int fd)>& write);

// ReplaceFileWith for a text or buffer already in memory.
bool ReplaceFileContent(const std::string& path, std::string_view content);

}  // namespace platform
