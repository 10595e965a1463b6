/*
 * Simulates a phone on top of a host folder: a device object holds the connection state, planned
 * faults, locks and counters, and channel objects carry out file and notification calls against
 * it. The calls build on each other: attach, Connect, StartSession, StartService, then TakeAfc for
 * file access. Each channel shares ownership of the device and remembers the generation it was
 * opened in, so a detach disables it even if the phone is attached again. A file channel may call
 * the device while holding its own mutex_; the device never calls a channel under its lock, which
 * keeps the lock order one-way.
 */
#include "outside/mobiledevice/simulated_device.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>
#include <vector>

#include "plug/mobile_device_api.h"

namespace mobiledevice {

namespace {

constexpr char kAfcService[] = "com.apple.afc";
constexpr char kNotificationProxyService[] = "com.apple.mobile.notification_proxy";

// Translates a host errno to the AFC code a caller expects. ELOOP is what open gives for a
// symbolic link under O_NOFOLLOW, so it gets the same code as a link refused by Resolve. Errors
// without a case of their own, such as ENOTDIR, become kAfcIoError.
std::int32_t ErrnoToAfc(int error) {
  switch (error) {
    case ENOENT:
      return kAfcObjectNotFound;
    case EISDIR:
      return kAfcObjectIsDirectory;
    case EACCES:
    case EPERM:
    case ELOOP:
      return kAfcPermissionDenied;
    case EEXIST:
      return kAfcObjectExists;
    case ENOTEMPTY:
      return kAfcDirectoryNotEmpty;
    case ENOSPC:
      return kAfcNoSpace;
    default:
      return kAfcIoError;
  }
}

// The file service of a simulated phone. Each open reference is a descriptor of the host file.
class SimulatedAfc : public AfcChannel {
 public:
  SimulatedAfc(std::shared_ptr<SimulatedDevice> device, std::uint64_t generation)
      : device_(std::move(device)), generation_(generation) {
    device_->AddConnection(1);
  }
  // Files the caller left open are closed here, which also gives up their locks and brings the
  // open-file count back down.
  ~SimulatedAfc() override {
    std::lock_guard lock(mutex_);
    for (auto& [ref, file] : files_) Release(ref, file);
    files_.clear();
    device_->AddConnection(-1);
  }

  std::int32_t DeviceInfo(KeyValues& info) override {
    if (!device_->Usable(generation_)) return kAfcNotConnected;
    std::uint64_t total = 0, free = 0;
    device_->GetSpace(&total, &free);
    info = {{"Model", "iPhone"},
            {"FSTotalBytes", std::to_string(total)},
            {"FSFreeBytes", std::to_string(free)},
            {"FSBlockSize", "4096"}};
    return 0;
  }

  std::int32_t FileInfo(const std::string& path, KeyValues& info) override {
    std::string host;
    if (std::int32_t error = Prepare(path, &host)) return error;
    struct stat st {};
    if (lstat(host.c_str(), &st) != 0) return ErrnoToAfc(errno);
    // Whatever is not a directory is reported as a regular file. The time is given in nanoseconds
    // but has whole-second precision: an st_mtime of 2 becomes 2000000000.
    info = {{"st_size", std::to_string(st.st_size)},
            {"st_blocks", std::to_string(st.st_blocks)},
            {"st_nlink", std::to_string(st.st_nlink)},
            {"st_ifmt", S_ISDIR(st.st_mode) ? "S_IFDIR" : "S_IFREG"},
            {"st_mtime", std::to_string(static_cast<std::uint64_t>(st.st_mtime) * 1000000000ull)}};
    return 0;
  }

  std::int32_t ReadDirectory(const std::string& path, std::vector<std::string>& names) override {
    std::string host;
    if (std::int32_t error = Prepare(path, &host)) return error;
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrnoToAfc(errno);
    // On success the stream owns fd and closedir closes it; only when fdopendir fails must fd be
    // closed by hand.
    DIR* dir = fdopendir(fd);
    if (!dir) {
      close(fd);
      return kAfcIoError;
    }
    std::vector<std::string> entries;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") entries.push_back(name);
    }
    closedir(dir);
    // readdir gives no particular order, so sorting makes the listing repeatable. names is
    // replaced only after the directory was opened and read; the error returns leave it untouched.
    std::sort(entries.begin(), entries.end());
    // The phone lists its own and its parent's entry first.
    names = {".", ".."};
    names.insert(names.end(), entries.begin(), entries.end());
    return 0;
  }

  std::int32_t MakeDirectory(const std::string& path) override {
    std::string host;
    if (std::int32_t error = Prepare(path, &host)) return error;
    if (mkdir(host.c_str(), 0755) == 0) return 0;
    struct stat st {};
    // Making a directory that already exists counts as success, while a file of that name still
    // gives kAfcObjectExists.
    if (errno == EEXIST && lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return ErrnoToAfc(errno);
  }

  std::int32_t RemovePath(const std::string& path) override {
    std::string host;
    if (std::int32_t error = Prepare(path, &host)) return error;
    // Resolve returns exactly root_ for "/" and also for a path such as "/a/..", so comparing host
    // paths catches every spelling.
    if (host == device_->root()) return kAfcPermissionDenied;  // the partition itself stays
    struct stat st {};
    if (lstat(host.c_str(), &st) != 0) return ErrnoToAfc(errno);
    // rmdir removes only an empty directory; there is no recursive removal, so callers must delete
    // the contents first.
    int result = S_ISDIR(st.st_mode) ? rmdir(host.c_str()) : unlink(host.c_str());
    return result == 0 ? 0 : ErrnoToAfc(errno);
  }

  std::int32_t RenamePath(const std::string& from, const std::string& to) override {
    std::string hostFrom, hostTo;
    if (std::int32_t error = Prepare(from, &hostFrom)) return error;
    if (std::int32_t error = Prepare(to, &hostTo)) return error;
    if (hostFrom == device_->root() || hostTo == device_->root()) return kAfcPermissionDenied;
    // As rename does on the host, this replaces an existing file at the destination.
    return rename(hostFrom.c_str(), hostTo.c_str()) == 0 ? 0 : ErrnoToAfc(errno);
  }

  std::int32_t FileOpen(const std::string& path, std::uint32_t mode, std::uint64_t* file) override {
    std::string host;
    if (std::int32_t error = Prepare(path, &host)) return error;
    // O_NOFOLLOW makes the open itself fail if the last component is a link, even one put there
    // after Resolve looked.
    int flags = O_CLOEXEC | O_NOFOLLOW;
    switch (mode) {
      case kAfcModeRead:
        flags |= O_RDONLY;
        break;
      case kAfcModeReadWrite:
        flags |= O_RDWR | O_CREAT;
        break;
      case kAfcModeWrite:
        // Only this mode empties an existing file; read-write creates a missing file but keeps the
        // old contents.
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
      default:
        return kAfcInvalidArgument;
    }
    struct stat st {};
    // Opening a directory read-only would succeed on the host, so it has to be turned away before
    // open.
    if (lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kAfcObjectIsDirectory;
    int fd = open(host.c_str(), flags, 0644);
    if (fd < 0) return ErrnoToAfc(errno);
    std::lock_guard lock(mutex_);
    // The number comes from the device and not from this channel, because it also names the owner
    // of a lock and so must differ between channels.
    std::uint64_t ref = device_->NewFileRef();
    files_[ref] = OpenFile{fd, host};
    device_->AddOpenFile(1);
    *file = ref;
    return 0;
  }

  // On entry *length is the size of the buffer, on return the number of bytes read, which may be
  // smaller and is 0 at the end of the file. On failure it keeps its old value.
  std::int32_t FileRead(std::uint64_t file, void* buffer, std::uint32_t* length) override {
    int fd = Descriptor(file);
    if (fd < 0) return kAfcBadHandle;
    if (!device_->Usable(generation_)) return kAfcNotConnected;
    ssize_t got;
    do {
      got = read(fd, buffer, *length);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return ErrnoToAfc(errno);
    *length = static_cast<std::uint32_t>(got);
    return 0;
  }

  std::int32_t FileWrite(std::uint64_t file, const void* buffer, std::uint32_t length) override {
    int fd = Descriptor(file);
    if (fd < 0) return kAfcBadHandle;
    if (!device_->Usable(generation_)) return kAfcNotConnected;
    const char* bytes = static_cast<const char*>(buffer);
    // write may take only part of the data: with 10 bytes to go and 4 taken, the next round starts
    // 4 bytes on with 6 left. A write that takes nothing is reported as no space, which also keeps
    // the loop from spinning. A length of 0 succeeds without a write.
    while (length > 0) {
      ssize_t put = write(fd, bytes, length);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return ErrnoToAfc(put < 0 ? errno : ENOSPC);
      bytes += put;
      length -= static_cast<std::uint32_t>(put);
    }
    return 0;
  }

  std::int32_t FileClose(std::uint64_t file) override {
    std::lock_guard lock(mutex_);
    auto it = files_.find(file);
    if (it == files_.end()) return kAfcBadHandle;
    // The reference is released before the connection is checked, so closing after an unplug still
    // frees the host descriptor although the caller gets kAfcNotConnected.
    Release(it->first, it->second);
    files_.erase(it);
    return device_->Usable(generation_) ? 0 : kAfcNotConnected;
  }

  // The lock is also taken on the file itself (flock), so that programs that simulate the
  // same phone folder, each in its own process, meet one lock as on one real phone.
  std::int32_t FileLock(std::uint64_t file, bool lock) override {
    std::string host;
    int fd;
    {
      std::lock_guard guard(mutex_);
      auto it = files_.find(file);
      if (it == files_.end()) return kAfcBadHandle;
      host = it->second.hostPath;
      fd = it->second.fd;
    }
    if (!device_->Usable(generation_)) return kAfcNotConnected;
    if (lock) {
      // The device's table is asked first: it knows which reference holds the lock, and lets the
      // holder lock again. If flock then fails because another process has the file, the table
      // entry is taken back, or the path would stay locked here by a reference that never got it.
      if (!device_->TryLock(host, file)) return kAfcOpWouldBlock;
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
      device_->Unlock(host, file);
      return kAfcOpWouldBlock;
    }
    // A reference that does not hold the lock gets an error, and its flock state is left alone.
    if (!device_->Unlock(host, file)) return kAfcInvalidArgument;
    flock(fd, LOCK_UN);
    return 0;
  }

 private:
  struct OpenFile {
    int fd;
    std::string hostPath;
  };

  // Common start of the calls that take a path: a lost connection is reported before the path is
  // looked at, so a bad path on an unplugged phone gives kAfcNotConnected.
  std::int32_t Prepare(const std::string& path, std::string* host) {
    if (!device_->Usable(generation_)) return kAfcNotConnected;
    return device_->Resolve(path, host);
  }

  int Descriptor(std::uint64_t file) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(file);
    return it == files_.end() ? -1 : it->second.fd;
  }

  // Called with mutex_ held: closing a reference gives up its lock, as on the phone.
  void Release(std::uint64_t ref, const OpenFile& file) {
    // Does nothing unless ref is the owner. After a detach has cleared the table, a newer
    // reference may hold the same path, and closing the old one must not take that lock away.
    // Closing the descriptor ends its flock.
    device_->Unlock(file.hostPath, ref);
    close(file.fd);
    device_->AddOpenFile(-1);
  }

  std::shared_ptr<SimulatedDevice> device_;
  const std::uint64_t generation_;
  std::mutex mutex_;  // guards files_
  std::map<std::uint64_t, OpenFile> files_;
};

// A started service before its use is settled. An AFC service can be turned into a file channel
// once; a notification service accepts posts instead. The service and the channel taken from it
// each count as a connection, so the count is 2 while both exist.
class SimulatedService : public ServiceChannel {
 public:
  SimulatedService(std::shared_ptr<SimulatedDevice> device, std::uint64_t generation, bool isAfc)
      : device_(std::move(device)), generation_(generation), isAfc_(isAfc) {
    device_->AddConnection(1);
  }
  ~SimulatedService() override { device_->AddConnection(-1); }

  std::unique_ptr<AfcChannel> TakeAfc() override {
    // A second call gets null, so one service never yields two file channels.
    if (!isAfc_ || taken_) return nullptr;
    taken_ = true;
    return std::make_unique<SimulatedAfc>(device_, generation_);
  }

  std::int32_t PostNotification(const std::string& name) override {
    if (isAfc_) return kAmdError;
    if (!device_->Usable(generation_)) return kAmdError;
    device_->Post(name);
    return 0;
  }

 private:
  std::shared_ptr<SimulatedDevice> device_;
  const std::uint64_t generation_;
  const bool isAfc_;
  bool taken_ = false;
};

}  // namespace

SimulatedDevice::SimulatedDevice(std::string mediaFolder)
    : root_(std::move(mediaFolder)),
      values_{{"DeviceName", "iPhone"},
              {"ProductType", "iPhone3,1"},
              {"SerialNumber", "SIM0000001"},
              {"ProductVersion", "6.1"}} {}

SimulatedDevice::~SimulatedDevice() = default;

std::int32_t SimulatedDevice::Connect() {
  std::lock_guard lock(mutex_);
  if (!attached_) return kAmdError;
  connected_ = true;
  return 0;
}

bool SimulatedDevice::IsPaired() {
  std::lock_guard lock(mutex_);
  return paired_;
}

// Pairing can be checked only on a connected phone; without Connect this fails even when paired.
std::int32_t SimulatedDevice::ValidatePairing() {
  std::lock_guard lock(mutex_);
  return connected_ && paired_ ? 0 : kAmdError;
}

std::int32_t SimulatedDevice::StartSession() {
  std::lock_guard lock(mutex_);
  if (!connected_ || !paired_) return kAmdError;
  sessionStarted_ = true;
  return 0;
}

std::int32_t SimulatedDevice::StartService(const std::string& name,
                                           std::unique_ptr<ServiceChannel>* service) {
  // The generation is copied in a scope of its own because the SimulatedService constructor calls
  // AddConnection, which takes mutex_ again; still holding it there would deadlock.
  // shared_from_this needs the device to be owned by a shared_ptr.
  std::uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    if (!sessionStarted_ || !attached_) return kAmdError;
    generation = generation_;
  }
  if (name != kAfcService && name != kNotificationProxyService) return kAmdError;
  *service = std::make_unique<SimulatedService>(shared_from_this(), generation, name == kAfcService);
  return 0;
}

// Ends the session but leaves generation_ as it is, so channels already opened keep working; only
// a detach cuts them off.
void SimulatedDevice::Disconnect() {
  std::lock_guard lock(mutex_);
  connected_ = false;
  sessionStarted_ = false;
}

std::int32_t SimulatedDevice::CopyValue(const std::string& key, std::string* value) {
  std::lock_guard lock(mutex_);
  // Lockdown answers values only inside a session.
  if (!attached_ || !sessionStarted_) return kAmdError;
  auto it = values_.find(key);
  if (it == values_.end()) return kAmdError;
  *value = it->second;
  return 0;
}

void SimulatedDevice::SetValue(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  if (value.empty())
    values_.erase(key);
  else
    values_[key] = value;
}

// Consulted with a call's name, it returns the result to fail with, or nullopt to let the call
// run. The order matters: the call is counted and the unplug countdown moves first, then a planned
// exception wins over the any-call fault, which wins over the fault set for this name. A plan that
// is not reached does not advance.
std::optional<std::int32_t> SimulatedDevice::Fault(const std::string& call) {
  std::lock_guard lock(mutex_);
  ++callCounts_[call];
  ++totalCalls_;
  // With a skip of 2 the first two calls lower the countdown to 1 and 0, and the third finds 0 and
  // raises the flag. The phone is not detached here: attached_ changes only through SetAttached.
  if (unplugIn_ == 0) {
    unplugIn_ = -1;
    unplugDue_ = true;
  } else if (unplugIn_ > 0) {
    --unplugIn_;
  }
  if (auto thrown = throws_.find(call); thrown != throws_.end()) {
    // Built before the erase, which destroys the text it is made from. Erasing first and then
    // throwing makes the exception happen once.
    std::runtime_error error(thrown->second);
    throws_.erase(thrown);
    throw error;
  }
  // While its skip is being used up, the call still falls through to the plan for its own name.
  if (anyCall_.count != 0) {
    if (anyCall_.skip > 0) {
      --anyCall_.skip;
    } else {
      if (anyCall_.count > 0) --anyCall_.count;
      return anyCall_.result;
    }
  }
  auto it = faults_.find(call);
  if (it == faults_.end()) return std::nullopt;
  // With skip 1 and count 2, the first call runs normally, the second and third return the result,
  // and the fourth finds count 0 and runs normally again. A negative count is never lowered, so it
  // fails without end.
  FaultPlan& plan = it->second;
  if (plan.skip > 0) {
    --plan.skip;
    return std::nullopt;
  }
  if (plan.count == 0) return std::nullopt;
  if (plan.count > 0) --plan.count;
  return plan.result;
}

void SimulatedDevice::SetAttached(bool attached) {
  std::lock_guard lock(mutex_);
  // Acts only on a real change from attached to detached; a repeated detach does not raise the
  // generation. A channel opened in generation 0 finds 1 after the detach and stays unusable once
  // the phone is back.
  if (attached_ && !attached) {
    ++generation_;
    connected_ = false;
    sessionStarted_ = false;
    locks_.clear();  // a phone drops the locks of the connections it lost
  }
  attached_ = attached;
}

void SimulatedDevice::SetSpace(std::uint64_t totalBytes, std::uint64_t freeBytes) {
  std::lock_guard lock(mutex_);
  totalBytes_ = totalBytes;
  freeBytes_ = freeBytes;
}

bool SimulatedDevice::SetPaired(bool paired) {
  std::lock_guard lock(mutex_);
  // Worked out before paired_ is overwritten, since it compares the old state with the new one.
  const bool newlyPaired = paired && !paired_ && attached_;
  paired_ = paired;
  return newlyPaired;
}

void SimulatedDevice::SetFault(const std::string& call, std::int32_t skip, std::int32_t count,
                               std::int32_t result) {
  std::lock_guard lock(mutex_);
  faults_[call] = FaultPlan{std::max(skip, 0), count, result};
}

void SimulatedDevice::SetFaultAtCall(std::int32_t skip, std::int32_t count, std::int32_t result) {
  std::lock_guard lock(mutex_);
  anyCall_ = FaultPlan{std::max(skip, 0), count, result};
}

void SimulatedDevice::SetThrow(const std::string& call, const std::string& what) {
  std::lock_guard lock(mutex_);
  throws_[call] = what;
}

void SimulatedDevice::SetUnplugAtCall(std::int32_t skip) {
  std::lock_guard lock(mutex_);
  // Every negative skip is stored as -1, the value for no plan. A flag left from an earlier plan
  // is dropped with it.
  unplugIn_ = skip < 0 ? -1 : skip;
  unplugDue_ = false;
}

bool SimulatedDevice::TakeUnplug() {
  std::lock_guard lock(mutex_);
  // Reading and clearing happen in one step under the lock, so of several callers only one sees
  // true.
  return std::exchange(unplugDue_, false);
}

// Call counts are kept; they have their own reset.
void SimulatedDevice::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
  throws_.clear();
  anyCall_ = FaultPlan{0, 0, 0};
  unplugIn_ = -1;
  unplugDue_ = false;
}

std::int32_t SimulatedDevice::CallCount(const std::string& call) {
  std::lock_guard lock(mutex_);
  auto it = callCounts_.find(call);
  return it == callCounts_.end() ? 0 : it->second;
}

std::int32_t SimulatedDevice::TotalCallCount() {
  std::lock_guard lock(mutex_);
  return totalCalls_;
}

void SimulatedDevice::ClearCallCounts() {
  std::lock_guard lock(mutex_);
  callCounts_.clear();
  totalCalls_ = 0;
}

std::int32_t SimulatedDevice::OpenFileCount() {
  std::lock_guard lock(mutex_);
  return openFiles_;
}

std::int32_t SimulatedDevice::OpenConnectionCount() {
  std::lock_guard lock(mutex_);
  return openConnections_;
}

bool SimulatedDevice::IsConnected() {
  std::lock_guard lock(mutex_);
  return connected_;
}

std::string SimulatedDevice::NotificationLog() {
  std::lock_guard lock(mutex_);
  return notificationLog_;
}

void SimulatedDevice::ClearNotificationLog() {
  std::lock_guard lock(mutex_);
  notificationLog_.clear();
}

// Turns a device path into a host path by working on its text first: "/a/./b/../c/" becomes root_
// + "/a/c", and "/" becomes root_ itself. Takes no lock, as it reads only root_, which never
// changes.
std::int32_t SimulatedDevice::Resolve(const std::string& devicePath, std::string* hostPath) const {
  if (devicePath.empty() || devicePath[0] != '/') return kAfcInvalidArgument;
  std::vector<std::string> parts;
  std::size_t start = 1;
  while (start <= devicePath.size()) {
    std::size_t slash = devicePath.find('/', start);
    if (slash == std::string::npos) slash = devicePath.size();
    std::string part = devicePath.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return kAfcPermissionDenied;  // above the top of the partition
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string path = root_;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    path += '/';
    path += parts[i];
    // A link could lead out of the partition: refused wherever it stands.
    struct stat st {};
    // A component that does not exist passes, so that paths about to be created can be resolved.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return kAfcPermissionDenied;
  }
  if (hostPath) *hostPath = path;
  return 0;
}

bool SimulatedDevice::Usable(std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  return attached_ && generation == generation_;
}

void SimulatedDevice::GetSpace(std::uint64_t* totalBytes, std::uint64_t* freeBytes) {
  // Both figures are read under one lock, so they belong to the same SetSpace call.
  std::lock_guard lock(mutex_);
  *totalBytes = totalBytes_;
  *freeBytes = freeBytes_;
}

void SimulatedDevice::AddConnection(int delta) {
  std::lock_guard lock(mutex_);
  openConnections_ += delta;
}

void SimulatedDevice::AddOpenFile(int delta) {
  std::lock_guard lock(mutex_);
  openFiles_ += delta;
}

void SimulatedDevice::Post(const std::string& name) {
  std::lock_guard lock(mutex_);
  notificationLog_ += name;
  notificationLog_ += '\n';
}

bool SimulatedDevice::TryLock(const std::string& hostPath, std::uint64_t owner) {
  std::lock_guard lock(mutex_);
  auto it = locks_.find(hostPath);
  // Never waits. The owner may ask again and gets true, but nothing is counted: a single Unlock
  // frees the path.
  if (it != locks_.end()) return it->second == owner;
  locks_[hostPath] = owner;
  return true;
}

bool SimulatedDevice::Unlock(const std::string& hostPath, std::uint64_t owner) {
  std::lock_guard lock(mutex_);
  auto it = locks_.find(hostPath);
  if (it == locks_.end() || it->second != owner) return false;
  locks_.erase(it);
  return true;
}

std::uint64_t SimulatedDevice::NewFileRef() {
  std::lock_guard lock(mutex_);
  // Numbers start at 1 and are not reused, even after a detach, so an old reference cannot be
  // taken for a newer one.
  return nextFileRef_++;
}

}  // namespace mobiledevice
