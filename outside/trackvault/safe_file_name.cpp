/*
 * Turns names and paths from a device into parts fit for file names here, and creates files and
 * folders from such parts. SafeFileName and SafeExtension only work on strings; CreateUniqueFile
 * and EnterSubFolder make the system calls. CreateUniqueFile joins its base and extension as
 * given, so they have to be cleaned beforehand. Failure comes back as an empty string or -1.
 */
#include "outside/trackvault/safe_file_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace trackvault {

namespace {

constexpr int kMaxNumberedNames = 10000;

bool IsForbidden(unsigned char c) {
  // Separators of this and of other systems the files may travel to, and control characters.
  return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
         c == '<' || c == '>' || c == '|';
}

std::string WithSlash(const std::string& folder) {
  if (!folder.empty() && folder.back() == '/') return folder;
  return folder + "/";
}

}  // namespace

std::string SafeFileName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) out.push_back(IsForbidden(c) ? '_' : static_cast<char>(c));
  // Leading dots would hide the file or climb out of the folder; trailing blanks and dots
  // are dropped by other systems.
  std::size_t begin = out.find_first_not_of(". ");
  if (begin == std::string::npos) return {};
  out.erase(0, begin);
  if (out.size() > kMaxNameBytes) {
    // When the byte at the limit continues a character, the cut backs up to that character's first
    // byte and drops it whole: a three-byte character at offsets 179 to 181 leaves 179 bytes.
    std::size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  bool onlyUnderscores = out.find_first_not_of('_') == std::string::npos;
  if (out.empty() || onlyUnderscores) return {};
  return out;
}

std::string SafeExtension(const std::string& path) {
  std::size_t slash = path.find_last_of("/:\\");
  std::size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder: "a.b/song" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  if (ext.empty() || ext.size() > 8) return {};
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
  }
  return ext;
}

int CreateUniqueFile(const std::string& folder, const std::string& base, const std::string& ext,
                     std::string* path) {
  std::string prefix = WithSlash(folder);
  std::string suffix = ext.empty() ? std::string() : "." + ext;
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    std::string candidate =
        prefix + base + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + suffix;
    // O_EXCL makes the test and the creation one step: when two processes want the same name, one
    // gets EEXIST and goes on to the next number.
    int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (path != nullptr) *path = candidate;
      return fd;
    }
    // Any other error, such as a missing folder, would not go away with another number.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

std::string EnterSubFolder(const std::string& folder, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
  std::string path = WithSlash(folder) + name;
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return {};
  struct stat info;
  // mkdir also reports EEXIST for a file or a link; lstat looks at the entry itself, where stat
  // would follow the link.
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  return path + "/";
}

}  // namespace trackvault
