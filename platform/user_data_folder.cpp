/*
 * Works out where a product keeps its user's files, makes that folder and remembers its path for
 * the whole process behind a mutex. UseProductUserFolder ties these steps together and carries on
 * with the same paths even when the folder cannot be made.
 */
#include "platform/user_data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/product_log.h"
#include "platform/remembered_folders.h"
#include "platform/special_folders.h"

namespace platform {

namespace {

std::mutex productFolderMutex;  // guards productFolder
std::string productFolder;

}  // namespace

std::string UserDataFolder(const std::string& company, const std::string& product) {
  // The XDG rule: a relative value is invalid and is ignored.
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string folder = data && data[0] == '/' ? std::string(data) : HomeFolder() + ".local/share";
  if (folder.back() != '/') folder += '/';
  return folder + company + "/" + product + "/";
}

void SetProductUserFolder(const std::string& folder) {
  std::lock_guard lock(productFolderMutex);
  productFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string ProductUserFolder() {
  std::lock_guard lock(productFolderMutex);
  return productFolder;
}

void UseProductUserFolder(const std::string& folder) {
  if (!MakeFolderPath(folder))
    ProductLog("the folder " + folder + " cannot be made: " + std::strerror(errno));
  SetProductLogFolder(folder);
  // The file name is joined on without a separator; the "/" that SetProductUserFolder may add
  // applies only to its own stored copy.
  SetRememberedFoldersFile(folder + kRememberedFoldersFile);
  SetProductUserFolder(folder);
}

bool MakeFolderPath(const std::string& folder) {
  struct stat info {};
  if (folder.empty()) {
    errno = ENOENT;
    return false;
  }
  // Starting at 1 skips the root slash. "/a/b/" tries "/a", "/a/b" and then "/a/b/", where the
  // last round finds no further slash and ends the loop.
  for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    const std::string part = folder.substr(0, at);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) break;
  }
  // EEXIST was accepted above, and mkdir also reports it for a plain file of that name, so the
  // kind of the final path is checked here.
  if (stat(folder.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

std::string DataFileToRead(const std::string& userFolder, const std::string& bundleFolder,
                           const std::string& name) {
  struct stat info {};
  if (!userFolder.empty() && userFolder != bundleFolder && stat((userFolder + name).c_str(), &info) == 0)
    return userFolder + name;
  return bundleFolder + name;
}

}  // namespace platform
