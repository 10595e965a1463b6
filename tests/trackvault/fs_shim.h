#pragma once

#include <functional>
#include <string>
#include <vector>

// A file-system shim for the fault sweep: this test program defines the C library's file
// calls itself, so that TrackVault's and libgpod's calls on a device folder pass through here
// and the k-th of them can be made to fail. Calls on other paths pass straight through.
namespace fsshim {

enum class Mode {
  kCount,               // only counts
  kFailOnce,            // call k fails with EIO, without effect; later ones work
  kFullFromK,           // from call k on the device is full: creating and writing fail with ENOSPC
  kFrozenFromK,         // from call k on nothing reaches the device, as after a kill or an unplug
  kFailMatching,        // every call whose trace line holds `pattern` fails with EIO
  kGarbleMatching,      // writes into files whose path holds `pattern` lose 512 bytes mid-way
  kFrozenFromMatching,  // frozen from the first call whose trace line holds `pattern` on
};

// Starts counting the calls on files under `root`; numbering starts at 1.
void Arm(const std::string& root, Mode mode, long k, const std::string& pattern = {});
void Disarm();
// Starts counting on `root` (as kCount) and runs `action` once, just before the first call on
// the file `path` goes through, the shim being out of the way meanwhile: what another program
// does to the device in that instant.
void BeforeFirstCallOn(const std::string& root, const std::string& path, std::function<void()> action);
// Freezes the device from the next call on, in any mode.
void FreezeNow();
// Answers openat2 with ENOSYS, as a kernel without it does (also while disarmed).
void WithoutOpenat2(bool without);
long Calls();
// The calls seen since Arm: "open <path> =<fd>", "write <fd>", "rename <from>", ...
std::vector<std::string> Trace();

}  // namespace fsshim
