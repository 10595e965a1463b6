#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A small text log for what a user-facing message leaves out (a library's own error text).
// Each line is "YYYY-MM-DD HH:MM:SS text". A file that has reached the rotation size is moved
// to "<file>.1" (replacing the older one) before the next line, so a log never holds more
// than about twice that size.
inline constexpr std::uint64_t kLogRotateBytes = 256 * 1024;

// Appends one line to `file`; false when it could not be written. Safe from any thread.
bool AppendLogLine(const std::string& file, const std::string& text,
                   std::uint64_t rotateBytes = kLogRotateBytes);

// The product's log: "<folder>product.log", the folder being the product's data folder. Lines
// logged before a folder is set are kept (the last few) and written once it is.
void SetProductLogFolder(const std::string& folder);
std::string ProductLogFile();  // empty while no folder is set
void ProductLog(const std::string& text);

}  // namespace platform
