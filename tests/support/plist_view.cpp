/*
 * Parses XML text into a libplist tree and serialises that tree again, which drops differences in
 * layout.
 */
#include "tests/support/plist_view.h"

#include <plist/plist.h>

#include <cstdint>

namespace testsupport {

std::string PlistView(const std::string& text) {
  plist_t root = nullptr;
  plist_from_xml(text.data(), static_cast<std::uint32_t>(text.size()), &root);
  if (!root) return {};
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  std::string view = xml ? std::string(xml, length) : std::string();
  // `view` holds its own copy by now.
  plist_to_xml_free(xml);
  plist_free(root);
  return view;
}

}  // namespace testsupport
