#pragma once

#include <glib.h>

#include <string>

namespace trackvault {

// The product's log keeps what a failed call said; users see only the result codes.
void Log(const std::string& text);
// Logs a library's own reason for `what` failing, when it gave one, and frees it.
void LogError(const std::string& what, GError*& error);

}  // namespace trackvault
