#pragma once

#include <cstdint>
#include <string>

// 0 when the file cannot be opened for reading.
std::uint64_t FileSizeOf(const std::u16string& path);
