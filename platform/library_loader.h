#pragma once

#include <string>

namespace platform {

// The platform's suffix of a loadable library, ".so".
extern const char* const kLibrarySuffix;

// Loads a library by its full path. A relative path or a bare name is refused: nothing is
// ever looked up in the process-wide search path. Returns null on failure; the reason is
// kept for LastLoadError().
void* LoadLibrary(const std::string& fullPath);
// Loads `name` from `folder`: our stand-in for a DLL directory, which affects only this
// one call and never the process.
void* LoadLibraryFrom(const std::string& folder, const std::string& name);
void* GetProcAddress(void* library, const char* symbol);
void FreeLibrary(void* library);
std::string LastLoadError();

// "x.dll" or "x.Dll" becomes "x.so"; other names are returned unchanged.
std::string PlatformLibraryName(const std::string& name);

}  // namespace platform
