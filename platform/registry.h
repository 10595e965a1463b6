#pragma once

#include <optional>
#include <string>

namespace platform {

// The stand-in for the system registry: an INI file, "registry.ini" in the program folder.
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Some Vendor\Some Product]
//   InstallDir=./MobileDevice/
//
// Section names are key paths, compared without regard to case like registry keys; value
// names too. A value that starts with "./" is taken relative to the folder of the file,
// so the bundle stays relocatable. Read-only.
std::optional<std::string> RegistryReadString(const std::string& keyPath, const std::string& valueName);
// Tests may name another file; an empty path goes back to the program folder's one.
void SetRegistryFile(const std::string& path);

}  // namespace platform
