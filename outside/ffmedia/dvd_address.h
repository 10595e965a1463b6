#pragma once

#include <optional>
#include <string>

namespace ffmedia {

// "dvd:" + VIDEO_TS path + "/" + title number, optionally + ":" + chapter number.
struct DvdAddress {
  std::string folder;
  int title = 0;
  int chapter = 0;  // 0: the whole title
};

bool IsDvdAddress(const std::string& text);
// Nothing for a text that is not a well-formed "dvd:" address.
std::optional<DvdAddress> ParseDvdAddress(const std::string& text);

}  // namespace ffmedia
