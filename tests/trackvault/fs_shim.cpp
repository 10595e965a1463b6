/*
 * Stands in for the C library's file calls in the program it is linked into, so that a test can
 * count, trace, fail or garble those that touch one folder tree. An exported call goes through an
 * open, descriptor or path helper, which passes it straight on unless the shim is armed and the
 * target is on the device; otherwise the verdict is taken first and the real function, found with
 * dlsym, runs after it. Arming starts a fresh count and trace, which stay readable after
 * disarming. The shared state is guarded by one recursive mutex, held across the real call so that
 * descriptor numbers and records stay in step.
 */
#include "tests/trackvault/fs_shim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace fsshim {
namespace {

// Arm replaces this whole, so a new run inherits no count, trace or descriptor. Descriptors still
// open from an earlier run then pass uncounted.
struct State {
  bool armed = false;
  std::string root;
  Mode mode = Mode::kCount;
  // Counted from 1, because Decide raises calls before it compares: k = 1 names the first call on
  // the device.
  long k = 0;
  long calls = 0;
  std::string pattern;
  std::map<int, std::string> fds;  // descriptors open on the device, with their paths
  std::set<FILE*> files;
  std::vector<std::string> trace;
  // Compared with the whole target of a call. Descriptor calls give a number there and stream
  // calls the word FILE, so a full path is met by calls that name a path.
  std::string hookPath;
  std::function<void()> hook;
};
// Made on first use and never destroyed: the shim is called before the program's statics are
// made, and after they are gone (GLib's, libgpod's and the sanitizers' exit handlers).
std::recursive_mutex& StateMutex() {  // guards the state and the folders
  // Recursive because wrappers such as openat hold it while the helper they call locks it again,
  // and because a hook may make file calls of its own from inside Decide.
  static auto* mutex = new std::recursive_mutex;
  return *mutex;
}
State& TheState() {
  static auto* state = new State;
  return *state;
}
// Folders opened anywhere (armed or not), with their paths: the calls relative to them name
// files by those paths.
std::map<int, std::string>& Folders() {
  // Kept apart from State, which Arm replaces: a folder opened before arming must still resolve
  // the relative calls made after it.
  static auto* folders = new std::map<int, std::string>;
  return *folders;
}
// Atomic because syscall reads it before taking the mutex. Arm does not reset it.
std::atomic<bool> withoutOpenat2{false};

bool OpensFolder(int flags) { return (flags & (O_DIRECTORY | O_PATH)) != 0; }

// The path a call relative to `dir` reaches.
std::string At(int dir, const char* path) {
  if (path == nullptr) return {};
  // A path relative to the working folder stays relative, so it does not match an absolute root.
  if (path[0] == '/' || dir == AT_FDCWD) return path;
  auto found = Folders().find(dir);
  if (found == Folders().end()) return path;
  const std::string& base = found->second;
  // With "/tmp/pod" or "/tmp/pod/" as base, "a/b" gives "/tmp/pod/a/b" in both cases; the prefix
  // test and the trace rely on this full form.
  return base.empty() || base.back() == '/' ? base + path : base + "/" + path;
}

// Finds the next definition after this program's own; a plain call by name would come back into
// the wrapper. The pointer is copied as bytes because dlsym returns an object pointer, and callers
// keep the result in a static so the lookup runs once.
template <class F>
F Real(const char* name) {
  static_assert(sizeof(F) == sizeof(void*));
  void* symbol = dlsym(RTLD_NEXT, name);
  F f;
  std::memcpy(&f, &symbol, sizeof f);
  return f;
}

// A plain prefix test: the root "/tmp/pod/" leaves out "/tmp/pod2/x", while "/tmp/pod" would take
// it in. An empty root matches nothing.
bool Under(const char* path) {
  return path != nullptr && !TheState().root.empty() &&
         std::strncmp(path, TheState().root.c_str(), TheState().root.size()) == 0;
}

// Tells which calls a full device refuses: kCreate and kWrite need space, kOther does not.
enum class Kind { kOther, kCreate, kWrite };
enum class Verdict { kPass, kFail };

// Counts one call on the device and says whether it fails; sets errno when it does.
Verdict Decide(const char* name, const std::string& what, Kind kind) {
  const long n = ++TheState().calls;
  // Recorded before the verdict, so failed calls are in the trace too and a pattern can match the
  // call's name as well as its path.
  TheState().trace.push_back(std::string(name) + " " + what);
  if (TheState().hook && what == TheState().hookPath) {
    // Moved out and cleared first so that it runs once. The shim is disarmed meanwhile, so the
    // hook's own file calls are neither counted nor failed, and files it opens are not tracked.
    const std::function<void()> hook = std::move(TheState().hook);
    TheState().hook = nullptr;
    TheState().armed = false;
    hook();
    TheState().armed = true;
  }
  bool fail = false;
  int error = EIO;
  // With k = 3, kFailOnce fails call 3 alone, kFrozenFromK fails call 3 and all later ones, and
  // kFullFromK fails from call 3 on only what creates or writes, with ENOSPC instead of EIO.
  switch (TheState().mode) {
    case Mode::kCount:
      break;
    case Mode::kFailOnce:
      fail = n == TheState().k;
      break;
    case Mode::kFullFromK:
      fail = n >= TheState().k && kind != Kind::kOther;
      error = ENOSPC;
      break;
    case Mode::kFrozenFromK:
      fail = n >= TheState().k;
      break;
    case Mode::kFailMatching:
      fail = TheState().trace.back().find(TheState().pattern) != std::string::npos;
      break;
    // Nothing fails in this mode; the damage is done in write.
    case Mode::kGarbleMatching:
      break;
    case Mode::kFrozenFromMatching:
      if (TheState().trace.back().find(TheState().pattern) != std::string::npos) {
        // The first match turns the mode into kFrozenFromK at this very call, so the matching call
        // fails here and later ones fail by their number, whatever they touch.
        TheState().mode = Mode::kFrozenFromK;
        TheState().k = n;
      }
      fail = TheState().mode == Mode::kFrozenFromK;
      break;
  }
  if (fail) errno = error;
  return fail ? Verdict::kFail : Verdict::kPass;
}

bool Writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }
Kind OpenKind(int flags) {
  // O_CREAT decides first, so opening an existing file with it still counts as creating.
  return (flags & O_CREAT) ? Kind::kCreate : Writes(flags) ? Kind::kWrite : Kind::kOther;
}
Kind FopenKind(const char* mode) {
  // "w+" counts as creating because the letter is tested before the plus; "r+" counts as writing
  // and "rb" as neither.
  return mode != nullptr && (std::strchr(mode, 'w') || std::strchr(mode, 'a')) ? Kind::kCreate
         : mode != nullptr && std::strchr(mode, '+')                           ? Kind::kWrite
                                                                               : Kind::kOther;
}

template <class Open>
int OpenTracked(const char* name, const char* path, int flags, Open open) {
  std::lock_guard lock(StateMutex());
  if (!TheState().armed || !Under(path)) {
    const int fd = open();
    if (fd >= 0 && OpensFolder(flags)) Folders()[fd] = path;
    return fd;
  }
  // The real open is not made, so a refused call neither creates nor truncates the file.
  if (Decide(name, path, OpenKind(flags)) == Verdict::kFail) return -1;
  int fd = open();
  if (fd >= 0) {
    if (OpensFolder(flags)) Folders()[fd] = path;
    // A folder opened only as a place to name files from has nothing to flush or close.
    if ((flags & O_PATH) == 0) TheState().fds[fd] = path;
    // Gives an entry such as "open /tmp/pod/x =7", which ties later entries like "write 7" to
    // their path. The lock is still held, so the last entry is this call's own.
    TheState().trace.back() += " =" + std::to_string(fd);
  }
  return fd;
}

// A call on a descriptor of the device: `run` does the real call.
template <class Result, class Run>
Result OnFd(const char* name, int fd, Kind kind, Result failed, Run run) {
  std::lock_guard lock(StateMutex());
  if (!TheState().armed || TheState().fds.count(fd) == 0) return run();
  if (Decide(name, std::to_string(fd), kind) == Verdict::kFail) return failed;
  return run();
}

template <class Run>
int OnPath(const char* name, const char* path, Kind kind, Run run) {
  std::lock_guard lock(StateMutex());
  if (!TheState().armed || !Under(path)) return run();
  if (Decide(name, path, kind) == Verdict::kFail) return -1;
  return run();
}

mode_t ModeOf(int flags, va_list args) {
  // O_TMPFILE shares bits with O_DIRECTORY, so the whole mask is compared; a nonzero test would
  // read a mode argument that a plain folder open never passed.
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

void Arm(const std::string& root, Mode mode, long k, const std::string& pattern) {
  std::lock_guard lock(StateMutex());
  TheState() = State{};
  TheState().root = root;
  TheState().mode = mode;
  TheState().k = k;
  TheState().pattern = pattern;
  TheState().armed = true;
}

void BeforeFirstCallOn(const std::string& root, const std::string& path, std::function<void()> action) {
  std::lock_guard lock(StateMutex());
  // Arm clears any hook, so the path and action are set after it. The outer lock keeps other
  // threads' calls from slipping in between.
  Arm(root, Mode::kCount, 0);
  TheState().hookPath = path;
  TheState().hook = std::move(action);
}

void Disarm() {
  std::lock_guard lock(StateMutex());
  TheState().armed = false;
}

void WithoutOpenat2(bool without) { withoutOpenat2 = without; }

void FreezeNow() {
  std::lock_guard lock(StateMutex());
  TheState().mode = Mode::kFrozenFromK;
  // After 12 calls k becomes 13, so the next call on the device is the first to fail. The count
  // and trace go on.
  TheState().k = TheState().calls + 1;
}

long Calls() {
  std::lock_guard lock(StateMutex());
  return TheState().calls;
}

std::vector<std::string> Trace() {
  std::lock_guard lock(StateMutex());
  return TheState().trace;
}

}  // namespace fsshim

using fsshim::Kind;

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = fsshim::ModeOf(flags, args);
  va_end(args);
  static auto real = fsshim::Real<int (*)(const char*, int, ...)>("open");
  // Traced as "open" like its variants, so patterns and counts do not depend on which entry point
  // the caller was built against.
  return fsshim::OpenTracked("open", path, flags, [&] { return real(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = fsshim::ModeOf(flags, args);
  va_end(args);
  static auto real = fsshim::Real<int (*)(const char*, int, ...)>("open64");
  return fsshim::OpenTracked("open", path, flags, [&] { return real(path, flags, mode); });
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = fsshim::ModeOf(flags, args);
  va_end(args);
  static auto real = fsshim::Real<int (*)(int, const char*, int, ...)>("openat");
  std::lock_guard lock(fsshim::StateMutex());
  // The full path serves only the matching and the trace; the real call gets the caller's own
  // folder and path.
  const std::string full = fsshim::At(dir, path);
  return fsshim::OpenTracked("open", full.c_str(), flags, [&] { return real(dir, path, flags, mode); });
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = fsshim::ModeOf(flags, args);
  va_end(args);
  static auto real = fsshim::Real<int (*)(int, const char*, int, ...)>("openat64");
  std::lock_guard lock(fsshim::StateMutex());
  const std::string full = fsshim::At(dir, path);
  return fsshim::OpenTracked("open", full.c_str(), flags, [&] { return real(dir, path, flags, mode); });
}

// openat2 has no C library wrapper: it is reached through syscall, which passes every other
// call straight on.
long syscall(long number, ...) {
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& value : a) value = va_arg(args, long);
  va_end(args);
  static auto real = fsshim::Real<long (*)(long, ...)>("syscall");
  if (number != SYS_openat2) return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
  if (fsshim::withoutOpenat2) {
    // What a kernel without openat2 answers. It is given armed or not, and is not counted.
    errno = ENOSYS;
    return -1;
  }
  const int dir = static_cast<int>(a[0]);
  const auto* path = reinterpret_cast<const char*>(a[1]);
  const auto* how = reinterpret_cast<const open_how*>(a[2]);
  std::lock_guard lock(fsshim::StateMutex());
  const std::string full = fsshim::At(dir, path);
  return fsshim::OpenTracked("open", full.c_str(), static_cast<int>(how->flags),
                             [&] { return static_cast<int>(real(number, a[0], a[1], a[2], a[3])); });
}

// glibc's entry point for fortified two-argument opens, which would otherwise go past the shim.
int __open_2(const char* path, int flags) {
  static auto real = fsshim::Real<int (*)(const char*, int)>("__open_2");
  return fsshim::OpenTracked("open", path, flags, [&] { return real(path, flags); });
}

int __open64_2(const char* path, int flags) {
  static auto real = fsshim::Real<int (*)(const char*, int)>("__open64_2");
  return fsshim::OpenTracked("open", path, flags, [&] { return real(path, flags); });
}

FILE* fopen(const char* path, const char* mode) {
  static auto real = fsshim::Real<FILE* (*)(const char*, const char*)>("fopen");
  std::lock_guard lock(fsshim::StateMutex());
  if (!fsshim::TheState().armed || !fsshim::Under(path)) return real(path, mode);
  if (fsshim::Decide("fopen", path, fsshim::FopenKind(mode)) == fsshim::Verdict::kFail) return nullptr;
  FILE* file = real(path, mode);
  // The stream is tracked by its pointer and its descriptor is not recorded, so descriptor calls
  // on it pass uncounted.
  if (file != nullptr) fsshim::TheState().files.insert(file);
  return file;
}

FILE* fopen64(const char* path, const char* mode) { return fopen(path, mode); }

ssize_t write(int fd, const void* data, size_t size) {
  static auto real = fsshim::Real<ssize_t (*)(int, const void*, size_t)>("write");
  {
    std::lock_guard lock(fsshim::StateMutex());
    auto found = fsshim::TheState().fds.find(fd);
    constexpr size_t kGarbled = 512;
    // The pattern is sought in the path the descriptor was opened with, not in the trace entry,
    // which holds only the number.
    if (fsshim::TheState().armed && fsshim::TheState().mode == fsshim::Mode::kGarbleMatching &&
        found != fsshim::TheState().fds.end() &&
        found->second.find(fsshim::TheState().pattern) != std::string::npos && size > 2 * kGarbled) {
      // The device takes the data and keeps something else, without a word.
      std::string copy(static_cast<const char*>(data), size);
      // A 4096-byte write keeps bytes 0 to 511, loses 512 to 1023 to zeros and keeps the rest, yet
      // reports 4096 written. Writes of 1024 bytes or less go through unchanged.
      std::memset(copy.data() + kGarbled, 0, kGarbled);
      fsshim::Decide("write", std::to_string(fd), Kind::kWrite);
      return real(fd, copy.data(), size);
    }
  }
  return fsshim::OnFd("write", fd, Kind::kWrite, static_cast<ssize_t>(-1),
                      [&] { return real(fd, data, size); });
}

// Flushes on the device are counted and can fail, but never wait for the disk: what they
// order is seen in the trace, and the sweep runs thousands of them.
int fsync(int fd) {
  static auto real = fsshim::Real<int (*)(int)>("fsync");
  std::lock_guard lock(fsshim::StateMutex());
  if (!fsshim::TheState().armed || fsshim::TheState().fds.count(fd) == 0) return real(fd);
  return fsshim::OnFd("fsync", fd, Kind::kOther, -1, [] { return 0; });
}

int fdatasync(int fd) {
  static auto real = fsshim::Real<int (*)(int)>("fdatasync");
  std::lock_guard lock(fsshim::StateMutex());
  if (!fsshim::TheState().armed || fsshim::TheState().fds.count(fd) == 0) return real(fd);
  return fsshim::OnFd("fdatasync", fd, Kind::kOther, -1, [] { return 0; });
}

int syncfs(int fd) {
  static auto real = fsshim::Real<int (*)(int)>("syncfs");
  std::lock_guard lock(fsshim::StateMutex());
  if (!fsshim::TheState().armed || fsshim::TheState().fds.count(fd) == 0) return real(fd);
  return fsshim::OnFd("syncfs", fd, Kind::kOther, -1, [] { return 0; });
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
  static auto real = fsshim::Real<int (*)(int, int, off_t, off_t)>("fallocate");
  return fsshim::OnFd("fallocate", fd, Kind::kWrite, -1, [&] { return real(fd, mode, offset, length); });
}

int fallocate64(int fd, int mode, off_t offset, off_t length) { return fallocate(fd, mode, offset, length); }

int close(int fd) {
  static auto real = fsshim::Real<int (*)(int)>("close");
  std::lock_guard lock(fsshim::StateMutex());
  // Forgotten even when disarmed, since the system may give the same number to the next file
  // opened.
  fsshim::Folders().erase(fd);
  // The erase comes first in the test so that it also happens when disarmed.
  if (fsshim::TheState().fds.erase(fd) == 0 || !fsshim::TheState().armed) return real(fd);
  // The descriptor goes in every case; a failure is what the caller hears.
  bool fail = fsshim::Decide("close", std::to_string(fd), Kind::kOther) == fsshim::Verdict::kFail;
  // The real close may change errno, so the injected error is kept aside and put back.
  int saved = errno;
  int result = real(fd);
  if (!fail) return result;
  errno = saved;
  return -1;
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* file) {
  static auto real = fsshim::Real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  std::lock_guard lock(fsshim::StateMutex());
  if (!fsshim::TheState().armed || fsshim::TheState().files.count(file) == 0)
    return real(data, size, count, file);
  // Returns 0 items, and nothing reaches the stream's buffer.
  if (fsshim::Decide("fwrite", "FILE", Kind::kWrite) == fsshim::Verdict::kFail) return 0;
  return real(data, size, count, file);
}

int fclose(FILE* file) {
  static auto real = fsshim::Real<int (*)(FILE*)>("fclose");
  std::lock_guard lock(fsshim::StateMutex());
  if (fsshim::TheState().files.erase(file) == 0 || !fsshim::TheState().armed) return real(file);
  bool fail = fsshim::Decide("fclose", "FILE", Kind::kOther) == fsshim::Verdict::kFail;
  int saved = errno;
  // Runs even when a failure is reported, so the stream is released and its buffered data still
  // goes out.
  int result = real(file);
  if (!fail) return result;
  errno = saved;
  return EOF;
}

int rename(const char* from, const char* to) {
  static auto real = fsshim::Real<int (*)(const char*, const char*)>("rename");
  // Judged by the old name alone. As kOther it still works on a full device.
  return fsshim::OnPath("rename", from, Kind::kOther, [&] { return real(from, to); });
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static auto real = fsshim::Real<int (*)(int, const char*, int, const char*)>("renameat");
  std::lock_guard lock(fsshim::StateMutex());
  const std::string full = fsshim::At(fromDir, from);
  return fsshim::OnPath("rename", full.c_str(), Kind::kOther, [&] { return real(fromDir, from, toDir, to); });
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  static auto real = fsshim::Real<int (*)(int, const char*, int, const char*, int)>("linkat");
  std::lock_guard lock(fsshim::StateMutex());
  // Judged by the new name, since that is where an entry is made; the source may lie outside the
  // device.
  const std::string full = fsshim::At(toDir, to);
  return fsshim::OnPath("link", full.c_str(), Kind::kCreate,
                        [&] { return real(fromDir, from, toDir, to, flags); });
}

int unlinkat(int dir, const char* path, int flags) {
  static auto real = fsshim::Real<int (*)(int, const char*, int)>("unlinkat");
  std::lock_guard lock(fsshim::StateMutex());
  const std::string full = fsshim::At(dir, path);
  return fsshim::OnPath("unlink", full.c_str(), Kind::kOther, [&] { return real(dir, path, flags); });
}

int link(const char* from, const char* to) {
  static auto real = fsshim::Real<int (*)(const char*, const char*)>("link");
  return fsshim::OnPath("link", to, Kind::kCreate, [&] { return real(from, to); });
}

int unlink(const char* path) {
  static auto real = fsshim::Real<int (*)(const char*)>("unlink");
  return fsshim::OnPath("unlink", path, Kind::kOther, [&] { return real(path); });
}

int mkdir(const char* path, mode_t mode) {
  static auto real = fsshim::Real<int (*)(const char*, mode_t)>("mkdir");
  return fsshim::OnPath("mkdir", path, Kind::kCreate, [&] { return real(path, mode); });
}

}  // extern "C"
