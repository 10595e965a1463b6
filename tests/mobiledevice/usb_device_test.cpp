// The library's USB path, libimobiledevice and libusbmuxd included, against the phone at the
// protocol level: lockdown's refusals keep codes of their own, and every failure leaves the
// library call, its code and the code's name in the product log.
#include <gtest/gtest.h>
#include <libimobiledevice/afc.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "outside/mobiledevice/simulated_phone_control.h"
#include "platform/product_log.h"
#include "platform/temp_folder.h"
#include "plug/mobile_device_api.h"
#include "tests/protophone/proto_phone.h"
#include "tests/support/files.h"

namespace {

struct UsbHeard {
  std::mutex mutex;  // guards attached
  std::condition_variable changed;
  std::vector<AMDeviceRef> attached;
};
UsbHeard usbHeard;

// Every message wakes the waiter, not just an attach. SetUp's predicate looks at the list again,
// so a detach cannot end the wait.
void RecordAttached(AMDeviceNotificationInfo* info) {
  std::lock_guard lock(usbHeard.mutex);
  if (info->message == kDeviceAttached) usbHeard.attached.push_back(info->device);
  usbHeard.changed.notify_all();
}

// One phone for the program: libusbmuxd's watch keeps to the socket it found first.
struct UsbPhone {
  platform::TempFolder folder{"mobiledevice-usbphone"};
  std::unique_ptr<protophone::ProtoPhone> phone;
  AMDeviceNotification* subscription = nullptr;
};
// Builds the phone on the first call and returns the same one afterwards. The order counts: the
// phone supplies the socket address, and the address must be in the environment before the
// subscription, or the watch could settle on another socket.
UsbPhone& Usb() {
  static UsbPhone usb;
  if (!usb.phone) {
    mkdir((usb.folder.path() + "phone").c_str(), 0755);
    usb.phone = std::make_unique<protophone::ProtoPhone>(usb.folder.path() + "phone");
    setenv("USBMUXD_SOCKET_ADDRESS", usb.phone->SocketAddress().c_str(), 1);
    EXPECT_EQ(AMDeviceNotificationSubscribe(&RecordAttached, 0, 0, 0, &usb.subscription), 0);
    SimPhoneSetUsbEnabled(1);
  }
  return usb;
}

// The members are public because the case table's lambdas reach them through a UsbDeviceTest
// reference, which protected access would refuse inside a TEST_F body.
class UsbDeviceTest : public ::testing::Test {
 public:
  void SetUp() override {
    platform::SetProductLogFolder(log_.path());
    phone().ClearFaults();
    {
      // The block frees the mutex before Attach: RecordAttached needs it too. Clearing first keeps
      // a device of an earlier attach from being taken for the new one.
      std::lock_guard lock(usbHeard.mutex);
      usbHeard.attached.clear();
    }
    phone().Attach();
    std::unique_lock lock(usbHeard.mutex);
    // The simulated phone a setting may name is heard too; the USB one comes last.
    ASSERT_TRUE(
        usbHeard.changed.wait_for(lock, std::chrono::seconds(20), [] { return !usbHeard.attached.empty(); }));
    device_ = usbHeard.attached.back();
  }
  // Undoes what a case may have done to the shared phone: Trust after a lost pairing, SetLocked
  // after a lock. Injected faults stay until the next SetUp. device_ is null when SetUp timed out,
  // as gtest still calls TearDown then.
  void TearDown() override {
    if (device_) AMDeviceDisconnect(device_);
    phone().Detach();
    phone().Trust();
    phone().SetLocked(false);
    platform::SetProductLogFolder("");
  }
  protophone::ProtoPhone& phone() { return *Usb().phone; }
  std::string Log() { return testsupport::ReadFile(platform::ProductLogFile()); }
  // Returns the first code that is not 0. If the service is refused, AFCConnectionOpen is not
  // called and the caller's pointer keeps its initial null.
  std::int32_t StartAfc(AFCConnection** afc) {
    AMDServiceConnection* service = nullptr;
    std::int32_t result = AMDeviceStartService(
        device_, CFStringCreateWithCString(nullptr, "com.apple.afc", kCFStringEncodingASCII), &service, 0);
    if (result == 0) result = AFCConnectionOpen(service, 0, afc);
    return result;
  }

  platform::TempFolder log_{"mobiledevice-usblog"};
  AMDeviceRef device_ = nullptr;
};

TEST_F(UsbDeviceTest, EachRefusalKeepsItsCodeAndLeavesItsReason) {
  struct Case {
    const char* name;
    std::function<void(protophone::ProtoPhone&)> set;
    std::function<std::int32_t(UsbDeviceTest&)> step;
    std::int32_t result;
    std::string logged;
  };
  // An unpaired phone can still connect with 0; the missing pair record is then answered here,
  // before a session is tried.
  auto session = [](UsbDeviceTest& t) {
    std::int32_t result = AMDeviceConnect(t.device_);
    if (result == 0 && !AMDeviceIsPaired(t.device_)) return kAmdMissingPairRecord;
    return result ? result : AMDeviceStartSession(t.device_);
  };
  auto fileService = [&](UsbDeviceTest& t) {
    std::int32_t result = session(t);
    AFCConnection* afc = nullptr;
    return result ? result : t.StartAfc(&afc);
  };
  // Each step runs only if the one before gave 0, and the connection is closed even when the file
  // is refused.
  auto openFile = [&](UsbDeviceTest& t) {
    std::int32_t result = session(t);
    AFCConnection* afc = nullptr;
    if (result == 0) result = t.StartAfc(&afc);
    AFCFileRef file = 0;
    if (result == 0) result = AFCFileRefOpen(afc, "/tone.m4r", kAfcModeWrite, 0, &file);
    if (afc) AFCConnectionClose(afc);
    return result;
  };
  // Each step goes just as far as the call expected to be refused. The logged number is the
  // library's own, such as -21 for a start of session, while the result is the mobile device code.
  const Case cases[] = {
      {"reset pairing", [](protophone::ProtoPhone& p) { p.ResetPairing(); }, session, kAmdInvalidHostId,
       "lockdownd_start_session " + phone().Udid() + " failed: -21 (Invalid HostID)"},
      {"locked", [](protophone::ProtoPhone& p) { p.SetLocked(true); }, fileService, kAmdPasswordProtected,
       "lockdownd_start_service com.apple.afc failed: -17 (Password protected)"},
      {"service prohibited",
       [](protophone::ProtoPhone& p) {
         p.FailNamed("StartService:com.apple.afc", {"ServiceProhibited", 0});
       },
       fileService, kAmdServiceProhibited,
       "lockdownd_start_service com.apple.afc failed: -34 (Service prohibited)"},
      {"file refused",
       [](protophone::ProtoPhone& p) {
         p.FailNamed("AFCFileRefOpen", {"", AFC_E_PERM_DENIED});
       },
       openFile, kAfcPermissionDenied, "afc_file_open /tone.m4r failed: 10 (AFC_E_PERM_DENIED)"},
      {"not paired", [](protophone::ProtoPhone& p) { p.Unpair(); }, session, kAmdMissingPairRecord,
       "usbmuxd_read_pair_record " + phone().Udid() + " failed"},
  };
  for (const Case& c : cases) {
    // gtest has already run SetUp once, so each round tears down first and gtest does the last
    // teardown. The log folder stays the same for all rounds and may still hold earlier lines, so
    // a new case needs a logged text that no earlier case produces.
    TearDown();
    SetUp();
    c.set(phone());
    EXPECT_EQ(c.step(*this), c.result) << c.name;
    EXPECT_NE(Log().find(c.logged), std::string::npos) << c.name << "\n" << Log();
  }
}

TEST_F(UsbDeviceTest, AMissingUsbmuxdIsReported) {
  EXPECT_EQ(AMDeviceUsbServiceCheck(), 0);
  const std::string address = phone().SocketAddress();
  // Nothing creates this socket in the test's own log folder, so the check finds no one to connect
  // to.
  setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + log_.path() + "no-usbmuxd").c_str(), 1);
  EXPECT_EQ(AMDeviceUsbServiceCheck(), kAmdServiceNotRunning);
  // Later tests share the phone and its address. EXPECT does not leave the test, so this line runs
  // even if the check above fails.
  setenv("USBMUXD_SOCKET_ADDRESS", address.c_str(), 1);
  EXPECT_NE(Log().find("mobile device: usbmuxd_get_device_list failed"), std::string::npos) << Log();
}

}  // namespace
