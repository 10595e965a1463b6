#pragma once

#include <string>

namespace trackvault {

// Whether libgpod may parse the photo database of the iPod at `root` in this process: the
// bundle's structure checker parses it first in a child process, since a damaged photo
// database can make the library fail an assertion, abort or read far past the file. False with
// `reason` naming the file when the child refused it, crashed or did not answer in time.
bool PhotoDatabasePassesCheck(const std::string& root, std::string* reason);

}  // namespace trackvault
