#pragma once

#include <optional>
#include <string>

// The disc addresses that "FfPreview" and "FfConverter" take besides file paths (the form of
// kDvdAddressPrefix in plug/ff_media_records.h), built and read in this one place.
struct DvdAddress {
  std::string folder;  // the VIDEO_TS folder, forward slashes
  int title = 0;
  int chapter = 0;  // 0: the whole title
};

// "dvd:" + folder + "/" + title [+ ":" + chapter when chapter > 0].
std::string MakeDvdAddress(const std::string& folder, int title, int chapter = 0);
bool IsDvdAddress(const std::string& text);
// Nothing for a text that is not a well-formed address.
std::optional<DvdAddress> ParseDvdAddress(const std::string& text);
