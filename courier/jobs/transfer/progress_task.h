#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One item of a transfer job. The caller owns the list; the worker only reads it.
struct ProgressTask {
  // The TrackVault track key, or 0 for a PC file.
  std::uint32_t item = 0;
  // A PC file path for an import; otherwise the track's title as the list shows it (a row
  // with an empty caption gives a single space).
  std::u16string text;
};

using ProgressTaskList = std::vector<ProgressTask>;
