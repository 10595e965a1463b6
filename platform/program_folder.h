#pragma once

#include <string>

namespace platform {

// Full path of the program file that started the process (not of a library).
std::string ProgramPath();
// The program's folder with a trailing "/". Tests may point it elsewhere.
std::string ProgramFolder();
void OverrideProgramFolder(const std::string& folder);

}  // namespace platform
