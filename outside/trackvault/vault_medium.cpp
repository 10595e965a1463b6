/*
 * Keeps the list of connected devices: folders that hold an iTunes database, found by rescanning
 * mounts and named folders, and phones reported by a PhoneWatch. Both kinds go through the same
 * steps, with an event before and after each arrival or removal, raised while mutex_ is free so
 * that a handler can query the list. Removed objects move to a retired list instead of being
 * destroyed, which keeps pointers given out by GetDevice valid.
 */
#include "outside/trackvault/vault_medium.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "outside/trackvault/device_file_system.h"
#include "outside/trackvault/glib_ptr.h"
#include "platform/mount_table.h"
#include "platform/registry.h"

namespace trackvault {

namespace {

constexpr char16_t kPhoneServiceMissingText[] = u"The iPhone service (usbmuxd) is not running.";

// Tests only that libgpod finds a database file under the root; whether it parses is found out
// later, when the VaultDevice is built.
bool HoldsDatabase(const std::string& root) {
  GCharPtr path(itdb_get_itunesdb_path(root.c_str()));
  return path != nullptr;
}

// Resolves links, so that one folder reached by two paths yields one root, and ends it with a
// slash: "/mnt/pod" becomes "/mnt/pod/", while "/" stays as it is. Empty when the path does not
// exist or is no directory.
std::string RealFolder(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string folder = real;
  free(real);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  return folder.back() == '/' ? folder : folder + "/";
}

// Empty parts are dropped, so "/a;;/b;" gives just "/a" and "/b".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

VaultMedium::VaultMedium(MediumOptions options) : options_(std::move(options)) {}

VaultMedium::~VaultMedium() {
  // The watcher's callback runs Rescan, which raises events, so it is stopped before the listeners
  // are closed.
  watcher_.Stop();
  listeners_.Close();
}

void VaultMedium::Start() {
  Rescan();
  if (options_.watchPhones) {
    phoneWatch_ = std::make_unique<PhoneWatch>(
        [this](std::unique_ptr<PhoneDevice> phone) {
          listeners_.Raise(kIPodEventAdding);
          {
            std::lock_guard lock(mutex_);
            phones_.push_back(std::move(phone));
          }
          listeners_.Raise(kIPodEventAdded);
        },
        [this](AMDeviceRef handle) {
          PhoneDevice* phone = nullptr;
          {
            std::lock_guard lock(mutex_);
            for (const auto& p : phones_)
              if (p->handle() == handle) phone = p.get();
          }
          // A handle that is not in phones_, such as one already retired, raises no events.
          if (!phone) return;
          listeners_.Raise(kIPodEventRemoving);
          {
            std::lock_guard lock(mutex_);
            auto it =
                std::find_if(phones_.begin(), phones_.end(), [&](const auto& p) { return p.get() == phone; });
            // The phone is moved out before its slot is erased; erasing first would destroy an
            // object that callers may still hold.
            retiredPhones_.push_back(std::move(*it));
            phones_.erase(it);
          }
          phone->Detach();
          listeners_.Raise(kIPodEventRemoved);
        },
        [this](AMDeviceRef handle) {
          // Retired phones do not count as present here.
          std::lock_guard lock(mutex_);
          return std::any_of(phones_.begin(), phones_.end(),
                             [&](const auto& p) { return p->handle() == handle; });
        });
    phoneWatch_->Start();
  }
  if (options_.watchMounts && !options_.mountTable.empty())
    watcher_.Start(
        options_.mountTable,
        [this] {
          try {
            Rescan();
          } catch (...) {
            // Out of memory while scanning: the next change of the mounts tries again.
          }
        },
        NamedFolders());
}

// Both sources are read afresh at each call, so the next rescan sees a changed setting. The
// registry value separates folders with ';' and the environment variable with ':', so a path
// containing its source's separator cannot be named there.
std::vector<std::string> VaultMedium::NamedFolders() {
  std::vector<std::string> folders;
  if (auto setting = platform::RegistryReadString(kFoldersKey, kFoldersValue)) folders = Split(*setting, ';');
  if (const char* variable = std::getenv(kFoldersVariable)) {
    std::vector<std::string> more = Split(variable, ':');
    folders.insert(folders.end(), more.begin(), more.end());
  }
  return folders;
}

std::vector<VaultMedium::Candidate> VaultMedium::FindCandidates() const {
  std::vector<platform::MountEntry> mounts;
  if (!options_.mountTable.empty()) mounts = platform::ReadMountTable(options_.mountTable);
  std::vector<Candidate> found;
  auto consider = [&](const std::string& path, const std::string& fsType) {
    std::string root = RealFolder(path);
    if (root.empty() || !HoldsDatabase(root)) return;
    // The first find wins. Mounts are considered before named folders, so a folder that is both
    // appears once, with its mount's file system type.
    for (const Candidate& known : found)
      if (known.root == root) return;
    found.push_back({root, fsType});
  };
  for (const platform::MountEntry& mount : mounts)
    if (IsDeviceFileSystem(mount.fsType)) consider(mount.point, mount.fsType);
  // Named folders skip the file system test that mounts must pass, but still need a database.
  for (const std::string& folder : NamedFolders()) {
    std::string root = RealFolder(folder);
    if (root.empty()) continue;
    // The lookup gets the path without its final slash, "/mnt/pod/" as "/mnt/pod"; the root "/" is
    // kept, as it would become empty.
    std::string withoutSlash = root.size() > 1 ? root.substr(0, root.size() - 1) : root;
    consider(root, platform::MountOf(mounts, withoutSlash).fsType);
  }
  return found;
}

void VaultMedium::Rescan() {
  // Held for the whole scan, since mutex_ is released between steps: two overlapping scans could
  // both find a root unlisted and add it twice.
  std::lock_guard scan(scanMutex_);
  std::vector<Candidate> present = FindCandidates();
  std::vector<VaultDevice*> gone;
  {
    std::lock_guard lock(mutex_);
    for (const auto& device : devices_) {
      bool still = std::any_of(present.begin(), present.end(),
                               [&](const Candidate& candidate) { return candidate.root == device->root(); });
      if (!still) gone.push_back(device.get());
    }
  }
  for (VaultDevice* device : gone) {
    // The device is still listed during this event; by the time the removed event is raised it has
    // left the list and been detached.
    listeners_.Raise(kIPodEventRemoving);
    {
      std::lock_guard lock(mutex_);
      auto it =
          std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d.get() == device; });
      retired_.push_back(std::move(*it));
      devices_.erase(it);
    }
    device->Detach();
    listeners_.Raise(kIPodEventRemoved);
  }
  for (const Candidate& candidate : present) {
    {
      std::lock_guard lock(mutex_);
      if (std::any_of(devices_.begin(), devices_.end(),
                      [&](const auto& d) { return d->root() == candidate.root; }))
        continue;
    }
    listeners_.Raise(kIPodEventAdding);
    // Parsing runs without the list's lock, so the list stays readable meanwhile.
    auto device = std::make_unique<VaultDevice>(candidate.root, candidate.fsType);
    {
      std::lock_guard lock(mutex_);
      devices_.push_back(std::move(device));
    }
    listeners_.Raise(kIPodEventAdded);
  }
}

std::uint32_t VaultMedium::GetDeviceCount() {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(devices_.size() + phones_.size());
}

IPodDevice* VaultMedium::GetDevice(std::uint32_t index) {
  std::lock_guard lock(mutex_);
  if (index < devices_.size()) return devices_[index].get();
  // Phones follow the folder devices in one numbering: with two devices and one phone, index 2
  // becomes 0 and gives the phone, and index 3 becomes 1 and gives null. Removals shift the
  // numbers, so an index taken from an earlier count may give null or another device.
  index -= static_cast<std::uint32_t>(devices_.size());
  return index < phones_.size() ? phones_[index].get() : nullptr;
}

std::u16string VaultMedium::TakeDeviceMessage(IPodDevice* device) {
  // Null asks for the message that belongs to no device, the missing phone service.
  if (!device)
    return phoneWatch_ && phoneWatch_->TakeServiceMissing() ? kPhoneServiceMissingText : std::u16string();
  PhoneDevice* phone = nullptr;
  {
    std::lock_guard lock(mutex_);
    // Retired phones are searched too, so a message can still be fetched after a phone has gone.
    // The pointer is only compared, so a device that is not a phone gets an empty text.
    for (const auto* list : {&phones_, &retiredPhones_})
      for (const auto& p : *list)
        if (p.get() == device) phone = p.get();
  }
  // A phone stays allocated as long as the medium, so it may be asked without the list's lock.
  return phone ? phone->TakeMessage() : std::u16string();
}

}  // namespace trackvault
