/*
 * Brackets changes to the device's files with sync notifications and a lock on a file. BeginSync
 * announces the sync, opens the file, requests the lock, takes it and reports the start; EndSync
 * undoes this after a minimum hold. The open file and the start time pass between them through the
 * shared session, whose mutex is not held across device calls or sleeps.
 */
#include "handset/sync_lock.h"

#include <chrono>
#include <cstdint>
#include <string>

#include "handset/device_log.h"
#include "handset/device_session.h"
#include "handset/handset_clock.h"
#include "handset/mobile_device_binding.h"
#include "plug/mobile_device_names.h"

namespace {

constexpr int kLockAttempts = 15;
constexpr std::chrono::milliseconds kLockRetryPause{200};
constexpr std::int64_t kMinimumHoldSeconds = 3;
constexpr std::chrono::milliseconds kHoldPause{400};

std::int32_t Post(AMDServiceConnection* proxy, const char* name) {
  std::int32_t result = mobile_device::AMDPostNotification(
      proxy, mobile_device::CreateCFString(name, kCFStringEncodingUTF8), 0);
  DeviceCallFailed(result, std::string("AMDPostNotification ") + name);
  return result;
}

}  // namespace

bool BeginSync() {
  AMDServiceConnection* proxy;
  AFCConnection* afc;
  AFCFileRef earlier;
  {
    std::lock_guard lock(SessionMutex());
    earlier = Session().lockFile;
    // Zeroed in the same step that reads it, so no second caller picks up the old reference and
    // closes it twice.
    Session().lockFile = 0;
    Session().syncStart = 0;
    proxy = Session().notificationProxy;
    afc = Session().afcConnection;
  }
  // A lock an earlier BeginSync left held would refuse this one: it is given back first.
  if (earlier) {
    mobile_device::AFCFileRefUnlock(afc, earlier);
    mobile_device::AFCFileRefClose(afc, earlier);
  }
  if (!proxy) {
    LogHandsetFailure("sync lock: the phone has no notification proxy");
    return false;
  }
  if (Post(proxy, kSyncWillStart) != 0) return false;
  HandsetClock& clock = CurrentClock();
  {
    std::lock_guard lock(SessionMutex());
    Session().syncStart = clock.NowSeconds();
  }
  // From here on, a failure answers the announced sync and gives the lock file back, so the
  // device is not left waiting for a sync that never comes.
  auto giveUp = [&](AFCFileRef file) {
    // The file is 0 when the open failed; then only the notice is sent and the session cleared.
    if (file) mobile_device::AFCFileRefClose(afc, file);
    Post(proxy, kSyncDidFinish);
    std::lock_guard lock(SessionMutex());
    Session().lockFile = 0;
    Session().syncStart = 0;
    return false;
  };
  AFCFileRef file = 0;
  if (DeviceCallFailed(mobile_device::AFCFileRefOpen(afc, kSyncLockFile, kAfcModeReadWrite, 0, &file),
                       std::string("AFCFileRefOpen ") + kSyncLockFile) ||
      !file)
    return giveUp(0);
  {
    std::lock_guard lock(SessionMutex());
    Session().lockFile = file;
  }
  if (Post(proxy, kSyncLockRequest) != 0) return giveUp(file);
  bool locked = false;
  std::int32_t lockResult = 0;
  for (int attempt = 0; attempt < kLockAttempts && !locked; ++attempt) {
    if (attempt > 0) clock.Sleep(kLockRetryPause);
    lockResult = mobile_device::AFCFileRefLock(afc, file);
    locked = lockResult == 0;
  }
  if (!locked) {
    DeviceCallFailed(lockResult, "AFCFileRefLock " + std::string(kSyncLockFile) + ", " +
                                     std::to_string(kLockAttempts) + " attempts");
    return giveUp(file);
  }
  Post(proxy, kSyncDidStart);
  std::lock_guard lock(SessionMutex());
  // Set anew so that EndSync counts the hold from the lock, not from the announcement.
  Session().syncStart = clock.NowSeconds();
  return true;
}

bool EndSync() {
  AMDServiceConnection* proxy;
  AFCConnection* afc;
  AFCFileRef file;
  std::int64_t start;
  {
    std::lock_guard lock(SessionMutex());
    proxy = Session().notificationProxy;
    afc = Session().afcConnection;
    file = Session().lockFile;
    start = Session().syncStart;
  }
  if (!proxy || !file || !start) {
    LogHandsetFailure("sync lock: EndSync without a held lock");
    return false;
  }
  // With a start of 100, the loop below pauses while the clock reads 100 to 102 and goes on at
  // 103; work that took longer adds no wait.
  HandsetClock& clock = CurrentClock();
  while (clock.NowSeconds() - start < kMinimumHoldSeconds) clock.Sleep(kHoldPause);
  bool unlocked = !DeviceCallFailed(mobile_device::AFCFileRefUnlock(afc, file), "AFCFileRefUnlock");
  // Closing the reference releases the lock on the device even when unlocking failed.
  DeviceCallFailed(mobile_device::AFCFileRefClose(afc, file),
                   "AFCFileRefClose " + std::string(kSyncLockFile));
  Post(proxy, kSyncDidFinish);
  {
    std::lock_guard lock(SessionMutex());
    // The mutex was free during the wait and the device calls, so the session may name another
    // reference by now; that one is left alone.
    if (Session().lockFile == file) {
      Session().lockFile = 0;
      Session().syncStart = 0;
    }
  }
  return unlocked;
}
