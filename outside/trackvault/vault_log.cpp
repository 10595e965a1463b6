/*
 * Sends the library's messages to the product log under one prefix.
 */
#include "outside/trackvault/vault_log.h"

#include "platform/product_log.h"

namespace trackvault {

void Log(const std::string& text) { platform::ProductLog("TrackVault: " + text); }

void LogError(const std::string& what, GError*& error) {
  if (error != nullptr) {
    Log(what + ": " + (error->message != nullptr ? error->message : "no reason given"));
    g_error_free(error);
  }
  // GLib expects a null error at the next call, so the caller can reuse the variable.
  error = nullptr;
}

}  // namespace trackvault
