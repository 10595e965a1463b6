#include "outside/trackvault/photo_batch.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib-object.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "outside/trackvault/atomic_file.h"
#include "outside/trackvault/batch_journal.h"
#include "outside/trackvault/device_root.h"
#include "outside/trackvault/glib_ptr.h"
#include "outside/trackvault/gpod_check.h"
#include "outside/trackvault/vault_log.h"
#include "platform/temp_folder.h"

namespace trackvault {

namespace {

constexpr const char* kPhotoJournalName = "TrackVault.photos";
constexpr const char* kPreviousPhotosName = "TrackVault.photos.previous";
constexpr const char* kPhotoJournalHeader = "TrackVault photos 1";
constexpr const char* kPhotoJournalComplete = "B";
// A journal of a few hundred thumbnail files at most.
constexpr std::size_t kMaxPhotoJournalBytes = 64 * 1024;

// Paths below the device's root, as libgpod finds the folders (in any case); empty when the
// folder is not there.
std::string InItunesFolder(const DeviceRoot& root, const char* name) {
  GCharPtr folder(itdb_get_itunes_dir(root.path().c_str()));
  const std::string relative = folder ? root.Relative(folder.get()) : std::string();
  return relative.empty() ? relative : relative + "/" + name;
}

std::string PhotoDatabaseFile(const DeviceRoot& root) {
  GCharPtr file(itdb_get_photodb_path(root.path().c_str()));
  if (file) return root.Relative(file.get());
  GCharPtr folder(itdb_get_photos_dir(root.path().c_str()));
  const std::string relative = folder ? root.Relative(folder.get()) : std::string();
  return relative.empty() ? relative : relative + "/Photo Database";
}

// With a trailing "/".
std::string ThumbFolder(const DeviceRoot& root) {
  GCharPtr folder(itdb_get_photos_thumb_dir(root.path().c_str()));
  const std::string relative = folder ? root.Relative(folder.get()) : std::string();
  return relative.empty() ? relative : relative + "/";
}

// libgpod's thumbnail files: "F<format>_<index>.ithmb".
bool IsThumbFileName(const std::string& name) {
  unsigned format = 0, index = 0;
  char tail[8] = {};
  return std::sscanf(name.c_str(), "F%u_%u.%7s", &format, &index, tail) == 3 &&
         std::strcmp(tail, "ithmb") == 0 && name.find('/') == std::string::npos;
}

bool IsRegular(const DeviceRoot& root, const std::string& relative, std::uint64_t* size = nullptr) {
  struct stat info {};
  if (relative.empty() || !root.Stat(relative, &info) || !S_ISREG(info.st_mode)) return false;
  if (size != nullptr) *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

// The thumbnail files in `folder` with their sizes; false when the folder is there but cannot be
// read beneath the root (a link, say), so that nothing is decided from a listing of elsewhere.
bool ThumbFiles(const DeviceRoot& root, const std::string& folder,
                std::map<std::string, std::uint64_t>* files) {
  files->clear();
  if (folder.empty()) return true;
  if (!root.OpenFolder(folder)) return errno == ENOENT;
  for (const DeviceRoot::Entry& entry : root.List(folder)) {
    std::uint64_t size = 0;
    if (entry.regular && IsThumbFileName(entry.name) && IsRegular(root, folder + entry.name, &size))
      (*files)[entry.name] = size;
  }
  return true;
}

struct PhotoJournal {
  bool complete = false;
  bool hadDatabase = false;
  std::uint64_t size = 0, hash = 0;
  std::map<std::string, std::uint64_t> thumbs;
};

std::optional<PhotoJournal> ParseJournal(const std::string& content) {
  std::istringstream in(content);
  std::string line;
  if (!std::getline(in, line) || line != kPhotoJournalHeader) return std::nullopt;
  PhotoJournal journal;
  while (std::getline(in, line)) {
    char name[256] = {};
    std::uint64_t size = 0, hash = 0;
    if (line == kPhotoJournalComplete) {
      journal.complete = true;
    } else if (std::sscanf(line.c_str(), "D %" SCNu64 " %" SCNx64, &size, &hash) == 2) {
      journal.hadDatabase = true;
      journal.size = size;
      journal.hash = hash;
    } else if (std::sscanf(line.c_str(), "T %255s %" SCNu64, name, &size) == 2 && IsThumbFileName(name)) {
      journal.thumbs[name] = size;
    }
  }
  return journal;
}

// The photo database from before back in place, and the thumbnail files as they were in size.
bool Undo(const DeviceRoot& root, const PhotoJournal& journal) {
  bool ok = true;
  const std::string& device = root.path();
  const std::string database = PhotoDatabaseFile(root), previous = InItunesFolder(root, kPreviousPhotosName);
  std::uint64_t size = 0, hash = 0;
  const bool present = !database.empty() && StampOfFile(root, database, &size, &hash);
  if (journal.hadDatabase) {
    if (!present || size != journal.size || hash != journal.hash) {
      std::uint64_t keptSize = 0, keptHash = 0;
      if (StampOfFile(root, previous, &keptSize, &keptHash) && keptSize == journal.size &&
          keptHash == journal.hash && root.Rename(previous, database)) {
        Log("the photo database from before the failed write is back in place on " + device);
      } else {
        Log("the photo database from before the write cannot be put back on " + device);
        ok = false;
      }
    }
  } else if (present && !root.RemoveFile(database)) {
    Log("could not remove the photo database of a failed write on " + device + ": " + std::strerror(errno));
    ok = false;
  }
  // Pictures appended by the write are cut off again; files it began are removed.
  const std::string folder = ThumbFolder(root);
  std::map<std::string, std::uint64_t> thumbs;
  if (!ThumbFiles(root, folder, &thumbs)) {
    Log("could not read the thumbnail folder " + folder + " on " + device + ": " + std::strerror(errno));
    ok = false;
  }
  for (const auto& [name, now] : thumbs) {
    auto before = journal.thumbs.find(name);
    const std::string file = folder + name;
    if (before == journal.thumbs.end()) {
      if (!root.RemoveFile(file)) ok = false;
    } else if (now > before->second && !root.Truncate(file, static_cast<off_t>(before->second))) {
      Log("could not cut " + device + file + " back: " + std::strerror(errno));
      ok = false;
    }
  }
  return ok;
}

// The journal goes last: while it is there, the next load finishes the work.
void Drop(const DeviceRoot& root) {
  const std::string previous = InItunesFolder(root, kPreviousPhotosName);
  if (IsRegular(root, previous) && !root.RemoveFile(previous)) return;
  const std::string journal = InItunesFolder(root, kPhotoJournalName);
  if (IsRegular(root, journal)) root.RemoveFile(journal);
}

// Our files beside the track database are written under "<name>.XXXXXX" and renamed into
// place; a kill leaves that file.
void RemoveOurTemporaries(const DeviceRoot& root) {
  GCharPtr absolute(itdb_get_itunes_dir(root.path().c_str()));
  const std::string folder = absolute ? root.Relative(absolute.get()) : std::string();
  if (folder.empty()) return;
  const std::string names[] = {"TrackVault.previous.", std::string(kPhotoJournalName) + ".",
                               std::string(kPreviousPhotosName) + "."};
  constexpr std::size_t kLetters = 6;
  for (const DeviceRoot::Entry& entry : root.List(folder)) {
    const std::string& name = entry.name;
    if (!entry.regular) continue;
    for (const std::string& base : names)
      if (name.size() == base.size() + kLetters && name.compare(0, base.size(), base) == 0 &&
          std::all_of(name.begin() + static_cast<std::ptrdiff_t>(base.size()), name.end(),
                      [](char c) { return g_ascii_isalnum(c); })) {
        root.RemoveFile(folder + "/" + name);
        break;
      }
  }
}

std::size_t PicturesOf(Itdb_Device* device, Itdb_Artwork* artwork) {
  if (artwork->thumbnail == nullptr) return 0;
  GList* pictures = itdb_thumb_to_pixbufs(device, artwork->thumbnail);
  const std::size_t count = g_list_length(pictures);
  g_list_free_full(pictures, g_object_unref);
  return count;
}

// How many pictures libgpod makes of each photo for this model: a photo written on a scratch
// copy of the device's own descriptions, for a device that has no photo yet to tell.
// Remembered by the content of the descriptions: the write costs a flush of the scratch files.
std::size_t SizesOfModel(const DeviceRoot& root) {
  GCharPtr absolute(itdb_get_device_dir(root.path().c_str()));
  const std::string device = absolute ? root.Relative(absolute.get()) : std::string();
  if (device.empty()) return 0;
  // Each read beneath the root, as a regular file; SysInfoExtended is a plist of some KB.
  constexpr std::size_t kMaxDescriptionBytes = 4u << 20;
  const char* const names[] = {"SysInfo", "SysInfoExtended"};
  std::string content[2], descriptions;
  bool present[2] = {};
  for (int i = 0; i < 2; ++i) {
    present[i] = root.ReadFile(device + "/" + names[i], kMaxDescriptionBytes, &content[i]);
    descriptions +=
        present[i] ? std::to_string(content[i].size()) + ":" + content[i] + ";" : std::string(";");
  }
  static std::mutex knownMutex;  // guards known
  static std::map<std::string, std::size_t> known;
  {
    std::lock_guard lock(knownMutex);
    if (auto found = known.find(descriptions); found != known.end()) return found->second;
  }
  platform::TempFolder scratch("tvphotos");
  const std::string into = scratch.path() + "iPod_Control/Device/";
  if (mkdir((scratch.path() + "iPod_Control").c_str(), 0700) != 0 || mkdir(into.c_str(), 0700) != 0) return 0;
  for (int i = 0; i < 2; ++i)
    if (present[i]) WriteFileReplacing(into + names[i], content[i].data(), content[i].size());
  std::size_t sizes = 0;
  Itdb_PhotoDB* db = itdb_photodb_create(scratch.path().c_str());
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 16, 16);
  if (db != nullptr && picture != nullptr) {
    gdk_pixbuf_fill(picture, 0x808080ff);
    gchar* png = nullptr;
    gsize pngSize = 0;
    const bool made = gdk_pixbuf_save_to_buffer(picture, &png, &pngSize, "png", nullptr, nullptr);
    if (made &&
        itdb_photodb_add_photo_from_data(db, reinterpret_cast<guchar*>(png), pngSize, -1, 0, nullptr) &&
        itdb_photodb_write(db, nullptr)) {
      if (Itdb_PhotoDB* written = itdb_photodb_parse(scratch.path().c_str(), nullptr)) {
        if (written->photos != nullptr)
          sizes = PicturesOf(written->device, static_cast<Itdb_Artwork*>(written->photos->data));
        itdb_photodb_free(written);
      }
    }
    g_free(png);
  }
  if (picture != nullptr) g_object_unref(picture);
  if (db != nullptr) itdb_photodb_free(db);
  if (sizes != 0) {
    std::lock_guard lock(knownMutex);
    known[descriptions] = sizes;
  }
  return sizes;
}

// Whether the photo database on the device holds exactly the photos meant, and the photos
// that the write added (by id) each with a picture of every size: libgpod leaves out a picture
// whose thumbnail file could not be written, without a word. `sizes`: how many an older photo
// has, 0 when there is none.
std::string ReadBack(const std::string& root, const Itdb_PhotoDB* meant, const std::set<std::uint32_t>& added,
                     std::size_t sizes) {
  std::string refusal;
  if (!PhotoDatabasePassesCheck(root, &refusal)) return "it does not read back: " + refusal;
  GError* error = nullptr;
  Itdb_PhotoDB* written = itdb_photodb_parse(root.c_str(), &error);
  std::string reason;
  if (written == nullptr) {
    reason =
        std::string("it does not read back: ") + (error != nullptr && error->message ? error->message : "");
  } else {
    std::multiset<std::uint32_t> a, b;
    for (GList* item = meant->photos; item != nullptr; item = item->next)
      a.insert(static_cast<Itdb_Artwork*>(item->data)->id);
    std::vector<std::size_t> counts;
    for (GList* item = written->photos; item != nullptr; item = item->next) {
      auto* artwork = static_cast<Itdb_Artwork*>(item->data);
      b.insert(artwork->id);
      if (added.count(artwork->id) != 0) counts.push_back(PicturesOf(written->device, artwork));
    }
    const std::size_t most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    if (a != b)
      reason =
          "it reads back with " + std::to_string(b.size()) + " photos instead of " + std::to_string(a.size());
    else if (!counts.empty() &&
             (*std::min_element(counts.begin(), counts.end()) < std::max(most, sizes) || most == 0))
      reason = "a photo it adds lacks some of its pictures (a thumbnail file could not be written)";
    itdb_photodb_free(written);
  }
  if (error != nullptr) g_error_free(error);
  return reason;
}

}  // namespace

bool WritePhotoBatch(const DeviceRoot& root, Itdb_PhotoDB* photos, std::string* reason) {
  const std::string journalFile = InItunesFolder(root, kPhotoJournalName);
  const std::string previous = InItunesFolder(root, kPreviousPhotosName);
  std::string database = PhotoDatabaseFile(root);
  if (database.empty()) {
    // libgpod makes the folder of a device's first photo database; the journal needs it first.
    root.MakeFolder("Photos");
    database = PhotoDatabaseFile(root);
  }
  if (journalFile.empty() || previous.empty() || database.empty()) {
    *reason = "the device has no folder for the photo database";
    return false;
  }
  // Whatever stands at the journal's name, a link or a FIFO too, is not written over.
  struct stat info {};
  if (root.Stat(journalFile, &info)) {
    *reason = S_ISREG(info.st_mode) ? "an unsettled photo journal is still on the device"
                                    : "the photo journal's place holds something that is not a regular file";
    return false;
  }
  if (root.Stat(previous, &info) && !S_ISREG(info.st_mode)) {
    *reason = "the place of the kept photo database holds something that is not a regular file";
    return false;
  }
  PhotoJournal journal;
  journal.hadDatabase = StampOfFile(root, database, &journal.size, &journal.hash);
  if (!ThumbFiles(root, ThumbFolder(root), &journal.thumbs)) {
    *reason = std::string("could not read the thumbnail folder: ") + std::strerror(errno);
    return false;
  }
  std::string text = std::string(kPhotoJournalHeader) + "\n";
  char line[64];
  if (journal.hadDatabase) {
    std::snprintf(line, sizeof line, "D %" PRIu64 " %016" PRIx64 "\n", journal.size, journal.hash);
    text += line;
  }
  for (const auto& [name, size] : journal.thumbs) text += "T " + name + " " + std::to_string(size) + "\n";
  text += std::string(kPhotoJournalComplete) + "\n";
  // The database from before is kept before the journal says that there is one to put back.
  if (IsRegular(root, previous)) root.RemoveFile(previous);
  if (journal.hadDatabase && !root.Link(database, previous) && !root.CopyFile(database, previous)) {
    *reason =
        std::string("could not keep the photo database before writing over it: ") + std::strerror(errno);
    return false;
  }
  if (!root.WriteFile(journalFile, text)) {
    *reason = std::string("could not write the photo journal: ") + std::strerror(errno);
    Drop(root);
    return false;
  }
  // Photos not yet on the device have no id until the write gives them one.
  std::vector<Itdb_Artwork*> adding;
  std::size_t sizes = 0;
  for (GList* item = photos->photos; item != nullptr; item = item->next) {
    auto* artwork = static_cast<Itdb_Artwork*>(item->data);
    if (artwork->id == 0)
      adding.push_back(artwork);
    else if (sizes == 0)
      sizes = PicturesOf(photos->device, artwork);
  }
  if (sizes == 0 && !adding.empty()) sizes = SizesOfModel(root);
  // libgpod writes by path: the layout looked at before the batch's write is what guards it.
  GError* error = nullptr;
  const bool written = itdb_photodb_write(photos, &error);
  std::set<std::uint32_t> added;
  for (Itdb_Artwork* artwork : adding) added.insert(artwork->id);
  if (!written)
    *reason = std::string("libgpod: ") + (error != nullptr && error->message ? error->message : "failed");
  if (error != nullptr) g_error_free(error);
  if (written) {
    // libgpod answers true also when its new database never reached the file.
    std::uint64_t size = 0, hash = 0;
    if (!StampOfFile(root, database, &size, &hash))
      *reason =
          std::string("the photo database is not on the device after the write: ") + std::strerror(errno);
    else if (journal.hadDatabase && size == journal.size && hash == journal.hash)
      *reason = "the new photo database did not replace the old one (its temporary file or rename failed)";
    else
      *reason = ReadBack(root.path(), photos, added, sizes);
    if (reason->empty()) return true;
  }
  if (Undo(root, journal)) Drop(root);  // else the next load finishes the undo
  return false;
}

void EndPhotoBatch(const DeviceRoot& root) { Drop(root); }

void SettlePhotoBatch(const DeviceRoot& root, bool committed) {
  RemoveOurTemporaries(root);
  const std::string file = InItunesFolder(root, kPhotoJournalName);
  if (!IsRegular(root, file)) {
    // Kept before the journal was written: no write followed.
    const std::string previous = InItunesFolder(root, kPreviousPhotosName);
    if (IsRegular(root, previous)) root.RemoveFile(previous);
    return;
  }
  std::string content;
  std::optional<PhotoJournal> journal;
  if (root.ReadFile(file, kMaxPhotoJournalBytes, &content)) {
    journal = ParseJournal(content);
  } else if (errno != EFBIG) {
    // No longer a regular file beneath the root (it changed since it was looked at): left as it
    // is, for the next look at the device's folders to report.
    Log("the photo journal " + file + " on " + root.path() + " cannot be read: " + std::strerror(errno));
    return;
  }
  // A journal not written whole was never followed by a write.
  if (!journal || !journal->complete || committed || Undo(root, *journal)) Drop(root);
}

}  // namespace trackvault
