/*
 * Finds the user's home, configuration and media folders from the environment, the password
 * database and the desktop's user-dirs.dirs file. Every call reads its sources afresh and nothing
 * is cached, so a change of HOME or of that file shows at the next call. A setting counts only
 * when it gives an absolute path; otherwise the next source is tried.
 */
#include "platform/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace platform {

namespace {

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string ConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return config;
  return HomeFolder() + ".config";
}

// Reads XDG_<name>_DIR="$HOME/..." from user-dirs.dirs.
std::string UserDir(const std::string& name, const std::string& fallback) {
  std::string home = HomeFolder();
  std::ifstream in(ConfigHome() + "/user-dirs.dirs");
  std::string line;
  std::string key = "XDG_" + name + "_DIR=";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // HomeFolder already ends with "/", so the six characters of "$HOME/" are replaced whole: with
    // home "/home/u/", "$HOME/Music" becomes "/home/u/Music".
    if (value.rfind("$HOME/", 0) == 0) value = home + value.substr(6);
    if (!value.empty() && value[0] == '/') return WithSlash(value);
  }
  return home + fallback + "/";
}

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return WithSlash(home);
  if (passwd* entry = getpwuid(getuid())) return WithSlash(entry->pw_dir);
  return "/tmp/";
}

std::string DocumentsFolder() { return UserDir("DOCUMENTS", "Documents"); }
std::string MusicFolder() { return UserDir("MUSIC", "Music"); }
std::string VideosFolder() { return UserDir("VIDEOS", "Videos"); }
std::string PicturesFolder() { return UserDir("PICTURES", "Pictures"); }

}  // namespace platform
