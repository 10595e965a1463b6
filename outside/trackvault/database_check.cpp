#include "outside/trackvault/database_check.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <fstream>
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
std::mutex parseMutex;  // guards capturedWarnings and the handler's installation
std::vector<std::string>* capturedWarnings = nullptr;

void CaptureWarning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  if (capturedWarnings != nullptr && message != nullptr) capturedWarnings->push_back(message);
}

}  // namespace

std::optional<HeaderCounts> ReadHeaderCounts(const std::string& path) {
  // Read in one piece: a database of many tracks is megabytes, which a character-wise read
  // takes as long to read as libgpod takes to parse.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0) return std::nullopt;
  std::string data(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(data.data(), size)) return std::nullopt;
  if (data.size() < kSectionHead || data.compare(0, 4, "mhbd") != 0) return std::nullopt;
  HeaderCounts counts;
  bool tracks = false, playlists = false, podcasts = false;
  std::uint32_t podcastCount = 0;
  std::size_t at = Le32(data, 4);
  while (at + kSectionHead <= data.size() && data.compare(at, 4, "mhsd") == 0) {
    const std::uint32_t headerSize = Le32(data, at + 4), totalSize = Le32(data, at + 8);
    const std::uint32_t type = Le32(data, at + 12);
    if (headerSize < kSectionHead || totalSize < headerSize) return std::nullopt;
    const std::size_t list = at + headerSize;
    if (list + 12 <= data.size()) {
      const std::uint32_t count = Le32(data, list + 8);
      if (type == kTrackListSection && data.compare(list, 4, "mhlt") == 0) {
        counts.tracks = count;
        tracks = true;
      } else if (type == kPlaylistSection && data.compare(list, 4, "mhlp") == 0) {
        counts.playlists = count;
        playlists = true;
        // Each playlist's header counts its entries.
        std::size_t item = list + Le32(data, list + 4);
        const std::size_t sectionEnd = std::min<std::size_t>(data.size(), at + totalSize);
        for (std::uint32_t i = 0; i < count && item + 20 <= sectionEnd && data.compare(item, 4, "mhyp") == 0;
             ++i) {
          counts.members += Le32(data, item + 16);
          const std::uint32_t size = Le32(data, item + 8);
          if (size == 0) break;
          item += size;
        }
      } else if (type == kPodcastSection && data.compare(list, 4, "mhlp") == 0) {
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
    guint handler = g_log_set_handler(nullptr, levels, CaptureWarning, nullptr);
    parsed.db =
        root.empty() ? itdb_parse_file(databaseFile.c_str(), &error) : itdb_parse(root.c_str(), &error);
    g_log_remove_handler(nullptr, handler);
    capturedWarnings = nullptr;
  }
  if (error != nullptr) {
    parsed.error = error->message != nullptr ? error->message : "";
    g_error_free(error);
  }
  if (parsed.db == nullptr) return parsed;
  for (const std::string& warning : parsed.warnings) {
    if (strcasestr(warning.c_str(), "corrupt") != nullptr) {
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
