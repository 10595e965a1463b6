#include "platform/library_loader.h"

#include <dlfcn.h>
#include <strings.h>

#include <mutex>

namespace platform {

const char* const kLibrarySuffix = ".so";

namespace {
std::mutex errorMutex;  // guards lastError
std::string lastError;

void SetError(const std::string& text) {
  std::lock_guard lock(errorMutex);
  lastError = text;
}
}  // namespace

void* LoadLibrary(const std::string& fullPath) {
  if (fullPath.empty() || fullPath[0] != '/') {
    SetError("not a full path: " + fullPath);
    return nullptr;
  }
  void* handle = dlopen(fullPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    SetError(error ? error : "cannot load " + fullPath);
  }
  return handle;
}

void* LoadLibraryFrom(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) {
    SetError("bad library name: " + name);
    return nullptr;
  }
  std::string path = folder;
  if (path.back() != '/') path += '/';
  return LoadLibrary(path + PlatformLibraryName(name));
}

void* GetProcAddress(void* library, const char* symbol) {
  if (!library || !symbol) return nullptr;
  return dlsym(library, symbol);
}

void FreeLibrary(void* library) {
  if (library) dlclose(library);
}

std::string LastLoadError() {
  std::lock_guard lock(errorMutex);
  return lastError;
}

std::string PlatformLibraryName(const std::string& name) {
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".dll") == 0)
    return name.substr(0, name.size() - 4) + kLibrarySuffix;
  return name;
}

}  // namespace platform
