#pragma once

#include <string>

#include "platform/program_folder.h"

namespace testsupport {

// Points the program folder (where the bundle's helpers are found) elsewhere for one test.
struct ProgramFolderScope {
  explicit ProgramFolderScope(const std::string& folder) { platform::OverrideProgramFolder(folder); }
  ~ProgramFolderScope() { platform::OverrideProgramFolder(""); }
  ProgramFolderScope(const ProgramFolderScope&) = delete;
  ProgramFolderScope& operator=(const ProgramFolderScope&) = delete;
};

}  // namespace testsupport
