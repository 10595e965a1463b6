#include "outside/trackvault/database_check.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace trackvault {

namespace {

constexpr std::uint32_t kTrackListSection = 1;
constexpr std::uint32_t kPlaylistSection = 2;
constexpr std::uint32_t kPodcastSection = 3;  // the same playlists, podcasts grouped
// A section header needs its tag, header size, total size and type.
constexpr std::size_t kSectionHead = 16;

std::uint32_t Le32(const std::string& data, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// libgpod's warnings go to GLib's log without a domain; they are caught while one parse
// runs. The log handler is global, so parses take turns.
std::mutex parseMutex;  // guards capturedWarnings, errorReleased and the handlers' installation
std::vector<std::string>* capturedWarnings = nullptr;
// On some damaged files libgpod sets its error twice and releases the one it hands back; GLib
// warns of the second setting as it happens, and the error handed back is then never touched.
bool errorReleased = false;
constexpr const char* kErrorSetTwice = "set over the top of a previous GError";

void CaptureWarning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  if (capturedWarnings != nullptr && message != nullptr) capturedWarnings->push_back(message);
}

void CaptureGLibWarning(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  if (message != nullptr && std::strstr(message, kErrorSetTwice) != nullptr) {
    errorReleased = true;
    return;
  }
  g_log_default_handler(domain, level, message, data);
}

}  // namespace

namespace {

// The few headers of a database file, read where they lie: the file of many tracks is tens of
// megabytes, most of it track records that the counts never look at.
class HeaderReader {
 public:
  explicit HeaderReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat info {};
    if (fd_ >= 0 && fstat(fd_, &info) == 0 && info.st_size >= 0)
      size_ = static_cast<std::size_t>(info.st_size);
  }
  ~HeaderReader() {
    if (fd_ >= 0) close(fd_);
  }
  HeaderReader(const HeaderReader&) = delete;
  HeaderReader& operator=(const HeaderReader&) = delete;

  std::size_t size() const { return size_; }
  // The `length` bytes at `at`, or nothing when the file ends before them or cannot be read.
  bool Read(std::size_t at, std::size_t length, std::string* out) const {
    if (fd_ < 0 || at > size_ || length > size_ - at) return false;
    out->resize(length);
    std::size_t done = 0;
    while (done < length) {
      const ssize_t got = pread(fd_, out->data() + done, length - done, static_cast<off_t>(at + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  std::size_t size_ = 0;
};

}  // namespace

std::optional<HeaderCounts> ReadHeaderCounts(const std::string& path) {
  HeaderReader file(path);
  const std::size_t fileSize = file.size();
  std::string head;
  if (!file.Read(0, kSectionHead, &head) || head.compare(0, 4, "mhbd") != 0) return std::nullopt;
  HeaderCounts counts;
  bool tracks = false, playlists = false, podcasts = false;
  std::uint32_t podcastCount = 0;
  std::size_t at = Le32(head, 4);
  std::string section, list, item;
  while (at + kSectionHead <= fileSize && file.Read(at, kSectionHead, &section) &&
         section.compare(0, 4, "mhsd") == 0) {
    const std::uint32_t headerSize = Le32(section, 4), totalSize = Le32(section, 8);
    const std::uint32_t type = Le32(section, 12);
    if (headerSize < kSectionHead || totalSize < headerSize) return std::nullopt;
    const std::size_t listAt = at + headerSize;
    if (listAt + 12 <= fileSize && file.Read(listAt, 12, &list)) {
      const std::uint32_t count = Le32(list, 8);
      if (type == kTrackListSection && list.compare(0, 4, "mhlt") == 0) {
        counts.tracks = count;
        tracks = true;
      } else if (type == kPlaylistSection && list.compare(0, 4, "mhlp") == 0) {
        counts.playlists = count;
        playlists = true;
        // Each playlist's header counts its entries.
        std::size_t itemAt = listAt + Le32(list, 4);
        const std::size_t sectionEnd = std::min<std::size_t>(fileSize, at + totalSize);
        for (std::uint32_t i = 0; i < count && itemAt + 20 <= sectionEnd && file.Read(itemAt, 20, &item) &&
                                  item.compare(0, 4, "mhyp") == 0;
             ++i) {
          counts.members += Le32(item, 16);
          const std::uint32_t size = Le32(item, 8);
          if (size == 0) break;
          itemAt += size;
        }
      } else if (type == kPodcastSection && list.compare(0, 4, "mhlp") == 0) {
        podcastCount = count;
        podcasts = true;
      }
    }
    at += totalSize;
  }
  if (!playlists && podcasts) counts.playlists = podcastCount;
  if (!tracks) return std::nullopt;
  return counts;
}

namespace {

ParsedDatabase Parse(const std::string& root, const std::string& databaseFile) {
  ParsedDatabase parsed;
  GError* error = nullptr;
  {
    std::lock_guard lock(parseMutex);
    capturedWarnings = &parsed.warnings;
    const auto levels =
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_MESSAGE);
    errorReleased = false;
    guint handler = g_log_set_handler(nullptr, levels, CaptureWarning, nullptr);
    guint glibHandler = g_log_set_handler("GLib", G_LOG_LEVEL_WARNING, CaptureGLibWarning, nullptr);
    parsed.db =
        root.empty() ? itdb_parse_file(databaseFile.c_str(), &error) : itdb_parse(root.c_str(), &error);
    g_log_remove_handler("GLib", glibHandler);
    g_log_remove_handler(nullptr, handler);
    capturedWarnings = nullptr;
    if (errorReleased) {
      // Its memory may be another's by now: left alone, at worst a small block is not freed.
      error = nullptr;
      parsed.error = "libgpod reported an error twice and released the one it gave back";
    }
  }
  if (error != nullptr) {
    parsed.error = error->message != nullptr ? error->message : "";
    g_error_free(error);
  }
  if (parsed.db == nullptr) return parsed;
  // libgpod can hand back a database together with an error: it stopped at the damage, and
  // what it read is only part of the file.
  if (!parsed.error.empty()) {
    parsed.damage = parsed.error;
    return parsed;
  }
  for (const std::string& warning : parsed.warnings) {
    // Besides "corrupt", libgpod skips what it cannot follow with a warning of its own: a
    // record count that does not match its items, a playlist entry naming no track.
    if (strcasestr(warning.c_str(), "corrupt") != nullptr ||
        strcasestr(warning.c_str(), "inconsistent") != nullptr ||
        strcasestr(warning.c_str(), "not found") != nullptr) {
      parsed.damage = warning;
      return parsed;
    }
  }
  if (std::optional<HeaderCounts> counts = ReadHeaderCounts(databaseFile)) {
    const std::uint32_t tracks = g_list_length(parsed.db->tracks);
    const std::uint32_t playlists = g_list_length(parsed.db->playlists);
    std::uint64_t members = 0;
    for (GList* item = parsed.db->playlists; item != nullptr; item = item->next)
      members += g_list_length(static_cast<Itdb_Playlist*>(item->data)->members);
    if (members < counts->members)
      parsed.damage =
          "read " + std::to_string(members) + " of " + std::to_string(counts->members) + " playlist entries";
    if (tracks < counts->tracks || playlists < counts->playlists)
      parsed.damage = "read " + std::to_string(tracks) + " of " + std::to_string(counts->tracks) +
                      " tracks and " + std::to_string(playlists) + " of " +
                      std::to_string(counts->playlists) + " playlists";
  }
  return parsed;
}

}  // namespace

ParsedDatabase ParseChecked(const std::string& root, const std::string& databaseFile) {
  return Parse(root, databaseFile);
}

ParsedDatabase ParseFileChecked(const std::string& databaseFile) { return Parse({}, databaseFile); }

std::string CompareDatabases(const Itdb_iTunesDB* meant, const Itdb_iTunesDB* written) {
  auto same = [](const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; };
  if (g_list_length(meant->tracks) != g_list_length(written->tracks)) return "the number of tracks differs";
  for (GList *a = meant->tracks, *b = written->tracks; a != nullptr; a = a->next, b = b->next) {
    const auto* x = static_cast<const Itdb_Track*>(a->data);
    const auto* y = static_cast<const Itdb_Track*>(b->data);
    if (x->dbid != y->dbid || !same(x->ipod_path, y->ipod_path) || !same(x->title, y->title) ||
        x->size != y->size)
      return std::string("track \"") + (x->title ? x->title : "") + "\" differs";
  }
  if (g_list_length(meant->playlists) != g_list_length(written->playlists))
    return "the number of playlists differs";
  for (GList *a = meant->playlists, *b = written->playlists; a != nullptr; a = a->next, b = b->next) {
    const auto* x = static_cast<const Itdb_Playlist*>(a->data);
    const auto* y = static_cast<const Itdb_Playlist*>(b->data);
    if (!same(x->name, y->name) || g_list_length(x->members) != g_list_length(y->members))
      return std::string("playlist \"") + (x->name ? x->name : "") + "\" differs";
    for (GList *m = x->members, *n = y->members; m != nullptr; m = m->next, n = n->next)
      if (static_cast<const Itdb_Track*>(m->data)->dbid != static_cast<const Itdb_Track*>(n->data)->dbid)
        return std::string("playlist \"") + (x->name ? x->name : "") + "\" differs";
  }
  return {};
}

}  // namespace trackvault
