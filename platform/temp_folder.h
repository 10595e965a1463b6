#pragma once

#include <string>

namespace platform {

// Creates a folder that only this user can enter (mode 0700) under $TMPDIR or /tmp, named
// from `prefix`. Returns its path with a trailing "/", or empty on failure.
std::string MakePrivateTempFolder(const std::string& prefix);
// Removes a folder tree without following symbolic links: a link is removed, never what it
// points to. Returns false when something could not be removed.
bool RemoveTree(const std::string& path);

// A private temporary folder removed with its content when the owner goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "suite") : path_(MakePrivateTempFolder(prefix)) {}
  ~TempFolder() {
    if (!path_.empty()) RemoveTree(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace platform
