/*
 * Drives the mobile device functions against simulated phones and checks their return codes, the
 * events subscribers hear, the files in the phone's folder and the product log. All subscriptions
 * report through Record into one global record, which TakeHeard empties and WaitHeard waits on.
 * The phone named by the setting stays attached from the first subscription on, so the fixture
 * drops its event before a case attaches a phone of its own. Open then takes that phone through
 * connecting, pairing, session and services, and TearDown checks that no connection or file is
 * left open.
 */
#include <gtest/gtest.h>
#include <libimobiledevice/afc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "outside/mobiledevice/cf_string.h"
#include "outside/mobiledevice/simulated_phone_control.h"
#include "platform/product_log.h"
#include "platform/temp_folder.h"
#include "plug/mobile_device_api.h"
#include "tests/support/files.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// What one subscriber heard, and on which thread.
struct Heard {
  std::mutex mutex;  // guards the fields below
  std::condition_variable changed;
  std::vector<std::pair<AMDeviceRef, std::uint32_t>> events;
  // One entry per event, in the order heard. TakeHeard leaves this list alone, so its last entry
  // belongs to the latest event even after the events were taken.
  std::vector<std::thread::id> threads;
};
// Record is given nothing that tells subscriptions apart, so events of two live subscriptions mix
// here and a case must count them together.
Heard heard;

// Runs on a thread of the library, hence the lock. The device and message are stored by value, so
// the info is not needed after the return.
void Record(AMDeviceNotificationInfo* info) {
  std::lock_guard lock(heard.mutex);
  heard.events.emplace_back(info->device, info->message);
  heard.threads.push_back(std::this_thread::get_id());
  heard.changed.notify_all();
}

// Swapping hands over what was heard and leaves the record empty in one step under the lock, so an
// event is neither lost nor taken twice.
std::vector<std::pair<AMDeviceRef, std::uint32_t>> TakeHeard() {
  std::lock_guard lock(heard.mutex);
  std::vector<std::pair<AMDeviceRef, std::uint32_t>> taken;
  taken.swap(heard.events);
  return taken;
}

// True once at least that many events are in the record, false after 20 seconds. Events heard
// before the call count too, and none is removed, so a case that wants only new ones calls
// TakeHeard first.
bool WaitHeard(std::size_t count) {
  std::unique_lock lock(heard.mutex);
  return heard.changed.wait_for(lock, std::chrono::seconds(20), [&] { return heard.events.size() >= count; });
}

// The phone a run by hand names in a setting, attached at the first subscription.
platform::TempFolder settingFolder("mobiledevice-setting");

// SetUp runs before the first case, so the setting is in place before anything subscribes.
class StandInEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    SimPhoneSetUsbEnabled(0);
    setenv("SUITE_SIMULATED_PHONE", settingFolder.path().c_str(), 1);
  }
};
// Registered while globals are initialised, before the tests run. GoogleTest owns the object and
// deletes it.
const auto* environment = ::testing::AddGlobalTestEnvironment(new StandInEnvironment);

// A subscription that lasts for one case; what it heard goes with it.
class Subscription {
 public:
  Subscription() {
    // Drops what an earlier case left, so that counts start at zero.
    TakeHeard();
    EXPECT_EQ(AMDeviceNotificationSubscribe(&Record, 0, 0, 0, &subscription_), 0);
  }
  // Unsubscribing comes before the last TakeHeard, so an event that arrives in between is dropped
  // as well. The pointer is null when subscribing failed, and then there is nothing to end.
  ~Subscription() {
    if (subscription_) {
      EXPECT_EQ(AMDeviceNotificationUnsubscribe(subscription_), 0);
    }
    TakeHeard();
  }
  // A copy would unsubscribe the same subscription a second time, which the library refuses with
  // an error.
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

 private:
  AMDeviceNotification* subscription_ = nullptr;
};

// The same text and encoding give the same pointer, so references can be compared directly. The
// encoding is part of the identity: the ASCII and UTF-8 strings differ although their bytes are
// equal.
TEST(CFString, StringsAreMadeOncePerTextAndEncoding) {
  const void* afc = CFStringCreateWithCString(nullptr, "com.apple.afc", kCFStringEncodingASCII);
  ASSERT_NE(afc, nullptr);
  EXPECT_EQ(CFStringCreateWithCString(nullptr, "com.apple.afc", kCFStringEncodingASCII), afc);
  EXPECT_NE(CFStringCreateWithCString(nullptr, "com.apple.afc", kCFStringEncodingUTF8), afc);
  EXPECT_STREQ(CFStringGetCStringPtr(afc, kCFStringEncodingUTF8), "com.apple.afc");
  // The bytes c3 a9 are above 127 and so no ASCII, but together they are one valid UTF-8
  // character.
  EXPECT_EQ(CFStringCreateWithCString(nullptr, "caf\xc3\xa9", kCFStringEncodingASCII), nullptr);
  EXPECT_NE(CFStringCreateWithCString(nullptr, "caf\xc3\xa9", kCFStringEncodingUTF8), nullptr);
  EXPECT_EQ(CFStringCreateWithCString(nullptr, "x", 12345), nullptr);
  EXPECT_EQ(CFStringCreateWithCString(nullptr, nullptr, kCFStringEncodingUTF8), nullptr);
  // An address the library never handed out must give null instead of being read as a string.
  int foreign = 0;
  EXPECT_EQ(CFStringGetCStringPtr(&foreign, kCFStringEncodingUTF8), nullptr);
}

// The file is written straight into the setting's folder and then looked up as /song.m4r, which
// shows that this folder is the root of the phone's partition.
TEST(Setting, NamesAPhoneThatIsAttachedAtTheFirstSubscription) {
  WriteFile(settingFolder.path() + "song.m4r", "tone");
  Subscription subscription;
  // The arrival is delivered on another thread, so the case has to wait for it before taking the
  // events.
  ASSERT_TRUE(WaitHeard(1));
  auto events = TakeHeard();
  ASSERT_EQ(events.size(), 1u);
  AMDeviceRef device = events[0].first;
  ASSERT_EQ(AMDeviceConnect(device), 0);
  ASSERT_EQ(AMDeviceStartSession(device), 0);
  AMDServiceConnection* service = nullptr;
  ASSERT_EQ(
      AMDeviceStartService(
          device, CFStringCreateWithCString(nullptr, "com.apple.afc", kCFStringEncodingASCII), &service, 0),
      0);
  AFCConnection* afc = nullptr;
  ASSERT_EQ(AFCConnectionOpen(service, 0, &afc), 0);
  AFCKeyValueList* list = nullptr;
  ASSERT_EQ(AFCFileInfoOpen(afc, "/song.m4r", &list), 0);
  AFCKeyValueClose(list);
  // Closing the connection also ends the service it took over, so the service gets no shutdown of
  // its own.
  AFCConnectionClose(afc);
  AMDeviceDisconnect(device);
}

// One simulated phone on a private folder, attached and connected with both services.
class SimulatedPhoneTest : public ::testing::Test {
 protected:
  // The subscription is a member and therefore exists before this runs. A phone number of 0 means
  // that none was created.
  void SetUp() override {
    root_ = folder_.path() + "phone";
    ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
    phone_ = SimPhoneCreate(root_.c_str());
    ASSERT_NE(phone_, 0);
    // Every new subscriber first hears of the setting's phone, attached at the first one.
    ASSERT_TRUE(WaitHeard(1));
    // Without this, AttachAndFind would find two events and could return the wrong phone.
    TakeHeard();
  }
  // The counts are asked after the phone is destroyed and must then be 0, whatever the case had
  // left open.
  void TearDown() override {
    if (afc_) AFCConnectionClose(afc_);
    if (proxy_) AMDShutdownNotificationProxy(proxy_);  // a second shutdown is only refused
    SimPhoneDestroy(phone_);
    EXPECT_EQ(SimPhoneOpenConnectionCount(phone_), 0);
    EXPECT_EQ(SimPhoneOpenFileCount(phone_), 0);
  }

  // Attaches this test's phone and returns its reference.
  AMDeviceRef AttachAndFind() {
    EXPECT_EQ(SimPhoneAttach(phone_), 0);
    auto events = TakeHeard();  // delivered before the attach returned
    EXPECT_EQ(events.size(), 1u);
    // Null when no event came, so that the caller's check fails instead of an empty list being
    // read.
    return events.empty() ? nullptr : events[0].first;
  }

  // The order matters: a session needs a connected and paired device, and a service needs a
  // session. Afterwards afc_ and proxy_ are open and TearDown closes them.
  void Open() {
    device_ = AttachAndFind();
    ASSERT_NE(device_, nullptr);
    ASSERT_EQ(AMDeviceConnect(device_), 0);
    ASSERT_NE(AMDeviceIsPaired(device_), 0);
    ASSERT_EQ(AMDeviceValidatePairing(device_), 0);
    ASSERT_EQ(AMDeviceStartSession(device_), 0);
    AMDServiceConnection* service = nullptr;
    ASSERT_EQ(AMDeviceStartService(
                  device_, CFStringCreateWithCString(nullptr, "com.apple.afc", kCFStringEncodingASCII),
                  &service, 0),
              0);
    ASSERT_EQ(AFCConnectionOpen(service, 0, &afc_), 0);
    // The connection took the service over.
    EXPECT_NE(AMDShutdownNotificationProxy(service), 0);
    ASSERT_EQ(AMDeviceStartService(device_,
                                   CFStringCreateWithCString(nullptr, "com.apple.mobile.notification_proxy",
                                                             kCFStringEncodingUTF8),
                                   &proxy_, 0),
              0);
  }

  // Gives the file's size, the negated error code when the lookup fails, or -100 when the answer
  // has no st_size. For a file holding "hello" it returns 5 and sets kind to S_IFREG. The list
  // ends with a null key, and kind is copied out before the list is closed.
  std::int32_t Size(const char* path, std::string* kind = nullptr) {
    AFCKeyValueList* list = nullptr;
    if (std::int32_t error = AFCFileInfoOpen(afc_, path, &list)) return -error;
    std::int32_t size = -100;
    const char* key;
    const char* value;
    while (AFCKeyValueRead(list, &key, &value) == 0 && key && value) {
      if (!std::strcmp(key, "st_size")) size = std::atoi(value);
      if (kind && !std::strcmp(key, "st_ifmt")) *kind = value;
    }
    AFCKeyValueClose(list);
    return size;
  }

  // Declared first, so it is made before the other members and destroyed after them: the case can
  // hear events from start to end.
  Subscription subscription_;
  platform::TempFolder folder_{"mobiledevice-test"};
  std::string root_;
  std::int32_t phone_ = 0;
  AMDeviceRef device_ = nullptr;
  AFCConnection* afc_ = nullptr;
  AMDServiceConnection* proxy_ = nullptr;
};

TEST_F(SimulatedPhoneTest, SubscribersHearArrivalsOnAThreadOfTheirOwn) {
  AMDeviceRef device = AttachAndFind();
  ASSERT_NE(device, nullptr);
  {
    std::lock_guard lock(heard.mutex);
    // The last thread noted is the one that delivered this phone's arrival; it must not be the
    // thread that called attach.
    EXPECT_NE(heard.threads.back(), std::this_thread::get_id());
  }
  EXPECT_EQ(SimPhoneDetach(phone_), 0);
  // Taken without waiting, because a detach, like an attach, returns only after its event was
  // delivered.
  EXPECT_EQ(TakeHeard(), (std::vector<std::pair<AMDeviceRef, std::uint32_t>>{{device, kDeviceDetached}}));
  EXPECT_NE(AMDeviceConnect(device), 0);  // detached

  // A new subscriber first hears of the phones already attached; once gone it hears nothing.
  EXPECT_EQ(SimPhoneAttach(phone_), 0);
  // Drops the first subscriber's event, so that the two awaited below come from the replay to the
  // second one.
  TakeHeard();
  AMDeviceNotification* second = nullptr;
  ASSERT_EQ(AMDeviceNotificationSubscribe(&Record, 0, 0, 0, &second), 0);
  ASSERT_TRUE(WaitHeard(2));  // this phone and the one of the setting
  auto replayed = TakeHeard();
  // Searched for rather than compared by position, as the order of the two replayed phones is left
  // open. It also shows that a phone attached again keeps its reference.
  EXPECT_NE(std::find(replayed.begin(), replayed.end(), std::make_pair(device, kDeviceAttached)),
            replayed.end());
  EXPECT_EQ(AMDeviceNotificationUnsubscribe(second), 0);
  // Ending a subscription twice is an error.
  EXPECT_NE(AMDeviceNotificationUnsubscribe(second), 0);
  EXPECT_EQ(SimPhoneDetach(phone_), 0);
  EXPECT_EQ(TakeHeard().size(), 1u);  // the first subscriber only
}

TEST_F(SimulatedPhoneTest, SessionStepsAndServicesFollowTheirOrder) {
  AMDeviceRef device = AttachAndFind();
  const void* afcName = CFStringCreateWithCString(nullptr, "com.apple.afc", kCFStringEncodingASCII);
  AMDServiceConnection* service = nullptr;
  EXPECT_NE(AMDeviceStartService(device, afcName, &service, 0), 0);  // no session yet
  ASSERT_EQ(AMDeviceConnect(device), 0);
  // Unpairing sends no event: the check after pairing again finds exactly one, the new arrival.
  SimPhoneSetPaired(phone_, 0);
  EXPECT_EQ(AMDeviceIsPaired(device), 0);
  EXPECT_NE(AMDeviceStartSession(device), 0);
  SimPhoneSetPaired(phone_, 1);
  // The pairing is announced as a new arrival of the same phone, before SetPaired returns.
  EXPECT_EQ(TakeHeard(), (std::vector<std::pair<AMDeviceRef, std::uint32_t>>{{device, kDeviceAttached}}));
  SimPhoneSetPaired(phone_, 1);  // paired already: nothing to tell
  EXPECT_TRUE(TakeHeard().empty());
  ASSERT_EQ(AMDeviceStartSession(device), 0);
  EXPECT_NE(AMDeviceStartService(
                device, CFStringCreateWithCString(nullptr, "com.other", kCFStringEncodingUTF8), &service, 0),
            0);
  // A refused start leaves the output pointer null.
  EXPECT_EQ(service, nullptr);
  ASSERT_EQ(AMDeviceStartService(device, afcName, &service, 0), 0);
  EXPECT_EQ(SimPhoneOpenConnectionCount(phone_), 1);
  // A service no connection took over ends with the device connection.
  EXPECT_EQ(AMDeviceDisconnect(device), 0);
  EXPECT_EQ(SimPhoneOpenConnectionCount(phone_), 0);
  EXPECT_NE(AFCConnectionOpen(service, 0, &afc_), 0);  // stale: an error, not a crash
  EXPECT_EQ(afc_, nullptr);
  int foreign = 0;
  // A pointer that is no device reference is answered with an error.
  EXPECT_NE(AMDeviceConnect(reinterpret_cast<AMDeviceRef>(&foreign)), 0);
}

TEST_F(SimulatedPhoneTest, FilesFoldersAndTheirCodes) {
  Open();
  AFCFileRef file = 0;
  EXPECT_EQ(AFCFileRefOpen(afc_, "/missing", kAfcModeRead, 0, &file), kAfcObjectNotFound);
  EXPECT_EQ(AFCRemovePath(afc_, "/missing"), kAfcObjectNotFound);
  // 9 is none of the known modes, so the open is refused and makes no file to clean up.
  EXPECT_EQ(AFCFileRefOpen(afc_, "/f", 9, 0, &file), kAfcInvalidArgument);
  ASSERT_EQ(AFCFileRefOpen(afc_, "/f", kAfcModeWrite, 0, &file), 0);
  EXPECT_EQ(SimPhoneOpenFileCount(phone_), 1);
  ASSERT_EQ(AFCFileRefWrite(afc_, file, "hello", 5), 0);
  ASSERT_EQ(AFCFileRefClose(afc_, file), 0);
  EXPECT_NE(AFCFileRefClose(afc_, file), 0);  // closed already
  // Read from the folder behind the phone, so the bytes did reach the disk once the file was
  // closed.
  EXPECT_EQ(ReadFile(root_ + "/f"), "hello");
  std::string kind;
  EXPECT_EQ(Size("/f", &kind), 5);
  EXPECT_EQ(kind, "S_IFREG");

  ASSERT_EQ(AFCFileRefOpen(afc_, "/f", kAfcModeRead, 0, &file), 0);
  char buffer[8];
  // The length goes both ways: the room in the buffer goes in and the number of bytes read comes
  // out. Here 8 goes in and 5 comes out, so it must be set again before the next read, which gives
  // 0 at the end of the file.
  std::uint32_t length = sizeof buffer;
  ASSERT_EQ(AFCFileRefRead(afc_, file, buffer, &length), 0);
  EXPECT_EQ(std::string(buffer, length), "hello");
  length = sizeof buffer;
  ASSERT_EQ(AFCFileRefRead(afc_, file, buffer, &length), 0);
  EXPECT_EQ(length, 0u);  // the end
  AFCFileRefClose(afc_, file);

  ASSERT_EQ(AFCDirectoryCreate(afc_, "/d"), 0);
  EXPECT_EQ(AFCDirectoryCreate(afc_, "/d"), 0);  // already there
  // A folder's size is not fixed, so only the sign is checked; Size turns an error into a negative
  // number.
  EXPECT_EQ(Size("/d", &kind) >= 0, true);
  EXPECT_EQ(kind, "S_IFDIR");
  ASSERT_EQ(AFCRenamePath(afc_, "/f", "/d/g"), 0);
  AFCDirectory* listing = nullptr;
  ASSERT_EQ(AFCDirectoryOpen(afc_, "/d", &listing), 0);
  std::vector<std::string> names;
  const char* name;
  while (AFCDirectoryRead(afc_, listing, &name) == 0 && name) names.push_back(name);
  // The listing includes the folder itself and its parent, as a real directory does, so code that
  // walks folders must skip both.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "g"}));
  EXPECT_EQ(AFCDirectoryClose(afc_, listing), 0);
  EXPECT_NE(AFCDirectoryRead(afc_, listing, &name), 0);  // stale
  EXPECT_NE(AFCRemovePath(afc_, "/d"), 0);               // not empty
  EXPECT_EQ(AFCRemovePath(afc_, "/d/g"), 0);
  EXPECT_EQ(AFCRemovePath(afc_, "/d"), 0);
}

TEST_F(SimulatedPhoneTest, AnswersWithTheCodesOfARealPhone) {
  Open();
  ASSERT_EQ(AFCDirectoryCreate(afc_, "/d"), 0);
  // Written behind the library's back, straight into the phone's folder; the calls below must see
  // these files.
  WriteFile(root_ + "/d/g", "x");
  WriteFile(root_ + "/f", "x");
  AFCFileRef file = 0, other = 0;
  // Two references to one file: the first takes the lock, so that the second can be refused in the
  // table below.
  ASSERT_EQ(AFCFileRefOpen(afc_, "/lock", kAfcModeReadWrite, 0, &file), 0);
  ASSERT_EQ(AFCFileRefOpen(afc_, "/lock", kAfcModeReadWrite, 0, &other), 0);
  ASSERT_EQ(AFCFileRefLock(afc_, file), 0);
  struct Case {
    const char* name;
    std::int32_t got;
    afc_error_t expected;
  };
  // The calls run while this table is built, from top to bottom, and only their results are
  // stored. The loop after it merely compares.
  const Case cases[] = {
      {"missing file", AFCRemovePath(afc_, "/missing"), AFC_E_OBJECT_NOT_FOUND},
      {"folder opened as a file", AFCFileRefOpen(afc_, "/d", kAfcModeRead, 0, &file), AFC_E_OBJECT_IS_DIR},
      {"folder over a file", AFCDirectoryCreate(afc_, "/f"), AFC_E_OBJECT_EXISTS},
      {"folder not empty", AFCRemovePath(afc_, "/d"), AFC_E_DIR_NOT_EMPTY},
      {"lock held elsewhere", AFCFileRefLock(afc_, other), AFC_E_OP_WOULD_BLOCK},
      {"the partition itself", AFCRemovePath(afc_, "/"), AFC_E_PERM_DENIED},
      {"unknown mode", AFCFileRefOpen(afc_, "/f", 9, 0, &file), AFC_E_INVALID_ARG},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  AFCFileRefClose(afc_, other);
  AFCFileRefClose(afc_, file);
  // The named codes are the real ones.
  EXPECT_EQ(kAfcNoSpace, AFC_E_NO_SPACE_LEFT);
  EXPECT_EQ(kAfcIoError, AFC_E_IO_ERROR);
  EXPECT_EQ(kAfcNotConnected, AFC_E_SERVICE_NOT_CONNECTED);
}

TEST_F(SimulatedPhoneTest, AFaultAtTheNthCallCountsCallsOfEveryName) {
  Open();
  // Open has made calls of its own; clearing them lets the total below start at zero.
  SimPhoneClearCallCounts(phone_);
  // The first 2 is the index of the first failing call, counted from 0, and the second is how many
  // fail. Calls 0 and 1 succeed, 2 and 3 fail, and 4 succeeds again.
  SimPhoneSetFaultAtCall(phone_, 2, 2, AFC_E_IO_ERROR);
  EXPECT_EQ(AFCDirectoryCreate(afc_, "/a"), 0);
  EXPECT_EQ(AFCRemovePath(afc_, "/a"), 0);
  EXPECT_EQ(AFCDirectoryCreate(afc_, "/b"), AFC_E_IO_ERROR);
  EXPECT_EQ(AFCRemovePath(afc_, "/b"), AFC_E_IO_ERROR);
  EXPECT_EQ(AFCDirectoryCreate(afc_, "/c"), 0);
  // The two failed calls are counted as well.
  EXPECT_EQ(SimPhoneTotalCallCount(phone_), 5);
  // A count of -1 has no end: calls fail from the first one on until the faults are cleared.
  SimPhoneSetFaultAtCall(phone_, 0, -1, AFC_E_IO_ERROR);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AFCRemovePath(afc_, "/c"), AFC_E_IO_ERROR);
  SimPhoneClearFaults(phone_);
  EXPECT_EQ(AFCRemovePath(afc_, "/c"), 0);

  // An unplug at a call: that call and every later one fail, and subscribers hear of it.
  TakeHeard();
  // Counted from here and not from the calls before: index 0 makes /d, and index 1 finds the phone
  // gone.
  SimPhoneSetUnplugAtCall(phone_, 1);
  EXPECT_EQ(AFCDirectoryCreate(afc_, "/d"), 0);
  EXPECT_EQ(AFCDirectoryCreate(afc_, "/e"), AFC_E_SERVICE_NOT_CONNECTED);
  EXPECT_NE(AFCDirectoryCreate(afc_, "/f"), 0);
  ASSERT_TRUE(WaitHeard(1));
  EXPECT_EQ(TakeHeard(), (std::vector<std::pair<AMDeviceRef, std::uint32_t>>{{device_, kDeviceDetached}}));
}

TEST_F(SimulatedPhoneTest, PathsStayInsideThePartition) {
  Open();
  WriteFile(folder_.path() + "secret", "secret");
  // The link lies inside the partition but leads to the folder above it, so /up/secret would reach
  // the file without any ".." in the path.
  ASSERT_EQ(symlink(folder_.path().c_str(), (root_ + "/up").c_str()), 0);
  AFCFileRef file = 0;
  const char* outside[] = {"/../secret", "/a/../../secret", "/up/secret", "secret", ""};
  // The paths leave through "..", through a folder that does not exist, through the link, or lack
  // the leading slash. Reading, writing and removing must be refused for each.
  for (const char* path : outside) {
    EXPECT_NE(AFCFileRefOpen(afc_, path, kAfcModeRead, 0, &file), 0) << path;
    EXPECT_NE(AFCFileRefOpen(afc_, path, kAfcModeWrite, 0, &file), 0) << path;
    EXPECT_NE(AFCRemovePath(afc_, path), 0) << path;
    EXPECT_NE(AFCRenamePath(afc_, "/x", path), 0) << path;
  }
  // The unchanged text shows that no refused write had already emptied the file.
  EXPECT_EQ(ReadFile(folder_.path() + "secret"), "secret");
  EXPECT_NE(AFCRemovePath(afc_, "/"), 0);
  EXPECT_NE(AFCRemovePath(afc_, "/up/.."), 0);  // ".." back to the top is the top itself
  struct stat st {};
  // The phone's folder has to survive both attempts to remove the top.
  EXPECT_EQ(stat(root_.c_str(), &st), 0);
}

TEST_F(SimulatedPhoneTest, LockIsHeldByOneReferenceAndNotificationsAreLogged) {
  Open();
  AFCFileRef first = 0, second = 0;
  ASSERT_EQ(AFCFileRefOpen(afc_, "/lock", kAfcModeReadWrite, 0, &first), 0);
  ASSERT_EQ(AFCFileRefOpen(afc_, "/lock", kAfcModeReadWrite, 0, &second), 0);
  EXPECT_EQ(AFCFileRefLock(afc_, first), 0);
  EXPECT_NE(AFCFileRefLock(afc_, second), 0);
  // A reference cannot give up a lock that another one holds.
  EXPECT_NE(AFCFileRefUnlock(afc_, second), 0);
  AFCFileRefClose(afc_, first);  // closing gives the lock up
  EXPECT_EQ(AFCFileRefLock(afc_, second), 0);
  EXPECT_EQ(AFCFileRefUnlock(afc_, second), 0);
  AFCFileRefClose(afc_, second);

  // A fault bound to one function's name: one call passes, the next returns 77, and the one after
  // passes again.
  SimPhoneSetFault(phone_, "AMDPostNotification", 1, 1, 77);
  const void* start = CFStringCreateWithCString(nullptr, "start", kCFStringEncodingUTF8);
  EXPECT_EQ(AMDPostNotification(proxy_, start, 0), 0);
  EXPECT_EQ(AMDPostNotification(proxy_, start, 0), 77);
  EXPECT_EQ(AMDPostNotification(proxy_, start, 0), 0);
  char log[64];
  // Each entry is "start" and a line end, 6 characters; two make 12, and the returned size counts
  // the closing zero too. The call that failed left no entry.
  EXPECT_EQ(SimPhoneNotificationLog(phone_, log, sizeof log), 13u);
  EXPECT_STREQ(log, "start\nstart\n");
  // The failed call is missing from the log but counts here.
  EXPECT_EQ(SimPhoneCallCount(phone_, "AMDPostNotification"), 3);
  // TearDown shuts the same proxy down again, which is harmless because the second call is merely
  // refused.
  EXPECT_EQ(AMDShutdownNotificationProxy(proxy_), 0);
  EXPECT_NE(AMDPostNotification(proxy_, start, 0), 0);
}

TEST_F(SimulatedPhoneTest, DetachedPhoneRefusesWorkButClosesItsReferences) {
  Open();
  AFCFileRef file = 0;
  ASSERT_EQ(AFCFileRefOpen(afc_, "/f", kAfcModeWrite, 0, &file), 0);
  EXPECT_EQ(SimPhoneDetach(phone_), 0);
  EXPECT_NE(AFCFileRefWrite(afc_, file, "x", 1), 0);
  EXPECT_NE(AFCDirectoryCreate(afc_, "/d"), 0);
  // Closing must still work without the phone; otherwise a program could never release its files
  // after an unplug.
  AFCFileRefClose(afc_, file);
  EXPECT_EQ(SimPhoneOpenFileCount(phone_), 0);
  AMDShutdownNotificationProxy(proxy_);
}

// An exception that escapes a function's body inside the library comes back as that function's
// failure code, with its text in the product's log, and the library goes on serving.
TEST_F(SimulatedPhoneTest, AnExceptionInsideAFunctionBecomesItsFailureAndALogLine) {
  Open();
  platform::TempFolder logFolder("mobiledevice-log");
  // Sends the log to this case's own folder, so the lines searched for below come from this run.
  platform::SetProductLogFolder(logFolder.path());
  const void* note = CFStringCreateWithCString(nullptr, "note", kCFStringEncodingUTF8);
  struct Case {
    const char* call;
    // Kept as a function because it runs twice: once with the exception set, which must give
    // failure, and once without, which must give afterwards.
    std::function<std::int32_t()> run;
    std::int32_t failure;
    std::int32_t afterwards;
  };
  // The order matters: the second run of AFCDirectoryCreate makes /made, which AFCRenamePath then
  // moves. AMDeviceIsPaired answers 1 for yes, so its afterwards is not 0.
  const Case cases[] = {
      {"AMDeviceIsPaired", [&] { return AMDeviceIsPaired(device_); }, kAmdError, 1},
      {"AMDPostNotification", [&] { return AMDPostNotification(proxy_, note, 0); }, kAmdError, 0},
      {"AFCDirectoryCreate", [&] { return AFCDirectoryCreate(afc_, "/made"); }, kAfcIoError, 0},
      {"AFCRenamePath", [&] { return AFCRenamePath(afc_, "/made", "/moved"); }, kAfcIoError, 0},
  };
  for (const Case& c : cases) {
    // The text names the function, so one case's log line cannot be mistaken for another's.
    const std::string what = std::string("thrown inside ") + c.call;
    SimPhoneSetThrow(phone_, c.call, what.c_str());
    EXPECT_EQ(c.run(), c.failure) << c.call;
    EXPECT_NE(
        ReadFile(platform::ProductLogFile()).find(std::string("mobile device: ") + c.call + ": " + what),
        std::string::npos)
        << c.call;
    EXPECT_EQ(c.run(), c.afterwards) << c.call;  // thrown once: the next call is served
  }
  struct stat st {};
  // The moved folder proves that the calls after the exceptions did their work and did not just
  // return 0.
  EXPECT_EQ(stat((root_ + "/moved").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Undoes the redirection before logFolder is destroyed, so later cases do not log into a folder
  // that is gone.
  platform::SetProductLogFolder("");
}

}  // namespace
