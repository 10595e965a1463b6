// Libraries named like TrackVault for the run operation's tests. STUB_COMPLETE gives all entry
// points, which write what they are asked into the file named by COURIER_STUB_LOG;
// STUB_THROWS makes the medium's look-up throw. Without STUB_COMPLETE only one entry point
// is there.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef STUB_COMPLETE
namespace {

void Log(const char* line) {
  const char* path = std::getenv("COURIER_STUB_LOG");
  if (!path) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line);
    std::fclose(file);
  }
}

struct UnloadLog {
  ~UnloadLog() { Log("unload"); }
} unloadLog;

}  // namespace

STUB_EXPORT void Uninitialize_TrackVault() { Log("uninitialize"); }
STUB_EXPORT void* GetIPodMedium2() {
  Log("medium");
#ifdef STUB_THROWS
  throw std::runtime_error("medium failed");
#endif
  return nullptr;
}
STUB_EXPORT void SetEventDispatcher_TrackVault(void* dispatch, void*) {
  Log(dispatch ? "dispatcher set" : "dispatcher removed");
}
#endif

STUB_EXPORT void Initialize_TrackVault() {
#ifdef STUB_COMPLETE
  Log("initialize");
#endif
}
