#include "outside/trackvault/database_signature.h"

#include <fcntl.h>
#include <gpod/itdb.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "outside/trackvault/device_root.h"
#include "outside/trackvault/glib_ptr.h"

namespace trackvault {

namespace {

struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The files libgpod reads beside a track database, named as it finds them (without regard to case).
constexpr const char* kBesideTheDatabase[] = {"Play Counts", "iTunesStats", "PlayCounts.plist"};
constexpr const char* kOnTheGoList = "OTGPlaylistInfo";
// libgpod reads "OTGPlaylistInfo_1", "_2", ... until one is missing; a device with more is not
// remembered (it is checked every time).
constexpr int kOnTheGoListsSigned = 256;
constexpr const char* kDeviceFiles[] = {"SysInfo", "SysInfoExtended"};

std::string Resolved(const std::string& folder, const char* name) {
  if (folder.empty()) return {};
  const gchar* components[] = {name, nullptr};
  GCharPtr path(itdb_resolve_path(folder.c_str(), components));
  return path ? path.get() : std::string();
}

std::string Owned(gchar* path) {
  GCharPtr owned(path);
  return owned ? owned.get() : std::string();
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The play counts and On-The-Go lists in `folder`, the database's own folder. False when
// there are more lists than are signed.
bool AddBesideTheDatabase(const std::string& folder,
                          std::vector<std::pair<std::string, std::string>>* files) {
  for (const char* name : kBesideTheDatabase) files->emplace_back(name, Resolved(folder, name));
  std::string list = Resolved(folder, kOnTheGoList);
  for (int i = 1; !list.empty(); ++i) {
    if (i > kOnTheGoListsSigned) return false;
    files->emplace_back(i == 1 ? kOnTheGoList : kOnTheGoList + std::string("_") + std::to_string(i - 1),
                        list);
    list = Resolved(folder, (kOnTheGoList + std::string("_") + std::to_string(i)).c_str());
  }
  return true;
}

void AddDeviceFiles(const std::string& root, std::vector<std::pair<std::string, std::string>>* files) {
  const std::string device = Owned(itdb_get_device_dir(root.c_str()));
  for (const char* name : kDeviceFiles) files->emplace_back(name, Resolved(device, name));
}

// The files of the parse as (label, absolute path or empty), and the folder they lie beneath.
// False when there is no database.
bool ListFiles(ParseKind kind, const std::string& path, std::string* base,
               std::vector<std::pair<std::string, std::string>>* files) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  if (kind == ParseKind::kPhotos) {
    if (!S_ISDIR(info.st_mode)) return false;
    *base = path;
    files->emplace_back("Photo Database", Owned(itdb_get_photodb_path(path.c_str())));
    if (files->back().second.empty()) return false;
    AddDeviceFiles(path, files);
    return true;
  }
  if (S_ISREG(info.st_mode)) {
    *base = FolderOf(path);
    files->emplace_back("database", path);
    return AddBesideTheDatabase(*base, files);
  }
  if (!S_ISDIR(info.st_mode)) return false;
  *base = path;
  const std::string compressed = Owned(itdb_get_itunescdb_path(path.c_str()));
  const std::string plain = Owned(itdb_get_itunesdb_path(path.c_str()));
  if (compressed.empty() && plain.empty()) return false;
  files->emplace_back("iTunesCDB", compressed);
  files->emplace_back("iTunesDB", plain);
  if (!AddBesideTheDatabase(FolderOf(compressed.empty() ? plain : compressed), files)) return false;
  files->emplace_back("ArtworkDB", Owned(itdb_get_artworkdb_path(path.c_str())));
  AddDeviceFiles(path, files);
  return true;
}

bool Update(EVP_MD_CTX* context, const std::string& text) {
  return EVP_DigestUpdate(context, text.data(), text.size()) == 1;
}

struct OpenedFile {
  platform::UniqueFd fd;  // none where the parse finds no such file
  off_t size = 0;
  std::size_t firstChunk = 0;  // into the list of chunk digests
};

// Each file's content is digested in chunks of this size, on several threads at once: a large
// database is read from the page cache faster than one thread digests it.
constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr unsigned kMostThreads = 8;
using ChunkDigest = std::array<unsigned char, 32>;

std::size_t ChunksOf(off_t size) { return (static_cast<std::size_t>(size) + kChunk - 1) / kChunk; }

// Digests every chunk of `files` into `digests`; false when a file could not be read whole.
bool DigestChunks(const std::vector<OpenedFile>& files, std::vector<ChunkDigest>* digests) {
  struct Chunk {
    int fd;
    off_t at;
    std::size_t length;
  };
  std::vector<Chunk> chunks;
  for (const OpenedFile& file : files)
    for (off_t at = 0; at < file.size; at += static_cast<off_t>(kChunk))
      chunks.push_back({file.fd.get(), at, std::min(kChunk, static_cast<std::size_t>(file.size - at))});
  digests->assign(chunks.size(), ChunkDigest{});
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    std::vector<unsigned char> buffer(kChunk);
    for (std::size_t i = next++; i < chunks.size() && !failed; i = next++) {
      const Chunk& chunk = chunks[i];
      std::size_t done = 0;
      while (done < chunk.length) {
        const ssize_t got =
            pread(chunk.fd, buffer.data() + done, chunk.length - done, chunk.at + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // shorter than it was a moment ago
        done += static_cast<std::size_t>(got);
      }
      unsigned int length = 0;
      if (done != chunk.length ||
          EVP_Digest(buffer.data(), done, (*digests)[i].data(), &length, EVP_sha256(), nullptr) != 1)
        failed = true;
    }
  };
  std::vector<std::thread> helpers;
  const unsigned threads =
      std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), kMostThreads, chunks.size()});
  for (unsigned i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads there are do the rest
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  return !failed;
}

std::string Stamp(const struct stat& info) {
  return std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_ctim.tv_sec) + "." +
         std::to_string(info.st_ctim.tv_nsec) + ":" + std::to_string(info.st_dev) + "." +
         std::to_string(info.st_ino);
}

}  // namespace

std::optional<DatabaseSignature> SignDatabase(ParseKind kind, const std::string& path, bool withDigest) {
  std::string base;
  std::vector<std::pair<std::string, std::string>> listed;
  if (path.empty() || !ListFiles(kind, path, &base, &listed)) return std::nullopt;
  const DeviceRoot root(base);
  if (!root.ok()) return std::nullopt;

  DatabaseSignature signature;
  std::vector<OpenedFile> files(listed.size());
  std::size_t chunks = 0;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (i > 0) {
      signature.sizes += '/';
      signature.stamps += '/';
    }
    if (listed[i].second.empty()) {
      signature.sizes += '-';
      signature.stamps += '-';
      continue;
    }
    const std::string relative = root.Relative(listed[i].second);
    files[i].fd = relative.empty() ? platform::UniqueFd() : root.OpenFile(relative, O_RDONLY);
    struct stat info {};
    if (!files[i].fd || fstat(files[i].fd.get(), &info) != 0) return std::nullopt;
    files[i].size = info.st_size;
    files[i].firstChunk = chunks;
    chunks += ChunksOf(info.st_size);
    signature.sizes += std::to_string(info.st_size);
    signature.stamps += Stamp(info);
  }
  if (!withDigest) return signature;

  std::vector<ChunkDigest> digests;
  if (!DigestChunks(files, &digests)) return std::nullopt;
  // A file that grew while it was read holds more than was digested.
  for (const OpenedFile& file : files) {
    struct stat info {};
    if (file.fd && (fstat(file.fd.get(), &info) != 0 || info.st_size != file.size)) return std::nullopt;
  }
  // The whole: the kind and the path (a copy elsewhere, or another folder that happens to hold
  // the same bytes, is checked once for itself), then each file's label, size and chunk digests.
  std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::string whole = std::string(kind == ParseKind::kPhotos ? "photos" : "tracks") + "\n" +
                      std::to_string(path.size()) + ":" + path + "\n";
  for (std::size_t i = 0; i < listed.size(); ++i) {
    whole += listed[i].first + "\n" + (files[i].fd ? std::to_string(files[i].size) : std::string("-")) + "\n";
    if (files[i].fd)
      for (std::size_t c = 0; c < ChunksOf(files[i].size); ++c)
        whole.append(reinterpret_cast<const char*>(digests[files[i].firstChunk + c].data()),
                     sizeof(ChunkDigest));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!Update(context.get(), whole) || EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
    return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned int i = 0; i < length; ++i) {
    signature.digest += kHex[digest[i] >> 4];
    signature.digest += kHex[digest[i] & 0xf];
  }
  return signature;
}

}  // namespace trackvault
