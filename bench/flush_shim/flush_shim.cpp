// Preloaded into both sides of a benchmark: every flush to storage costs 20 ms more, as on a
// slow USB device, so that a benchmark shows how often each side flushes.

#include <dlfcn.h>
#include <time.h>

namespace {

constexpr long kFlushCostNs = 20L * 1000 * 1000;

void Wait() {
  timespec cost{0, kFlushCostNs};
  while (nanosleep(&cost, &cost) != 0) {
  }
}

template <class Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static auto real = Real<int (*)(int)>("fsync");
  Wait();
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static auto real = Real<int (*)(int)>("fdatasync");
  Wait();
  return real(fd);
}

extern "C" int syncfs(int fd) {
  static auto real = Real<int (*)(int)>("syncfs");
  Wait();
  return real(fd);
}
