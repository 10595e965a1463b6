/*
 * Builds and reads the text form of a disc title or chapter. Parsing takes the prefix off and then
 * cuts at the last slash, so the folder may itself contain slashes and colons; a part that does
 * not fit makes the whole address invalid.
 */
#include "plug/dvd_address.h"

#include <charconv>
#include <string_view>

#include "plug/ff_media_records.h"

namespace {

constexpr std::string_view kPrefix = kDvdAddressPrefix;

std::optional<int> PositiveNumber(std::string_view text) {
  int value = 0;
  // Four characters keep the value at 9999 or less. The checks below refuse "12a" for its unread
  // rest, and "0" and "-5" for being under 1.
  if (text.empty() || text.size() > 4) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

}  // namespace

std::string MakeDvdAddress(const std::string& folder, int title, int chapter) {
  // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on the chain of operator+.
  std::string address(kPrefix);
  address.append(folder).append("/").append(std::to_string(title));
  if (chapter > 0) address.append(":").append(std::to_string(chapter));
  return address;
}

bool IsDvdAddress(const std::string& text) { return text.compare(0, kPrefix.size(), kPrefix) == 0; }

std::optional<DvdAddress> ParseDvdAddress(const std::string& text) {
  if (!IsDvdAddress(text)) return std::nullopt;
  std::string_view rest(text);
  rest.remove_prefix(kPrefix.size());
  // "dvd:/media/disc/VIDEO_TS/3:12" gives folder "/media/disc/VIDEO_TS", title 3 and chapter 12.
  std::size_t slash = rest.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  DvdAddress address;
  address.folder = std::string(rest.substr(0, slash));
  std::string_view numbers = rest.substr(slash + 1);
  std::size_t colon = numbers.find(':');
  // Without a colon the count is npos, and substr then takes everything that is left.
  auto title = PositiveNumber(numbers.substr(0, colon));
  if (!title) return std::nullopt;
  address.title = *title;
  if (colon != std::string_view::npos) {
    auto chapter = PositiveNumber(numbers.substr(colon + 1));
    if (!chapter) return std::nullopt;
    address.chapter = *chapter;
  }
  return address;
}
