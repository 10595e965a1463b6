#pragma once

#include <string>

namespace testsupport {

// libplist's reading of a property list, printed back by libplist: equal texts are equal lists.
// Empty when libplist does not take the text.
std::string PlistView(const std::string& text);

}  // namespace testsupport
