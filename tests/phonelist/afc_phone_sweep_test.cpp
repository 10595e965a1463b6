// The phone-list transaction over a phone reached through the mobile device functions by name
// (TrackVault's way), on the simulated phone: a write and a removal whose every device call fails
// in turn, once or from then on, leave after the next attach the old or the new state, a list
// that reads, and no file of the change that the list does not name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <set>

#include "outside/mobiledevice/simulated_phone_control.h"
#include "phonelist/afc_phone.h"
#include "phonelist/ringtone_transaction.h"
#include "platform/library_loader.h"
#include "platform/registry.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

const std::string kBundle = SUITE_BUNDLE_DIR;
std::atomic<AMDeviceRef> lastAttached{nullptr};

void OnNotification(AMDeviceNotificationInfo* info) {
  if (info && info->message == kDeviceAttached) lastAttached = info->device;
}

class AfcPhoneSweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::SetRegistryFile(kBundle + "/registry.ini");
    platform::LoadLibrary(kBundle + "/PlugDll/toneplist.so");  // "RingtoneOption"; kept
    SimPhoneSetUsbEnabled(0);
    ASSERT_TRUE(calls_.Bind());
    ASSERT_EQ(calls_.notificationSubscribe(&OnNotification, 0, 0, 0, &subscription_), 0);
  }
  static void TearDownTestSuite() { calls_.notificationUnsubscribe(subscription_); }

  void SetUp() override {
    root_ = folder_.path() + "phone/";
    work_ = folder_.path() + "work/";
    fs::create_directories(work_);
    phonelist::WriteEmptyRingtoneList(platform::Utf8ToUtf16(work_ + "rt.default"));
    WriteFile(folder_.path() + "new.m4r", "new ringtone");
  }

  // A phone holding one ringtone of someone else's, "Kept".
  void MakePhone() {
    fs::remove_all(root_);
    fs::create_directories(root_ + "iTunes_Control/Ringtones");
    fs::create_directories(root_ + "iTunes_Control/iTunes");
    WriteFile(root_ + "iTunes_Control/Ringtones/kept.m4r", "kept");
    WriteFile(
        root_ + "iTunes_Control/iTunes/Ringtones.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>Ringtones</key>\n"
        "<dict>\n<key>kept.m4r</key>\n<dict>\n<key>Name</key><string>Kept</string>\n<key>GUID</key>"
        "<string>0000000000000001</string>\n</dict>\n</dict>\n</dict>\n</plist>\n");
  }

  // Runs `change` on a fresh attach; with `skip` >= 0 the call made after `skip` calls fails (once,
  // or with `count` -1 every call from then on). `reached` tells whether the change made that call.
  bool Run(const std::function<bool(phonelist::RingtoneTransaction&)>& change, int skip, int count,
           bool* reached = nullptr) {
    const std::int32_t id = SimPhoneCreate(root_.c_str());
    lastAttached = nullptr;
    EXPECT_EQ(SimPhoneAttach(id), 0);
    bool done = false;
    {
      phonelist::AfcPhone phone(calls_, lastAttached.load());
      EXPECT_TRUE(phone.Open());
      phonelist::RingtoneTransaction transaction(phone, platform::Utf8ToUtf16(work_),
                                                 platform::Utf8ToUtf16(work_ + "rt.default"));
      SimPhoneClearCallCounts(id);
      if (skip >= 0) SimPhoneSetFaultAtCall(id, skip, count, kAfcIoError);
      done = change(transaction);
      if (reached) *reached = SimPhoneTotalCallCount(id) > skip;
      SimPhoneClearFaults(id);
    }
    SimPhoneDestroy(id);
    return done;
  }

  // After a replug: the list reads, names only files that are there, and every file is named.
  std::set<std::string> Settled(const std::string& what) {
    Run([](phonelist::RingtoneTransaction& t) { return t.Recover(); }, -1, 0);
    std::set<std::string> named;
    const std::int32_t id = SimPhoneCreate(root_.c_str());
    lastAttached = nullptr;
    SimPhoneAttach(id);
    {
      phonelist::AfcPhone phone(calls_, lastAttached.load());
      EXPECT_TRUE(phone.Open()) << what;
      phonelist::RingtoneTransaction transaction(phone, platform::Utf8ToUtf16(work_),
                                                 platform::Utf8ToUtf16(work_ + "rt.default"));
      std::vector<RingtoneEntry> entries;
      EXPECT_TRUE(transaction.Entries(&entries)) << what;
      for (const RingtoneEntry& entry : entries)
        named.insert(platform::Utf16ToUtf8(platform::ReadFixed(entry.key)));
    }
    SimPhoneDestroy(id);
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(root_ + "iTunes_Control/Ringtones"))
      files.insert(entry.path().filename().string());
    EXPECT_EQ(named, files) << what;
    EXPECT_FALSE(fs::exists(root_ + "iTunes_Control/iTunes/Ringtones.journal")) << what;
    EXPECT_EQ(ReadFile(root_ + "iTunes_Control/Ringtones/kept.m4r"), "kept") << what;
    return named;
  }

  static inline phonelist::MobileDeviceCalls calls_;
  static inline AMDeviceNotification* subscription_ = nullptr;
  platform::TempFolder folder_{"afc-sweep"};
  std::string root_, work_;
};

TEST_F(AfcPhoneSweep, AWriteFailedAtEveryCallLeavesTheOldOrTheNewState) {
  const std::u16string made = platform::Utf8ToUtf16(folder_.path() + "new.m4r");
  auto write = [&](phonelist::RingtoneTransaction& t) { return t.Write({{made, u"New"}}); };
  int cases = 0;
  for (int count : {1, -1}) {
    for (int skip = 0;; ++skip) {
      MakePhone();
      bool reached = false;
      const bool done = Run(write, skip, count, &reached);
      const std::string what =
          "call " + std::to_string(skip) + (count == 1 ? " fails once" : " fails from then on");
      const std::set<std::string> named = Settled(what);
      ++cases;
      EXPECT_TRUE(named.size() == 1 || named.size() == 2) << what;
      if (done) {
        EXPECT_EQ(named.size(), 2u) << what;
      }
      if (!reached) {
        EXPECT_TRUE(done) << what;
        break;  // every call of the write has failed in turn
      }
    }
  }
  EXPECT_GT(cases, 20);
}

TEST_F(AfcPhoneSweep, ARemovalFailedAtEveryCallLeavesTheOldOrTheNewState) {
  auto remove = [](phonelist::RingtoneTransaction& t) { return t.Remove({u"kept.m4r"}); };
  for (int count : {1, -1}) {
    for (int skip = 0;; ++skip) {
      MakePhone();
      bool reached = false;
      const bool done = Run(remove, skip, count, &reached);
      const std::string what =
          "call " + std::to_string(skip) + (count == 1 ? " fails once" : " fails from then on");
      Run([](phonelist::RingtoneTransaction& t) { return t.Recover(); }, -1, 0);
      std::set<std::string> files;
      for (const auto& entry : fs::directory_iterator(root_ + "iTunes_Control/Ringtones"))
        files.insert(entry.path().filename().string());
      const std::string list = ReadFile(root_ + "iTunes_Control/iTunes/Ringtones.plist");
      const bool listed = list.find("kept.m4r") != std::string::npos;
      // The list is written before the file goes, and the journal settles the file: after the
      // replug the ringtone is either listed with its file or gone with it.
      EXPECT_EQ(files.count("kept.m4r") != 0, listed) << what;
      EXPECT_FALSE(fs::exists(root_ + "iTunes_Control/iTunes/Ringtones.journal")) << what;
      if (done) {
        EXPECT_FALSE(listed) << what;
      }
      if (!reached) {
        EXPECT_TRUE(done) << what;
        break;
      }
    }
  }
}

}  // namespace
