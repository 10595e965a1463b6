#include "platform/remembered_folders.h"

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <mutex>

#include "platform/product_log.h"
#include "platform/replace_file.h"

namespace platform {

namespace {

std::mutex g_lock;  // guards g_file, g_folders and g_loaded
std::string g_file;
std::map<std::string, std::string> g_folders;
bool g_loaded = false;

// Lines "kind=folder"; anything else is passed over.
void LoadLocked() {
  if (g_loaded || g_file.empty()) return;
  g_loaded = true;
  std::ifstream in(g_file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 >= line.size() || line[equals + 1] != '/')
      continue;
    g_folders[line.substr(0, equals)] = line.substr(equals + 1);
  }
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void SetRememberedFoldersFile(const std::string& path) {
  std::lock_guard hold(g_lock);
  g_file = path;
  g_folders.clear();
  g_loaded = false;
}

std::string RememberedFolder(const std::string& kind) {
  std::lock_guard hold(g_lock);
  if (g_file.empty()) return {};
  LoadLocked();
  auto found = g_folders.find(kind);
  if (found == g_folders.end() || !IsFolder(found->second)) return {};
  std::string folder = found->second;
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool RememberFolder(const std::string& kind, const std::string& folder) {
  // A name that would break the line format is not kept.
  if (kind.empty() || folder.empty() || folder[0] != '/' || kind.find_first_of("=\n") != std::string::npos ||
      folder.find('\n') != std::string::npos)
    return false;
  std::lock_guard hold(g_lock);
  if (g_file.empty()) return true;
  LoadLocked();
  g_folders[kind] = folder;
  std::string text;
  for (const auto& [key, value] : g_folders) text += key + "=" + value + "\n";
  if (ReplaceFileContent(g_file, text)) return true;
  ProductLog("the folders last chosen could not be written to " + g_file);
  return false;
}

}  // namespace platform
