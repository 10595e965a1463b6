#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes `content` to a new file beside `path` and swaps it in, so that readers see either
// the old file or the whole new one. A failed write leaves the old file and no stray copy.
// The folder must exist; an existing file keeps its permissions, a new one gets 0644.
bool ReplaceFileContent(const std::string& path, std::string_view content);

}  // namespace platform
