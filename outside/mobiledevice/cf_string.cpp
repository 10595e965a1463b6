#include "outside/mobiledevice/cf_string.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "outside/mobiledevice/contained_call.h"

namespace {

struct StandInString {
  std::string text;
  std::uint32_t encoding;
};

std::mutex stringsMutex;  // guards strings and live
std::map<std::pair<std::string, std::uint32_t>, std::unique_ptr<StandInString>>& Strings() {
  // Never destroyed, as strings handed out are never released.
  static auto* strings = new std::map<std::pair<std::string, std::uint32_t>, std::unique_ptr<StandInString>>;
  return *strings;
}
std::set<const void*>& Live() {
  static auto* live = new std::set<const void*>;
  return *live;
}

bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c > 127) return false;
  return true;
}

}  // namespace

extern "C" CFStringRef CFStringCreateWithCString(const void*, const char* text, std::uint32_t encoding) {
  return mobiledevice::Contained("CFStringCreateWithCString", CFStringRef{}, [&]() -> CFStringRef {
    if (!text) return nullptr;
    std::string value(text);
    if (encoding == kCFStringEncodingASCII) {
      if (!IsAscii(value)) return nullptr;
    } else if (encoding != kCFStringEncodingUTF8) {
      return nullptr;
    }
    std::lock_guard lock(stringsMutex);
    auto& slot = Strings()[{value, encoding}];
    if (!slot) {
      // Known as live before the table holds it: a failed step leaves an empty slot, which the
      // next call fills, never a string that the reader refuses.
      auto made = std::make_unique<StandInString>(StandInString{value, encoding});
      Live().insert(made.get());
      slot = std::move(made);
    }
    return slot.get();
  });
}

extern "C" const char* CFStringGetCStringPtr(CFStringRef string, std::uint32_t) {
  return mobiledevice::Contained("CFStringGetCStringPtr", static_cast<const char*>(nullptr),
                                 [&]() -> const char* {
                                   std::lock_guard lock(stringsMutex);
                                   if (!string || !Live().count(string)) return nullptr;
                                   return static_cast<const StandInString*>(string)->text.c_str();
                                 });
}
