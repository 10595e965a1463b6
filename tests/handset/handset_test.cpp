/*
 * Runs the handset library against simulated phones. A case changes a simulated phone (attach,
 * detach, pairing, space, a fault in one device call), and the medium answers with listener
 * events, usually from another thread; the case then compares events, files in the phone's folder,
 * open handles, messages and pauses. A global environment first binds the bundle's device library
 * and installs the fake clock and the message sink. These are shared by the whole program, so a
 * case that changes one puts it back, and cases drop old messages and pauses before measuring. The
 * last case loads the built library as a host would.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libimobiledevice/afc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "handset/check_iphone_thread.h"
#include "handset/error_box.h"
#include "handset/handset_base.h"
#include "handset/handset_clock.h"
#include "handset/handset_test_clock.h"
#include "handset/i_iphone_medium.h"
#include "handset/iphone.h"
#include "handset/iphone_medium.h"
#include "handset/mobile_device_binding.h"
#include "outside/mobiledevice/simulated_phone_control.h"
#include "platform/library_loader.h"
#include "platform/product_log.h"
#include "platform/registry.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "tests/support/files.h"

namespace {

const std::string kBundle = SUITE_BUNDLE_DIR;
constexpr std::uint64_t kMiB = 1024 * 1024;

// Time that passes only when the library waits: sleeps advance it at once, and the watch
// thread's idle step waits for its stop flag alone.
class FakeClock : public HandsetClock {
 public:
  // Whole seconds, rounded down: after 2999 ms of sleep the clock has moved 2 s, after 3000 ms 3
  // s.
  std::int64_t NowSeconds() override { return kStart + sleptMs_.load() / 1000; }
  void Sleep(std::chrono::milliseconds duration) override {
    // The total is atomic, so reading the time needs no lock; only the list of single pauses does.
    sleptMs_ += duration.count();
    std::lock_guard lock(mutex_);
    sleeps_.push_back(duration.count());
  }
  // Ignores the interval and records nothing, so the watch thread's idling never shows up among
  // the pauses that cases compare exactly.
  bool IdleStep(StopSignal& stop, std::chrono::milliseconds) override {
    stop.Wait();
    return true;
  }
  // Hands out the pauses since the last call and empties the list. Cases call it once before the
  // step they measure and once after. The total is left alone, so time never runs backwards.
  std::vector<long> TakeSleeps() {
    std::lock_guard lock(mutex_);
    std::vector<long> taken;
    taken.swap(sleeps_);
    return taken;
  }
  std::int64_t SleptMs() const { return sleptMs_.load(); }

 private:
  static constexpr std::int64_t kStart = 1700000000;
  std::atomic<std::int64_t> sleptMs_{0};
  std::mutex mutex_;  // guards sleeps_
  std::vector<long> sleeps_;
};

// Lives as long as the program, because the library keeps the pointer it is given between cases.
FakeClock fakeClock;

std::mutex messagesMutex;  // guards messages
std::condition_variable messageShown;
std::vector<std::string> messages;

// May run on the library's threads, hence the lock. Caption and text are joined, so a case sees
// for example "Error: " followed by the text.
void RecordMessage(const std::string& caption, const std::string& text) {
  std::lock_guard lock(messagesMutex);
  messages.push_back(caption + ": " + text);
  messageShown.notify_all();
}

// Waits for a message from another thread; false after 20 s.
bool WaitForMessage() {
  std::unique_lock lock(messagesMutex);
  // The condition is tested before waiting, so a message that came earlier is not missed. The
  // message stays in the list; the caller still has to take it.
  return messageShown.wait_for(lock, std::chrono::seconds(20), [] { return !messages.empty(); });
}

// Empties the list as it reads, which cases also use to drop messages left from an earlier step.
std::vector<std::string> TakeMessages() {
  std::lock_guard lock(messagesMutex);
  std::vector<std::string> taken;
  taken.swap(messages);
  return taken;
}

// Binds the stand-in of the bundle once, with the test clock and message sink.
class HandsetEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    SimPhoneSetUsbEnabled(0);
    // Comes before Bind, which finds the library through this registry file.
    platform::SetRegistryFile(kBundle + "/registry.ini");
    // The clock and the sink are in place before the subscription, since phone events can use both
    // from then on.
    SetHandsetClock(&fakeClock);
    SetErrorBoxSink(&RecordMessage);
    ASSERT_TRUE(MobileDeviceBinding::Instance().Bind());
    // This subscription is why a watcher started later shows no service message. A case that
    // cancels it must subscribe again.
    ASSERT_TRUE(SubscribeDeviceNotifications());
  }
};
// A global's initializer registers the environment before the tests run, with no main function of
// its own. gtest owns and deletes the object.
const auto* environment = ::testing::AddGlobalTestEnvironment(new HandsetEnvironment);

// Keeps two of the three event values; the listener checks that the third is 0.
struct Event {
  std::int32_t kind;
  std::intptr_t a;
  bool operator==(const Event&) const = default;
};

// Stores what arrives on the notification thread for the test thread to read. The mutex guards all
// of it, and each arrival wakes WaitFor.
class RecordingListener : public IPhoneListener {
 public:
  void OnPhoneEvent(std::int32_t kind, std::intptr_t a, std::intptr_t b) override {
    EXPECT_EQ(b, 0);
    std::lock_guard lock(mutex_);
    events_.push_back({kind, a});
    // Take does not clear this list, so its first entry belongs to the first event of the case and
    // its last to the latest.
    threads_.push_back(std::this_thread::get_id());
    // Keeps the first phone added; a second one would not replace it until the first is removed.
    if (kind == PhoneAdded && !phone_) phone_ = reinterpret_cast<IIPhone*>(a);
    // Dropped at the first of the two removal events, because the medium deletes the phone before
    // it sends the second.
    if (kind == PhoneRemoving && reinterpret_cast<IIPhone*>(a) == phone_) phone_ = nullptr;
    changed_.notify_all();
  }
  // Waits for an event of `kind` (events arrive on another thread); false after 20 s.
  bool WaitFor(std::int32_t kind) {
    // Searches the events not yet taken, so an event that came before the call counts, but one
    // removed by Take does not.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      return std::any_of(events_.begin(), events_.end(), [&](const Event& e) { return e.kind == kind; });
    });
  }
  // Like WaitFor without the wait, for checking that an event has not come yet.
  bool Seen(std::int32_t kind) {
    std::lock_guard lock(mutex_);
    return std::any_of(events_.begin(), events_.end(), [&](const Event& e) { return e.kind == kind; });
  }
  std::vector<Event> Take() {
    std::lock_guard lock(mutex_);
    std::vector<Event> taken;
    taken.swap(events_);
    return taken;
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  // Null before the first phone and again once its removal has begun.
  IIPhone* phone() {
    std::lock_guard lock(mutex_);
    return phone_;
  }

 private:
  std::mutex mutex_;  // guards the fields below
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<std::thread::id> threads_;
  IIPhone* phone_ = nullptr;
};

// A phone of the host's making, to watch the medium's ownership.
class TracePhone final : public IIPhone {
 public:
  explicit TracePhone(std::vector<std::string>* log) : log_(log) {}
  // Logs before deleting, so the log shows where between the events the medium lets go of the
  // phone.
  void Destroy(std::uint32_t) override {
    log_->push_back("deleted");
    delete this;
  }
  // The file operations only fill the interface with failures; the cases using this class never
  // call them.
  bool CopyFromDevice(const char16_t*, const char16_t*) override { return false; }
  bool CopyToDevice(const char16_t*, const char16_t*) override { return false; }
  bool FileExists(const char16_t*) override { return false; }
  std::int32_t GetFileSize(const char16_t*) override { return -1; }
  bool MakeDirectory(const char16_t*) override { return false; }
  bool RemovePath(const char16_t*) override { return false; }
  bool DirectoryExists(const char16_t*) override { return false; }
  bool IsWritable(const char16_t*) override { return false; }
  bool OpenDirectory(const char16_t*) override { return false; }
  bool ReadDirectory(char16_t*, std::uint32_t) override { return false; }
  bool CloseDirectory() override { return false; }
  bool BeginSync() override { return false; }
  bool EndSync() override { return false; }

 private:
  // Private, so the object can only be made with new and can only end through Destroy.
  ~TracePhone() = default;
  std::vector<std::string>* log_;
};

// Writes into the same list as TracePhone, which puts events and the deletion into one order that
// a case can compare.
class LoggingListener : public IPhoneListener {
 public:
  explicit LoggingListener(std::vector<std::string>* log) : log_(log) {}
  void OnPhoneEvent(std::int32_t kind, std::intptr_t, std::intptr_t) override {
    log_->push_back("event " + std::to_string(kind));
  }

 private:
  std::vector<std::string>* log_;
};

using testsupport::Exists;
using testsupport::Listing;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::string RandomBytes(std::size_t size, unsigned seed) {
  // A fixed seed gives the same bytes on each run, so a failing copy can be repeated.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// A sparse file of `size` bytes.
void MakeSizedFile(const std::string& path, std::uint64_t size) {
  // Truncates first, so a file left by an earlier table row gets the new size too.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Sets the length without writing data, so even a 40 MiB file costs almost nothing.
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  close(fd);
}

// Returns a temporary. Taking c_str() from it inside a call's arguments is fine, since it lives
// until the full expression ends.
std::u16string U(const std::string& text) { return platform::Utf8ToUtf16(text); }

std::string NotificationLog(std::int32_t phone) {
  // The call with a null buffer only asks for the size; the second fills a buffer of that size,
  // which is then read as zero-terminated text.
  std::vector<char> buffer(SimPhoneNotificationLog(phone, nullptr, 0));
  SimPhoneNotificationLog(phone, buffer.data(), buffer.size());
  return buffer.data();
}

// A simulated phone of a case's own beside the fixture's, on a fresh folder, destroyed with the
// case even when an assertion ends it early.
class OtherPhone {
 public:
  // Relies on the member order: the folder is declared first, so it exists when the phone is
  // created on it.
  explicit OtherPhone(const char* folderName)
      : media_(folderName), id_(SimPhoneCreate(media_.path().c_str())) {}
  // Runs before the members go, so the simulated phone is destroyed while its folder still exists.
  ~OtherPhone() { SimPhoneDestroy(id_); }
  OtherPhone(const OtherPhone&) = delete;
  OtherPhone& operator=(const OtherPhone&) = delete;
  std::int32_t id() const { return id_; }
  const std::string& folder() const { return media_.path(); }

 private:
  platform::TempFolder media_;
  std::int32_t id_;
};

// A running medium with a recording listener and one simulated phone, not yet attached.
class PhoneTest : public ::testing::Test {
 protected:
  // Leaves the phone unattached, so that a case can set faults, space or pairing before the medium
  // sees it.
  void SetUp() override {
    ASSERT_FALSE(media_.path().empty());
    ASSERT_FALSE(local_.path().empty());
    // One level below the temporary folder, so that a case can place files just outside the
    // phone's partition.
    root_ = media_.path() + "phone";
    ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
    mkdir((root_ + "/iTunes_Control").c_str(), 0755);
    mkdir((root_ + "/iTunes_Control/iTunes").c_str(), 0755);
    phone_ = SimPhoneCreate(root_.c_str());
    ASSERT_NE(phone_, 0);
    medium_ = GetIPhoneMediumInstance();
    // Added before any attach, otherwise the arrival events would be lost.
    medium_->AddListener(&listener_);
    // Messages and pauses live in globals; what an earlier case left there would upset the counts
    // of this one.
    TakeMessages();
    fakeClock.TakeSleeps();
  }
  void TearDown() override {
    // The listener goes first, so it hears nothing of the shutdown. The medium goes next, while
    // the simulated phone it may still serve exists.
    medium_->RemoveListener(&listener_);
    UninitializeIPhoneBase();
    SimPhoneDestroy(phone_);
  }

  // Attaches the phone; returns the phone the medium added, or null.
  IIPhone* Attach() {
    // The notification has been handled when this returns, although it runs on another thread, so
    // the listener can be asked at once. Must be called with the listener still registered.
    EXPECT_EQ(SimPhoneAttach(phone_), 0);
    return listener_.phone();
  }

  // The path must start with a slash, as the root has none at its end; Local takes a bare name.
  std::string Device(const std::string& path) const { return root_ + path; }
  std::string Local(const std::string& name) const { return local_.path() + name; }

  platform::TempFolder media_{"handset-media"};
  platform::TempFolder local_{"handset-local"};
  std::string root_;
  std::int32_t phone_ = 0;
  IIPhoneMedium* medium_ = nullptr;
  RecordingListener listener_;
};

// --- the binding ---------------------------------------------------------------------------

class BindingTest : public ::testing::Test {
 protected:
  // The binding and the registry file are shared by the program, and this case's registry lies in
  // a folder about to be removed, so later cases need the bundle's back.
  void TearDown() override {
    MobileDeviceBinding::Instance().Unbind();
    platform::SetRegistryFile(kBundle + "/registry.ini");
    ASSERT_TRUE(MobileDeviceBinding::Instance().Bind());
  }
  bool BindWith(const std::string& ini) {
    // Unbinds first, so the result rests on the given registry text alone and not on the earlier
    // binding.
    MobileDeviceBinding::Instance().Unbind();
    WriteFile(folder_.path() + "registry.ini", ini);
    platform::SetRegistryFile(folder_.path() + "registry.ini");
    return MobileDeviceBinding::Instance().Bind();
  }
  platform::TempFolder folder_{"handset-binding"};
};

// Both registry values are needed, and the library value must be a full path: the row with a bare
// name has both and is still refused.
TEST_F(BindingTest, FindsTheLibraryThroughTheRegistryByFullPathOnly) {
  const std::string support = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Apple Inc.\\Apple Application Support]\n";
  const std::string device =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Apple Inc.\\Apple Mobile Device Support\\Shared]\n";
  const std::string folder = kBundle + "/MobileDevice/";
  struct Case {
    const char* name;
    std::string ini;
    bool bound;
  };
  const Case cases[] = {
      {"no keys", "", false},
      {"install folder without the library value", support + "InstallDir=" + folder + "\n", false},
      {"library value without the install folder",
       device + "iTunesMobileDeviceDLL=" + folder + "mobiledevice.so\n", false},
      {"a bare library name",
       support + "InstallDir=" + folder + "\n" + device + "iTunesMobileDeviceDLL=mobiledevice.so\n", false},
      {"a missing library file",
       support + "InstallDir=" + folder + "\n" + device + "iTunesMobileDeviceDLL=" + folder + "absent.so\n",
       false},
      {"both values (no ExtentedSupport there)",
       support + "InstallDir=" + folder + "\n" + device + "iTunesMobileDeviceDLL=" + folder +
           "mobiledevice.so\n",
       true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BindWith(c.ini), c.bound) << c.name;
    // The bound flag and the install folder must agree with Bind's result; a refused bind may not
    // leave the folder set.
    EXPECT_EQ(LibraryBound(), c.bound) << c.name;
    EXPECT_EQ(MobileDeviceBinding::Instance().InstallDir().empty(), !c.bound) << c.name;
  }
}

TEST_F(BindingTest, AFunctionMissingFromABoundLibraryGivesItsUnboundResult) {
  const std::string folder = kBundle + "/MobileDevice/";
  // The support library is a loadable library without any device function.
  ASSERT_TRUE(
      BindWith("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Apple Inc.\\Apple Application Support]\nInstallDir=" + folder +
               "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Apple Inc.\\Apple Mobile Device Support\\Shared]\n"
               "iTunesMobileDeviceDLL=" +
               folder + "QTMLClient.so\n"));
  // The library loads, so Bind succeeds, but it has none of the device functions. The calls must
  // then answer as if unbound rather than jump through a null pointer.
  AFCConnection* afc = nullptr;
  EXPECT_EQ(mobile_device::AMDeviceConnect(nullptr), 4107);
  EXPECT_EQ(mobile_device::AFCConnectionOpen(nullptr, 0, &afc), 3);
  // Making a string needs no device function, so it works here as well.
  EXPECT_NE(mobile_device::CreateCFString("com.apple.afc", kCFStringEncodingASCII), nullptr);
}

TEST_F(BindingTest, WatcherWithoutTheLibraryShowsItsMessageAndNeverSeesAPhone) {
  // Cancelled while the library is still bound, because the cancelling goes through it.
  CancelDeviceNotifications();
  ASSERT_FALSE(BindWith(""));
  TakeMessages();
  {
    // The inner block sets the order: the watcher stops first, and the simulated phone goes before
    // the subscription is renewed.
    OtherPhone phone("handset-unbound");
    IIPhoneMedium* medium = GetIPhoneMediumInstance();
    // The message comes from the watch thread, so the case has to wait for it.
    ASSERT_TRUE(WaitForMessage());
    std::vector<std::string> shown = TakeMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::string("Error: ") + kServiceFailedMessage);
    // The simulated phone itself attaches well; the count stays 0 because nobody is subscribed.
    EXPECT_EQ(SimPhoneAttach(phone.id()), 0);
    EXPECT_EQ(medium->GetPhoneCount(), 0u);
    UninitializeIPhoneBase();
  }  // the phone is gone before the watcher subscribes again
  // TearDown only binds again and does not subscribe, so the subscription the following cases
  // expect is renewed here, after the bundle's library is back.
  MobileDeviceBinding::Instance().Unbind();
  platform::SetRegistryFile(kBundle + "/registry.ini");
  ASSERT_TRUE(MobileDeviceBinding::Instance().Bind());
  ASSERT_TRUE(SubscribeDeviceNotifications());
}

// The failures are not one common code: most calls give 4107, opening a file connection gives 3,
// and the pairing question answers 0, which means not paired.
TEST_F(BindingTest, UnboundCallsGiveTheirFixedFailures) {
  ASSERT_FALSE(BindWith(""));
  AFCConnection* afc = nullptr;
  AFCFileRef file = 0;
  EXPECT_EQ(mobile_device::AMDeviceConnect(nullptr), 4107);
  EXPECT_EQ(mobile_device::AMDeviceIsPaired(nullptr), 0);
  EXPECT_EQ(mobile_device::AFCConnectionOpen(nullptr, 0, &afc), 3);
  EXPECT_EQ(mobile_device::AFCFileRefOpen(nullptr, "/x", 1, 0, &file), 4107);
  EXPECT_EQ(mobile_device::AMDPostNotification(nullptr, nullptr, 0), 4107);
  EXPECT_EQ(mobile_device::AFCRemovePath(nullptr, "/x"), 4107);
}

// --- the medium and its events -------------------------------------------------------------

TEST(ErrorBox, AMessageRaisedBeforeTheApplicationIsShownOnceItRuns) {
  // Without a sink the real message box is used, which is what this case is about.
  SetErrorBoxSink(nullptr);
  // Cases before this one may not have made an application, or the message would not need to be
  // held back.
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  ShowErrorBox("Error", "Could not connect to iTunes Service");
  {
    // QApplication keeps references to these, so they are locals that outlive it.
    int argc = 1;
    char name[] = "handset_test";
    char* argv[] = {name, nullptr};
    // Must be set before the application is made; it lets the case run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Two rounds, so that events posted while the first is handled are also handled before the
    // boxes are counted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      // Other top-level widgets and hidden boxes do not count, so the total below is that of boxes
      // the user would see.
      if (!box || !box->isVisible()) continue;
      ++shown;
      EXPECT_EQ(box->windowTitle(), "Error");
      EXPECT_EQ(box->text(), "Could not connect to iTunes Service");
      box->close();
    }
    EXPECT_EQ(shown, 1);
    // Lets the closing finish while the application still exists.
    QCoreApplication::processEvents();
  }
  // Later cases read messages from the recording sink again.
  SetErrorBoxSink(&RecordMessage);
}

TEST(Medium, ListenersAndPhonesFollowTheirRules) {
  std::vector<std::string> log;
  // A medium of the case's own and not the shared one; it is called directly, so events arrive on
  // this thread in a fixed order.
  IPhoneMedium medium;
  LoggingListener listener(&log);
  medium.AddListener(&listener);
  medium.AddListener(&listener);  // kept once
  medium.AddListener(nullptr);
  // The pointer is no listener at all. It may only be compared with the entries of the list, never
  // called.
  medium.RemoveListener(reinterpret_cast<IPhoneListener*>(&log));  // not in the list

  medium.AddPhone(nullptr);
  EXPECT_TRUE(log.empty());
  auto* phone = new TracePhone(&log);
  medium.AddPhone(phone);
  // One pair of events, although the listener was added twice; a second entry would have doubled
  // both lines.
  EXPECT_EQ(log, (std::vector<std::string>{"event 0", "event 1"}));
  EXPECT_EQ(medium.GetPhoneCount(), 1u);
  EXPECT_EQ(medium.GetPhone(0), phone);
  EXPECT_EQ(medium.GetPhone(1), nullptr);
  log.clear();
  // With one phone the only valid index is 0. An index past the end is refused and no events are
  // sent.
  EXPECT_FALSE(medium.RemovePhoneAt(1));
  EXPECT_TRUE(log.empty());

  // A phone not in the list: both events, nothing deleted.
  EXPECT_TRUE(medium.RemovePhone(reinterpret_cast<IIPhone*>(&log)));
  EXPECT_EQ(log, (std::vector<std::string>{"event 2", "event 3"}));
  log.clear();
  // The phone is deleted between its two removal events.
  EXPECT_TRUE(medium.RemovePhoneAt(0));
  EXPECT_EQ(log, (std::vector<std::string>{"event 2", "deleted", "event 3"}));
  EXPECT_EQ(medium.GetPhoneCount(), 0u);

  log.clear();
  medium.RemoveListener(&listener);
  medium.Notify(1, 0, 0);
  EXPECT_TRUE(log.empty());

  // Stopping deletes phones still in the list without events.
  medium.AddListener(&listener);
  medium.AddPhone(new TracePhone(&log));
  log.clear();
  medium.StopWatching();
  EXPECT_EQ(log, (std::vector<std::string>{"deleted"}));
  medium.ClearListeners();
}

TEST(Medium, ListenerRemovedDuringNotifyIsNotCalledAgain) {
  IPhoneMedium medium;
  // Takes the other listener out from within its own call, while the medium is still going through
  // its listeners.
  struct Remover : IPhoneListener {
    IPhoneMedium* medium;
    IPhoneListener* other;
    int calls = 0;
    void OnPhoneEvent(std::int32_t, std::intptr_t, std::intptr_t) override {
      ++calls;
      medium->RemoveListener(other);
    }
  };
  std::vector<std::string> log;
  LoggingListener second(&log);
  Remover first;
  first.medium = &medium;
  first.other = &second;
  medium.AddListener(&first);
  medium.AddListener(&second);
  medium.Notify(0, 0, 0);
  EXPECT_EQ(first.calls, 1);
  // The second listener was registered when Notify began, yet must not be called: a removed
  // listener may already be destroyed.
  EXPECT_TRUE(log.empty());
  medium.ClearListeners();
}

TEST(Exports, MediumIsMadeOnceAndAgainAfterUninitialize) {
  UninitializeIPhoneBase();  // without a medium: nothing
  IIPhoneMedium* first = GetIPhoneMediumInstance();
  ASSERT_NE(first, nullptr);
  // With a medium already there this changes nothing, as the next line shows by the same pointer.
  InitializeIPhoneBase();
  EXPECT_EQ(GetIPhoneMediumInstance(), first);
  UninitializeIPhoneBase();
  // Not compared with the first pointer, since a new object may get the old address.
  IIPhoneMedium* second = GetIPhoneMediumInstance();
  ASSERT_NE(second, nullptr);
  UninitializeIPhoneBase();
  EXPECT_TRUE(TakeMessages().empty());  // subscribed: no message
}

// --- attaching and detaching ---------------------------------------------------------------

TEST_F(PhoneTest, AttachFailsAtEachStepWithoutAPhoneAndClosesWhatItOpened) {
  struct Case {
    const char* name;
    const char* call;
    // The number of calls let through before the fault begins.
    std::int32_t skip;
    // The number of calls that then fail; in other cases -1 makes the fault last.
    std::int32_t count;
    // What the failing call returns. For the pairing question 0 is the failure, as it means "not
    // paired".
    std::int32_t result;
    bool phone;
    const char* message;    // a part of the message shown, or null
    const char* notCalled;  // a later step that must not run
  };
  // The rows follow the order of the attach steps, so the call that must not run is a step after
  // the failing one. The proxy rows differ: that service is optional, and the phone arrives
  // without it.
  const Case cases[] = {
      {"connect", "AMDeviceConnect", 0, 1, 5, false, nullptr, "AMDeviceIsPaired"},
      // Shown after the wait for the user's answer on the phone, which the test clock passes at once.
      {"pairing", "AMDeviceIsPaired", 0, 1, 0, false, "not 'paired'", "AMDeviceValidatePairing"},
      {"validation", "AMDeviceValidatePairing", 0, 1, 5, false, nullptr, "AMDeviceStartSession"},
      {"session", "AMDeviceStartSession", 0, 1, 5, false, nullptr, "AMDeviceStartService:com.apple.afc"},
      {"session of a reset pairing", "AMDeviceStartSession", 0, 1, kAmdInvalidHostId, false,
       "does not trust this computer", "AMDeviceStartService:com.apple.afc"},
      {"session of a locked phone", "AMDeviceStartSession", 0, 1, kAmdPasswordProtected, false,
       "locked with its passcode", "AMDeviceStartService:com.apple.afc"},
      {"file service", "AMDeviceStartService:com.apple.afc", 0, 1, 5, false,
       "file service could not be started", "AFCConnectionOpen"},
      {"file service of a locked phone", "AMDeviceStartService:com.apple.afc", 0, 1, kAmdPasswordProtected,
       false, "locked with its passcode", "AFCConnectionOpen"},
      {"file connection", "AFCConnectionOpen", 0, 1, 5, false, "file service could not be started",
       "AFCDeviceInfoOpen"},
      {"device information", "AFCDeviceInfoOpen", 0, 1, 5, false, nullptr, "AFCFileRefOpen"},
      {"notification proxy once", "AMDeviceStartService:com.apple.mobile.notification_proxy", 0, 1, 5, true,
       nullptr, ""},
      {"notification proxy twice", "AMDeviceStartService:com.apple.mobile.notification_proxy", 0, 2, 5, true,
       nullptr, ""},
  };
  for (const Case& c : cases) {
    // Counts and faults add up over rows; without clearing, a step reached in an earlier row would
    // break the check that it was not called.
    SimPhoneClearFaults(phone_);
    SimPhoneClearCallCounts(phone_);
    SimPhoneSetFault(phone_, c.call, c.skip, c.count, c.result);
    // Drops the removal events of the row before.
    listener_.Take();
    IIPhone* phone = Attach();
    EXPECT_EQ(phone != nullptr, c.phone) << c.name;
    EXPECT_EQ(medium_->GetPhoneCount(), c.phone ? 1u : 0u) << c.name;
    if (c.message) {
      // Waited for only where a message is due, because it can come from the thread that waits for
      // the pairing answer.
      EXPECT_TRUE(WaitForMessage()) << c.name;
    }
    std::vector<std::string> shown = TakeMessages();
    EXPECT_EQ(shown.size(), c.message ? 1u : 0u) << c.name;
    if (c.message && !shown.empty()) {
      EXPECT_NE(shown[0].find(c.message), std::string::npos) << c.name << ": " << shown[0];
    }
    // An empty name marks a row with no step to check.
    if (c.notCalled[0]) {
      EXPECT_EQ(SimPhoneCallCount(phone_, c.notCalled), 0) << c.name;
    }
    if (!c.phone) {
      // A device without readable space stays served (and other devices ignored) until it leaves.
      const bool served = std::strcmp(c.call, "AFCDeviceInfoOpen") == 0;
      EXPECT_EQ(SimPhoneIsConnected(phone_) != 0, served) << c.name;
      // Any other failed attach must have closed all it opened; the device left in service keeps
      // two connections.
      EXPECT_EQ(SimPhoneOpenConnectionCount(phone_), served ? 2 : 0) << c.name;
      EXPECT_TRUE(listener_.Take().empty()) << c.name;
    } else {
      EXPECT_EQ(listener_.Take(), (std::vector<Event>{{PhoneAdding, 0}, {PhoneAdded, (std::intptr_t)phone}}))
          << c.name;
      // With the proxy refused twice there is no sync lock.
      fakeClock.TakeSleeps();
      // Refused once, the proxy is had on the second try and the lock works. Refused twice, both
      // tries are used up and BeginSync fails.
      EXPECT_EQ(phone->BeginSync(), c.count < 2) << c.name;
      if (c.count < 2) {
        EXPECT_TRUE(phone->EndSync()) << c.name;
      }
    }
    // Ends the row with the phone away, which frees the medium to take it up anew in the next one.
    // Nothing may stay open then, whichever step failed.
    EXPECT_EQ(SimPhoneDetach(phone_), 0);
    EXPECT_EQ(medium_->GetPhoneCount(), 0u) << c.name;
    EXPECT_EQ(SimPhoneOpenConnectionCount(phone_), 0) << c.name;
    EXPECT_EQ(SimPhoneOpenFileCount(phone_), 0) << c.name;
  }
  // The proxy is asked again after a pause of 200 ms.
  SimPhoneClearFaults(phone_);
  SimPhoneSetFault(phone_, "AMDeviceStartService:com.apple.mobile.notification_proxy", 0, 1, 5);
  fakeClock.TakeSleeps();
  ASSERT_NE(Attach(), nullptr);
  EXPECT_EQ(fakeClock.TakeSleeps(), std::vector<long>{200});
}

TEST_F(PhoneTest, APhoneAttachedBeforePairingIsTakenUpWhenPaired) {
  // Set before attaching, so that the medium meets an unpaired phone.
  SimPhoneSetPaired(phone_, 0);
  EXPECT_EQ(Attach(), nullptr);
  ASSERT_TRUE(WaitForMessage());         // once the wait for an answer on the phone is over
  EXPECT_EQ(TakeMessages().size(), 1u);  // the not-paired message
  // Paired while it stays plugged in: the pairing event brings the phone, with no replug.
  SimPhoneSetPaired(phone_, 1);
  EXPECT_NE(listener_.phone(), nullptr);
  EXPECT_TRUE(TakeMessages().empty());
  // A phone already served ignores a second pairing report.
  IIPhone* served = listener_.phone();
  SimPhoneSetPaired(phone_, 0);
  SimPhoneSetPaired(phone_, 1);
  EXPECT_EQ(listener_.phone(), served);
}

TEST_F(PhoneTest, ZeroCapacityGivesNoPhoneAndHoldsTheSlotUntilDetached) {
  // A total of 0 counts as no readable space: no phone is made, but the device stays connected and
  // occupies the only place.
  SimPhoneSetSpace(phone_, 0, 0);
  EXPECT_EQ(Attach(), nullptr);
  OtherPhone otherPhone("handset-other");
  const std::int32_t other = otherPhone.id();
  EXPECT_EQ(SimPhoneAttach(other), 0);
  EXPECT_EQ(medium_->GetPhoneCount(), 0u);  // the first device is still being served
  EXPECT_EQ(SimPhoneDetach(phone_), 0);
  EXPECT_FALSE(SimPhoneIsConnected(phone_));
  EXPECT_EQ(medium_->GetPhoneCount(), 0u);  // the ignored one needs attaching again
  EXPECT_EQ(SimPhoneDetach(other), 0);
  // An ignored device is not remembered, so only a new arrival, now with the place free, gives it
  // a phone.
  EXPECT_EQ(SimPhoneAttach(other), 0);
  EXPECT_EQ(medium_->GetPhoneCount(), 1u);
  EXPECT_EQ(SimPhoneDetach(other), 0);
}

TEST_F(PhoneTest, SecondDeviceIsIgnoredAndItsDetachLeavesTheCurrentPhone) {
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  OtherPhone otherPhone("handset-other");
  const std::int32_t other = otherPhone.id();
  EXPECT_EQ(SimPhoneAttach(other), 0);
  // The second device is not even connected to, so nothing has to be closed for it.
  EXPECT_FALSE(SimPhoneIsConnected(other));
  EXPECT_EQ(SimPhoneDetach(other), 0);
  EXPECT_EQ(medium_->GetPhoneCount(), 1u);
  EXPECT_EQ(medium_->GetPhone(0), phone);
  // A call that reaches the phone shows that the other device's departure did not close this
  // connection.
  EXPECT_TRUE(phone->DirectoryExists(u"/iTunes_Control"));
  // Once the first leaves, the second gets no phone until it is attached again.
  EXPECT_EQ(SimPhoneAttach(other), 0);
  EXPECT_EQ(SimPhoneDetach(phone_), 0);
  EXPECT_EQ(medium_->GetPhoneCount(), 0u);
  EXPECT_EQ(SimPhoneDetach(other), 0);
}

TEST_F(PhoneTest, ArrivalPreparesThePhoneAndDepartureRemovesItWithItsBackup) {
  // Written before the attach, because the backup is taken while the phone arrives.
  WriteFile(Device("/iTunes_Control/iTunes/iTunesDB"), "database");
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  EXPECT_EQ(listener_.Take(), (std::vector<Event>{{PhoneAdding, 0}, {PhoneAdded, (std::intptr_t)phone}}));
  EXPECT_NE(listener_.Threads()[0], std::this_thread::get_id());  // the notification thread

  // Copied now, since the phone object is deleted on detach and the folder is checked after that.
  const std::string backup = static_cast<IPhone*>(phone)->connection()->backupFolder();
  ASSERT_FALSE(backup.empty());
  struct stat st {};
  ASSERT_EQ(stat(backup.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // private
  EXPECT_EQ(ReadFile(backup + "iTunes_Control/iTunes/iTunesDB"), "database");
  std::vector<std::string> music = Listing(Device("/iTunes_Control/Music"));
  // Arrival makes the fourteen music folders, F00 to F13; SetUp made none of them.
  ASSERT_EQ(music.size(), 14u);
  EXPECT_EQ(music.front(), "F00");
  EXPECT_EQ(music.back(), "F13");

  EXPECT_EQ(SimPhoneDetach(phone_), 0);
  // The first event still names the phone; the second carries 0, because the phone is deleted by
  // then.
  EXPECT_EQ(listener_.Take(), (std::vector<Event>{{PhoneRemoving, (std::intptr_t)phone}, {PhoneRemoved, 0}}));
  EXPECT_FALSE(Exists(backup));
  EXPECT_FALSE(SimPhoneIsConnected(phone_));
  EXPECT_EQ(SimPhoneOpenConnectionCount(phone_), 0);

  // The same phone comes back as a new phone.
  EXPECT_NE(Attach(), nullptr);
}

TEST_F(PhoneTest, UninitializeRemovesThePhoneOnTheCallersThreadAndStopsWatching) {
  ASSERT_NE(Attach(), nullptr);
  // Drops the arrival events, so that exactly the two of the removal are left to compare.
  listener_.Take();
  UninitializeIPhoneBase();
  std::vector<Event> events = listener_.Take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, PhoneRemoving);
  EXPECT_EQ(events[1].kind, PhoneRemoved);
  // The thread list is never cleared, so its last entry is the thread of the removal. An unplug
  // would have come on the notification thread instead.
  EXPECT_EQ(listener_.Threads().back(), std::this_thread::get_id());
  EXPECT_FALSE(SimPhoneIsConnected(phone_));
  // Notifications still arrive but change nothing.
  EXPECT_EQ(SimPhoneDetach(phone_), 0);
  EXPECT_EQ(SimPhoneAttach(phone_), 0);
  EXPECT_FALSE(SimPhoneIsConnected(phone_));
  EXPECT_TRUE(listener_.Take().empty());
  medium_ = GetIPhoneMediumInstance();  // for TearDown
}

// A clock whose sleeps block until the test lets them go.
class GateClock final : public FakeClock {
 public:
  void Sleep(std::chrono::milliseconds duration) override {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    // Released before the base class takes its own mutex to record the pause, so the two are never
    // held together.
    lock.unlock();
    FakeClock::Sleep(duration);
  }
  void WaitEntered() {
    // Returns at once if a sleep has already begun, since the flag is never reset.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;  // guards entered_ and open_
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

TEST_F(PhoneTest, PhoneIsDeletedOnlyAfterACallInProgressReturned) {
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  // Done on the ordinary fake clock; only the pause in EndSync should meet the gate.
  ASSERT_TRUE(phone->BeginSync());
  // The watch thread may still be inside a step on this clock until TearDown stops it: the clock
  // outlives the test body.
  static std::unique_ptr<GateClock> keep;
  keep = std::make_unique<GateClock>();
  GateClock& gate = *keep;
  SetHandsetClock(&gate);
  // The host's thread is inside EndSync, holding the lock, when the phone leaves.
  std::thread host([&] { phone->EndSync(); });
  // Without this the phone could leave before EndSync has the lock, and the case would prove
  // nothing.
  gate.WaitEntered();
  // Needs its own thread, because the detach cannot finish until EndSync has returned, and that
  // waits for this thread to open the gate.
  std::thread unplug([&] { SimPhoneDetach(phone_); });
  ASSERT_TRUE(listener_.WaitFor(PhoneRemoving));
  EXPECT_FALSE(listener_.Seen(PhoneRemoved));  // the phone still exists
  // The order is now fixed: EndSync returns, the phone is deleted, and the second removal event
  // follows.
  gate.Open();
  host.join();
  unplug.join();
  // Only after both threads have ended, so that none of them changes clocks halfway.
  SetHandsetClock(&fakeClock);
  EXPECT_TRUE(listener_.Seen(PhoneRemoved));
  EXPECT_EQ(SimPhoneOpenFileCount(phone_), 0);
}

// On a first plug-in the phone asks the user whether to trust the computer: the not-paired
// message waits for the answer, and an answer in time brings the phone without it.
TEST_F(PhoneTest, TheNotPairedMessageWaitsForTheAnswerOnThePhone) {
  SimPhoneSetPaired(phone_, 0);
  // The watch thread may still step on these clocks until TearDown stops it.
  static std::unique_ptr<GateClock> keepGate, keepHeld;
  // Two gates, because the first is opened during the case and could not stop the wait of the
  // later plug-in.
  keepGate = std::make_unique<GateClock>();
  keepHeld = std::make_unique<GateClock>();
  GateClock& gate = *keepGate;
  SetHandsetClock(&gate);
  EXPECT_EQ(Attach(), nullptr);
  gate.WaitEntered();  // waiting for the answer
  // The wait is held in the gate, so a message now would have been shown too early.
  EXPECT_TRUE(TakeMessages().empty());
  SimPhoneSetPaired(phone_, 1);  // "Trust"
  // The phone arrives while the first wait is still held, so the pairing event does not depend on
  // that wait ending.
  EXPECT_NE(listener_.phone(), nullptr);
  gate.Open();
  // A second plug-in, left unanswered, ends its own wait with the message; it first ends the
  // first wait, so a message of that one would be here too.
  EXPECT_EQ(SimPhoneDetach(phone_), 0);
  SimPhoneSetPaired(phone_, 0);
  EXPECT_EQ(SimPhoneAttach(phone_), 0);
  // The gate is open by now, so this wait runs through at once and ends unanswered.
  ASSERT_TRUE(WaitForMessage());
  std::vector<std::string> shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("not 'paired'"), std::string::npos);
  // Unplugged while waiting: no message.
  EXPECT_EQ(SimPhoneDetach(phone_), 0);
  GateClock& held = *keepHeld;
  SetHandsetClock(&held);
  EXPECT_EQ(SimPhoneAttach(phone_), 0);
  held.WaitEntered();
  // Unplugged while its wait is certainly in progress, which the line before makes sure of.
  EXPECT_EQ(SimPhoneDetach(phone_), 0);
  held.Open();
  SetHandsetClock(&fakeClock);
  EXPECT_EQ(SimPhoneAttach(phone_), 0);  // its wait first ends the unplugged one's
  ASSERT_TRUE(WaitForMessage());
  EXPECT_EQ(TakeMessages().size(), 1u) << "the unplugged phone's wait ended without a message";
  EXPECT_EQ(SimPhoneDetach(phone_), 0);
  SimPhoneSetPaired(phone_, 1);
}

// Every failing step leaves its call, the device library's code and the code's name in the
// product log, while the user sees no more than before.
TEST_F(PhoneTest, FailuresLeaveTheCallAndTheReasonInTheProductLog) {
  platform::TempFolder logFolder("handset-log");
  // A setting of the whole program, so it is taken back at the end, before the temporary folder
  // goes.
  platform::SetProductLogFolder(logFolder.path());
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  WriteFile(Local("tone.m4r"), "sound");
  struct Case {
    const char* name;
    const char* call;
    std::int32_t result;
    // Run after the fault is set, so the row's own operation is the one that meets it.
    std::function<bool()> operation;
    const char* logged;
  };
  // A copy to the phone writes to a ".partial" name and renames it at the end. A failed write is
  // therefore logged under that name, and a failed rename with both names.
  const Case cases[] = {
      {"write", "AFCFileRefWrite", kAfcNoSpace,
       [&] { return phone->CopyToDevice(U(Local("tone.m4r")).c_str(), u"/tone.m4r"); },
       "AFCFileRefWrite /tone.m4r.partial failed: 18 (AFC_E_NO_SPACE_LEFT)"},
      {"open for reading", "AFCFileRefOpen", kAfcPermissionDenied,
       [&] { return phone->CopyFromDevice(u"/tone.m4r", U(Local("back.m4r")).c_str()); },
       "AFCFileRefOpen /tone.m4r failed: 10 (AFC_E_PERM_DENIED)"},
      {"rename", "AFCRenamePath", kAfcIoError,
       [&] { return phone->CopyToDevice(U(Local("tone.m4r")).c_str(), u"/other.m4r"); },
       "AFCRenamePath /other.m4r.partial /other.m4r failed: 20 (AFC_E_IO_ERROR)"},
      {"folder", "AFCDirectoryCreate", kAfcObjectExists, [&] { return phone->MakeDirectory(u"/Ringtones"); },
       "AFCDirectoryCreate /Ringtones failed: 16 (AFC_E_OBJECT_EXISTS)"},
      {"removal", "AFCRemovePath", kAfcDirectoryNotEmpty,
       [&] { return phone->RemovePath(u"/iTunes_Control"); },
       "AFCRemovePath /iTunes_Control failed: 33 (AFC_E_DIR_NOT_EMPTY)"},
      {"lock", "AFCFileRefOpen", kAfcOpWouldBlock, [&] { return phone->BeginSync(); },
       "AFCFileRefOpen /com.apple.itunes.lock_sync failed: 19 (AFC_E_OP_WOULD_BLOCK)"},
  };
  for (const Case& c : cases) {
    SimPhoneClearFaults(phone_);
    SimPhoneSetFault(phone_, c.call, 0, 1, c.result);
    EXPECT_FALSE(c.operation()) << c.name;
    // The log grows over the rows, but the expected texts differ in call or path, so an earlier
    // row cannot satisfy a later one.
    EXPECT_NE(ReadFile(platform::ProductLogFile()).find(c.logged), std::string::npos)
        << c.name << "\n"
        << ReadFile(platform::ProductLogFile());
  }
  SimPhoneClearFaults(phone_);
  EXPECT_TRUE(TakeMessages().empty());
  platform::SetProductLogFolder("");
}

// --- file operations -----------------------------------------------------------------------

TEST_F(PhoneTest, CopiesBothWaysByteExactBeyondOneChunk) {
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  // 196625 bytes: three blocks of 64 KiB and 17 bytes over, so both a lost block and a lost tail
  // would show.
  const std::string bytes = RandomBytes(3 * 65536 + 17, 7);
  WriteFile(Local("song.m4r"), bytes);
  // A local path with "/" and a device path with "\".
  ASSERT_TRUE(phone->CopyToDevice(U(Local("song.m4r")).c_str(), u"\\iTunes_Control\\song.m4r"));
  EXPECT_EQ(ReadFile(Device("/iTunes_Control/song.m4r")), bytes);
  EXPECT_EQ(phone->GetFileSize(u"/iTunes_Control/song.m4r"), static_cast<std::int32_t>(bytes.size()));
  // The local folders "back" and "back/deeper" do not exist yet; the copy makes them.
  ASSERT_TRUE(phone->CopyFromDevice(u"/iTunes_Control/song.m4r", U(Local("back/deeper/song.m4r")).c_str()));
  EXPECT_EQ(ReadFile(Local("back/deeper/song.m4r")), bytes);
  // The exact listings also show that no temporary file is left on either side.
  EXPECT_EQ(Listing(Device("/iTunes_Control")), (std::vector<std::string>{"Music", "iTunes", "song.m4r"}));
  EXPECT_EQ(Listing(Local("back/deeper")), std::vector<std::string>{"song.m4r"});
  // Names beyond ASCII reach the phone as UTF-8.
  ASSERT_TRUE(phone->CopyToDevice(U(Local("song.m4r")).c_str(), u"/iTunes_Control/\u00e9t\u00e9 \u4e2d.m4r"));
  // The expected name is spelled in bytes: U+00E9 becomes C3 A9 and U+4E2D becomes E4 B8 AD.
  EXPECT_EQ(ReadFile(Device("/iTunes_Control/\xc3\xa9t\xc3\xa9 \xe4\xb8\xad.m4r")), bytes);
  EXPECT_EQ(SimPhoneOpenFileCount(phone_), 0);
}

TEST_F(PhoneTest, FailedCopyToThePhoneKeepsTheFileItWouldReplace) {
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  // Long enough for at least three writes, which the "third write" row needs.
  const std::string incoming = RandomBytes(3 * 65536, 3);
  WriteFile(Local("new.m4r"), incoming);
  WriteFile(Local("empty.m4r"), "");
  struct Case {
    const char* name;
    const char* call;
    std::int32_t skip;
    const char* local;
  };
  // An empty call name means no fault: those rows fail because of the local file itself. With a
  // skip of 2, two writes succeed first, so part of the new file is already on the phone when the
  // copy fails.
  const Case cases[] = {
      {"device open", "AFCFileRefOpen", 0, "new.m4r"},  {"first write", "AFCFileRefWrite", 0, "new.m4r"},
      {"third write", "AFCFileRefWrite", 2, "new.m4r"}, {"device close", "AFCFileRefClose", 0, "new.m4r"},
      {"swap", "AFCRenamePath", 0, "new.m4r"},          {"space reading", "AFCDeviceInfoOpen", 0, "new.m4r"},
      {"empty local file", "", 0, "empty.m4r"},         {"missing local file", "", 0, "absent.m4r"},
  };
  for (const Case& c : cases) {
    // Written anew for each row, so one row's damage cannot hide in the next.
    WriteFile(Device("/iTunes_Control/old.m4r"), "old ringtone");
    SimPhoneClearFaults(phone_);
    if (c.call[0]) SimPhoneSetFault(phone_, c.call, c.skip, -1, AFC_E_IO_ERROR);
    EXPECT_FALSE(phone->CopyToDevice(U(Local(c.local)).c_str(), u"/iTunes_Control/old.m4r")) << c.name;
    // Cleared before the checks, so that the fault touches nothing but the copy.
    SimPhoneClearFaults(phone_);
    EXPECT_EQ(ReadFile(Device("/iTunes_Control/old.m4r")), "old ringtone") << c.name;
    // Neither the old file may be missing nor a partial one be left beside it.
    EXPECT_EQ(Listing(Device("/iTunes_Control")), (std::vector<std::string>{"Music", "iTunes", "old.m4r"}))
        << c.name;
    EXPECT_EQ(ReadFile(Local("new.m4r")), incoming) << c.name;
    EXPECT_EQ(SimPhoneOpenFileCount(phone_), 0) << c.name;
  }
  // The same copy without a fault replaces the file, so the failures before it left nothing that
  // blocks a later copy.
  ASSERT_TRUE(phone->CopyToDevice(U(Local("new.m4r")).c_str(), u"/iTunes_Control/old.m4r"));
  EXPECT_EQ(ReadFile(Device("/iTunes_Control/old.m4r")), incoming);
}

TEST_F(PhoneTest, FailedCopyFromThePhoneKeepsTheLocalFile) {
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  const std::string bytes = RandomBytes(3 * 65536, 5);
  WriteFile(Device("/iTunes_Control/iTunes/Ringtones.plist"), bytes);
  struct Case {
    const char* name;
    const char* call;
    std::int32_t skip;
    const char* device;
  };
  // A failing close counts as a failed copy even though the reads went through, so the local file
  // must stay as it was.
  const Case cases[] = {
      {"device open", "AFCFileRefOpen", 0, "/iTunes_Control/iTunes/Ringtones.plist"},
      {"first read", "AFCFileRefRead", 0, "/iTunes_Control/iTunes/Ringtones.plist"},
      {"third read", "AFCFileRefRead", 2, "/iTunes_Control/iTunes/Ringtones.plist"},
      {"device close", "AFCFileRefClose", 0, "/iTunes_Control/iTunes/Ringtones.plist"},
      {"missing device file", "", 0, "/iTunes_Control/iTunes/absent.plist"},
  };
  for (const Case& c : cases) {
    WriteFile(Local("rt.plist"), "local list");
    SimPhoneClearFaults(phone_);
    if (c.call[0]) SimPhoneSetFault(phone_, c.call, c.skip, -1, AFC_E_IO_ERROR);
    EXPECT_FALSE(phone->CopyFromDevice(U(c.device).c_str(), U(Local("rt.plist")).c_str())) << c.name;
    SimPhoneClearFaults(phone_);
    EXPECT_EQ(ReadFile(Local("rt.plist")), "local list") << c.name;
    // The exact listing shows that the part already read was removed again.
    EXPECT_EQ(Listing(local_.path()), std::vector<std::string>{"rt.plist"}) << c.name;
    EXPECT_EQ(SimPhoneOpenFileCount(phone_), 0) << c.name;
  }
  ASSERT_TRUE(phone->CopyFromDevice(u"/iTunes_Control/iTunes/Ringtones.plist", U(Local("rt.plist")).c_str()));
  EXPECT_EQ(ReadFile(Local("rt.plist")), bytes);
}

TEST_F(PhoneTest, FreeSpaceMustLeaveTwentyMebibytes) {
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  struct Case {
    const char* name;
    std::uint64_t freeBytes;
    std::uint64_t fileBytes;
    bool accepted;
  };
  // The limit is inclusive: 30 - 10 leaves 20 MiB and passes, 30 - 11 leaves 19 and fails. For 21
  // - 40 an unsigned difference would wrap to a huge number, and adding to the largest figure
  // would wrap to a small one; neither may decide the check.
  const Case cases[] = {
      {"30 MiB free, 11 MiB file", 30 * kMiB, 11 * kMiB, false},
      {"30 MiB free, 10 MiB file", 30 * kMiB, 10 * kMiB, true},
      {"exactly 20 MiB left", 20 * kMiB + 1, 1, true},
      {"less than 20 MiB free", 20 * kMiB - 1, 1, false},
      {"file larger than the free space", 21 * kMiB, 40 * kMiB, false},
      {"the largest free figure", ~0ull, 1, true},
  };
  for (const Case& c : cases) {
    SimPhoneSetSpace(phone_, 64ull << 30, c.freeBytes);
    MakeSizedFile(Local("file"), c.fileBytes);
    // Removes the copy of the row before, so that the file's existence speaks for this row alone.
    unlink(Device("/file").c_str());
    EXPECT_EQ(phone->CopyToDevice(U(Local("file")).c_str(), u"/file"), c.accepted) << c.name;
    EXPECT_EQ(Exists(Device("/file")), c.accepted) << c.name;
  }
}

TEST_F(PhoneTest, RealPhoneCodesAreHandledAsTheirMeaning) {
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  // Only "no such object" counts as removed.
  struct Case {
    afc_error_t code;
    bool removed;
  };
  const Case removals[] = {{AFC_E_OBJECT_NOT_FOUND, true}, {AFC_E_IO_ERROR, false},
                           {AFC_E_PERM_DENIED, false},     {AFC_E_DIR_NOT_EMPTY, false},
                           {AFC_E_OBJECT_BUSY, false},     {AFC_E_SERVICE_NOT_CONNECTED, false}};
  for (const Case& c : removals) {
    // Written again for each row; the faulty removals leave it in place anyway, as the call never
    // does its work.
    WriteFile(Device("/iTunes_Control/a.m4r"), "abc");
    SimPhoneSetFault(phone_, "AFCRemovePath", 0, 1, c.code);
    // For the first code the answer is true although the file is still there: the phone's word
    // that it is absent is what counts.
    EXPECT_EQ(phone->RemovePath(u"/iTunes_Control/a.m4r"), c.removed) << c.code;
    SimPhoneClearFaults(phone_);
  }
  // Removed past the phone, since the listing below must show the two folders only.
  std::remove(Device("/iTunes_Control/a.m4r").c_str());
  // A full phone fails the copy at its first write and leaves nothing behind.
  WriteFile(Local("new.m4r"), "new");
  SimPhoneSetFault(phone_, "AFCFileRefWrite", 0, 1, AFC_E_NO_SPACE_LEFT);
  EXPECT_FALSE(phone->CopyToDevice(U(Local("new.m4r")).c_str(), u"/iTunes_Control/b.m4r"));
  EXPECT_EQ(Listing(Device("/iTunes_Control")), (std::vector<std::string>{"Music", "iTunes"}));
  // A lock held elsewhere answers "would block" until it is free; the lock is tried again.
  SimPhoneSetFault(phone_, "AFCFileRefLock", 0, 3, AFC_E_OP_WOULD_BLOCK);
  SimPhoneClearCallCounts(phone_);
  EXPECT_TRUE(phone->BeginSync());
  // Three refusals and then the granted try make four calls.
  EXPECT_EQ(SimPhoneCallCount(phone_, "AFCFileRefLock"), 4);
  EXPECT_TRUE(phone->EndSync());
  SimPhoneClearFaults(phone_);
}

TEST_F(PhoneTest, QueriesFoldersAndListings) {
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  WriteFile(Device("/iTunes_Control/a.m4r"), "abc");
  EXPECT_TRUE(phone->FileExists(u"/iTunes_Control/a.m4r"));
  EXPECT_EQ(phone->GetFileSize(u"/iTunes_Control/a.m4r"), 3);
  EXPECT_FALSE(phone->FileExists(u"/iTunes_Control/none"));
  // -1 means the file's information could not be had at all; further down -2 means it came without
  // a size.
  EXPECT_EQ(phone->GetFileSize(u"/iTunes_Control/none"), -1);
  EXPECT_TRUE(phone->RemovePath(u"/iTunes_Control/none"));  // absent counts as removed
  EXPECT_TRUE(phone->RemovePath(u"/iTunes_Control/a.m4r"));
  EXPECT_FALSE(Exists(Device("/iTunes_Control/a.m4r")));
  EXPECT_TRUE(phone->MakeDirectory(u"/iTunes_Control/Ringtones"));
  EXPECT_TRUE(phone->DirectoryExists(u"/iTunes_Control/Ringtones"));
  EXPECT_FALSE(phone->DirectoryExists(u"/iTunes_Control/Nothing"));
  EXPECT_TRUE(phone->IsWritable(u"/iTunes_Control/Ringtones"));
  EXPECT_TRUE(Listing(Device("/iTunes_Control/Ringtones")).empty());  // the probe is gone
  SimPhoneSetFault(phone_, "AFCFileRefOpen", 0, 1, AFC_E_PERM_DENIED);
  EXPECT_FALSE(phone->IsWritable(u"/iTunes_Control/Ringtones"));
  WriteFile(Device("/iTunes_Control/a.m4r"), "abc");
  // Two faults, one for each of the next two queries; the later size query then gives 3 again.
  SimPhoneSetFault(phone_, "AFCKeyValueRead", 0, 2, 1);  // the pairs end before "st_size"
  EXPECT_EQ(phone->GetFileSize(u"/iTunes_Control/a.m4r"), -2);
  EXPECT_FALSE(phone->FileExists(u"/iTunes_Control/a.m4r"));
  // A device path longer than 1023 bytes is refused before it reaches the phone.
  SimPhoneClearCallCounts(phone_);
  // One slash and 1023 letters make 1024 bytes, one more than allowed.
  const std::u16string tooLong = u"/" + std::u16string(1023, u'a');
  EXPECT_EQ(phone->GetFileSize(tooLong.c_str()), -1);
  EXPECT_FALSE(phone->MakeDirectory(tooLong.c_str()));
  // Counting the calls tells a refusal by the library from one by the phone, as both look alike to
  // the caller.
  EXPECT_EQ(SimPhoneCallCount(phone_, "AFCFileInfoOpen") + SimPhoneCallCount(phone_, "AFCDirectoryCreate"),
            0);
  EXPECT_EQ(phone->GetFileSize(u"/iTunes_Control/a.m4r"), 3);

  char16_t name[64];
  EXPECT_FALSE(phone->ReadDirectory(name, 64));  // nothing open
  WriteFile(Device("/iTunes_Control/Ringtones/ABCD.m4r"), "x");
  WriteFile(Device("/iTunes_Control/Ringtones/\xc3\xa9t\xc3\xa9.m4r"), "x");
  ASSERT_TRUE(phone->OpenDirectory(u"/iTunes_Control/Ringtones"));
  std::vector<std::u16string> names;
  while (phone->ReadDirectory(name, 64)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u".", u"..", u"ABCD.m4r", u"\u00e9t\u00e9.m4r"}));
  // Opens again without closing the listing before; the reading starts over from the first entry.
  ASSERT_TRUE(phone->OpenDirectory(u"/iTunes_Control/Ringtones"));
  // Room for three characters and the terminator; "ABCD.m4r" would need nine units.
  char16_t small[4];
  EXPECT_TRUE(phone->ReadDirectory(small, 4));   // "." fits
  EXPECT_TRUE(phone->ReadDirectory(small, 4));   // ".." fits
  EXPECT_FALSE(phone->ReadDirectory(small, 4));  // "ABCD.m4r" does not
  // A name that does not fit leaves an empty string, not the ".." of the call before or a cut
  // name.
  EXPECT_EQ(small[0], u'\0');
  EXPECT_TRUE(phone->CloseDirectory());
  EXPECT_FALSE(phone->ReadDirectory(name, 64));
  // OpenDirectory passes "\" on unchanged.
  EXPECT_FALSE(phone->OpenDirectory(u"\\iTunes_Control\\Ringtones"));
}

TEST_F(PhoneTest, DevicePathsNeverLeaveThePartition) {
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  WriteFile(Local("tone.m4r"), "tone");
  // Lies one level above the phone's root, exactly where the paths below would lead.
  WriteFile(media_.path() + "outside.txt", "outside");
  // A link on the phone itself that points out of it; a check of the path's text alone would not
  // notice it.
  ASSERT_EQ(symlink(media_.path().c_str(), Device("/link").c_str()), 0);
  // The last entry leads nowhere outside; it is refused because a device path has to start at the
  // root.
  const char16_t* escapes[] = {u"/../outside.txt", u"/iTunes_Control/../../outside.txt", u"\\..\\outside.txt",
                               u"/link/outside.txt", u"relative.txt"};
  for (const char16_t* path : escapes) {
    const std::string name = platform::Utf16ToUtf8(path);
    EXPECT_FALSE(phone->CopyToDevice(U(Local("tone.m4r")).c_str(), path)) << name;
    EXPECT_FALSE(phone->CopyFromDevice(path, U(Local("got")).c_str())) << name;
    EXPECT_FALSE(phone->FileExists(path)) << name;
    // Removing something absent may answer true, so only a true answer together with a missing
    // outside file is a failure.
    EXPECT_FALSE(phone->RemovePath(path) && !Exists(media_.path() + "outside.txt")) << name;
    EXPECT_FALSE(phone->MakeDirectory(path)) << name;
  }
  EXPECT_EQ(ReadFile(media_.path() + "outside.txt"), "outside");
  // None of the refused reads may have left a local file, not even an empty one.
  EXPECT_FALSE(Exists(Local("got")));
  EXPECT_FALSE(phone->RemovePath(u"/"));  // the partition itself stays
  // ".." that stays inside is resolved.
  ASSERT_TRUE(phone->CopyToDevice(U(Local("tone.m4r")).c_str(), u"/iTunes_Control/../inside.m4r"));
  EXPECT_EQ(ReadFile(Device("/inside.m4r")), "tone");
}

// --- the sync lock -------------------------------------------------------------------------

const std::string kWill = "com.apple.itunes-mobdev.syncWillStart\n";
const std::string kRequest = "com.apple.itunes-mobdev.syncLockRequest\n";
const std::string kDidStart = "com.apple.itunes-mobdev.syncDidStart\n";
const std::string kDidFinish = "com.apple.itunes-mobdev.syncDidFinish\n";

TEST_F(PhoneTest, SyncLockTable) {
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  struct Case {
    const char* name;
    const char* call;
    std::int32_t skip;
    std::int32_t count;
    bool begun;
    std::string posted;
    // The pauses between tries, in order; none means the first answer settled it.
    std::vector<long> sleeps;
  };
  // Fifteen tries have fourteen pauses between them, and there is none after the last try.
  const std::vector<long> pauses14(14, 200);
  // Once the first post is out, a failure must be followed by the finishing one, so the phone is
  // not left waiting. If the first post itself fails, nothing was announced and nothing is taken
  // back.
  const Case cases[] = {
      {"granted at once", "", 0, 0, true, kWill + kRequest + kDidStart, {}},
      {"granted on try 5", "AFCFileRefLock", 0, 4, true, kWill + kRequest + kDidStart, {200, 200, 200, 200}},
      {"granted on try 15", "AFCFileRefLock", 0, 14, true, kWill + kRequest + kDidStart, pauses14},
      {"never granted", "AFCFileRefLock", 0, -1, false, kWill + kRequest + kDidFinish, pauses14},
      {"first post fails", "AMDPostNotification", 0, 1, false, "", {}},
      {"lock file does not open", "AFCFileRefOpen", 0, 1, false, kWill + kDidFinish, {}},
      {"lock request post fails", "AMDPostNotification", 1, 1, false, kWill + kDidFinish, {}},
  };
  for (const Case& c : cases) {
    SimPhoneClearFaults(phone_);
    SimPhoneClearNotificationLog(phone_);
    fakeClock.TakeSleeps();
    if (c.call[0]) SimPhoneSetFault(phone_, c.call, c.skip, c.count, AFC_E_OP_WOULD_BLOCK);
    EXPECT_EQ(phone->BeginSync(), c.begun) << c.name;
    EXPECT_EQ(NotificationLog(phone_), c.posted) << c.name;
    EXPECT_EQ(fakeClock.TakeSleeps(), c.sleeps) << c.name;
    SimPhoneClearFaults(phone_);
    if (c.begun) {
      // The one open file is the lock file, which has to stay open for as long as the lock is
      // held.
      EXPECT_EQ(SimPhoneOpenFileCount(phone_), 1) << c.name;
      // Earlier rows have moved the clock on, so only the difference counts.
      const std::int64_t before = fakeClock.SleptMs();
      EXPECT_TRUE(phone->EndSync()) << c.name;
      // Three seconds on a clock of whole seconds can be little over 2000 ms: from 10.9 s, read as
      // 10, to 13.0 s are 2100 ms.
      EXPECT_GE(fakeClock.SleptMs() - before, 2000) << c.name;  // held 3 s on the seconds clock
      EXPECT_EQ(NotificationLog(phone_), c.posted + kDidFinish) << c.name;
    } else {
      EXPECT_FALSE(phone->EndSync()) << c.name;  // nothing to give back
    }
    // Holds for both outcomes: a refused lock closes its file itself, a granted one in EndSync.
    EXPECT_EQ(SimPhoneOpenFileCount(phone_), 0) << c.name;
  }
}

TEST_F(PhoneTest, EndSyncHoldsThreeSecondsAndReportsAFailedUnlock) {
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  // The phone must know that it holds no lock, rather than send an unlock for a file it never
  // opened.
  EXPECT_FALSE(phone->EndSync());  // no BeginSync yet
  ASSERT_TRUE(phone->BeginSync());
  const std::int64_t startSeconds = fakeClock.NowSeconds();
  fakeClock.TakeSleeps();
  EXPECT_TRUE(phone->EndSync());
  EXPECT_GE(fakeClock.NowSeconds() - startSeconds, 3);
  std::vector<long> sleeps = fakeClock.TakeSleeps();
  EXPECT_FALSE(sleeps.empty());
  // The hold is a loop of 400 ms pauses, not one long sleep.
  for (long pause : sleeps) EXPECT_EQ(pause, 400);
  // Given back: a second EndSync has nothing to unlock.
  SimPhoneClearNotificationLog(phone_);
  EXPECT_FALSE(phone->EndSync());
  EXPECT_EQ(NotificationLog(phone_), "");

  ASSERT_TRUE(phone->BeginSync());
  // Set after BeginSync, so the lock is really held when giving it back fails.
  SimPhoneSetFault(phone_, "AFCFileRefUnlock", 0, 1, AFC_E_INVALID_ARG);
  SimPhoneClearNotificationLog(phone_);
  EXPECT_FALSE(phone->EndSync());
  // The phone is told that the sync is over even though the unlock failed.
  EXPECT_EQ(NotificationLog(phone_), kDidFinish);
  EXPECT_EQ(SimPhoneOpenFileCount(phone_), 0);  // closed all the same
  // The lock is free again for the next sync, and a BeginSync without its EndSync does not
  // lock the next one out.
  EXPECT_TRUE(phone->BeginSync());
  EXPECT_TRUE(phone->BeginSync());
  // The second BeginSync gave up the first lock file before it took its own; otherwise two would
  // be open.
  EXPECT_EQ(SimPhoneOpenFileCount(phone_), 1);
  EXPECT_TRUE(phone->EndSync());
  EXPECT_EQ(SimPhoneOpenFileCount(phone_), 0);
}

TEST_F(PhoneTest, DetachClosesTheSessionSoEndSyncFails) {
  IIPhone* phone = Attach();
  ASSERT_NE(phone, nullptr);
  // Leaves the lock held, so the phone goes away in the middle of a sync.
  ASSERT_TRUE(phone->BeginSync());
  EXPECT_EQ(SimPhoneDetach(phone_), 0);
  // The detach deletes the phone object, so the case may only ask the simulated phone whether the
  // lock file was closed.
  EXPECT_EQ(SimPhoneOpenFileCount(phone_), 0);
  EXPECT_EQ(SimPhoneOpenConnectionCount(phone_), 0);
}

// --- the library as the host loads it ------------------------------------------------------

TEST(Library, LoadsFromTheBundleAndServesAPhone) {
  // The core of this program has no medium now, so only the loaded library serves the phone.
  HandsetBinding handset;
  // The folder is given with a slash at its end. On failure the loader's own reason is printed.
  ASSERT_TRUE(handset.Bind(kBundle + "/")) << platform::LastLoadError();
  handset.initializeBase();
  IIPhoneMedium* medium = handset.getMedium();
  ASSERT_NE(medium, nullptr);
  RecordingListener listener;
  medium->AddListener(&listener);

  OtherPhone other("handset-library");
  // Made before the attach, as arrival adds the music folders beneath it.
  ASSERT_EQ(mkdir((other.folder() + "iTunes_Control").c_str(), 0755), 0);
  const std::int32_t phone = other.id();
  // The library's watch thread subscribes on its own; the stand-in tells a new subscriber
  // of the phones already attached, so the phone arrives either way.
  ASSERT_EQ(SimPhoneAttach(phone), 0);
  // Waits, unlike the fixture's Attach: the loaded library may not have subscribed yet when the
  // phone is attached.
  ASSERT_TRUE(listener.WaitFor(PhoneAdded));
  IIPhone* iphone = listener.phone();
  ASSERT_NE(iphone, nullptr);
  EXPECT_TRUE(iphone->MakeDirectory(u"/iTunes_Control/Ringtones"));
  EXPECT_TRUE(iphone->DirectoryExists(u"/iTunes_Control/Music/F13"));

  // The host's tests give the library their clock: the 3 s hold passes on it alone.
  auto setClock = reinterpret_cast<SetHandsetTestClock_Fn>(
      platform::GetProcAddress(handset.handsetLibrary, kSetHandsetTestClock));
  ASSERT_NE(setClock, nullptr);
  // The hooks are plain function pointers without captures, so the state travels through the
  // context pointer.
  struct Virtual {
    std::int64_t ms = 5000000;
    int sleeps = 0;
  } time;
  HandsetTestClock hooks{&time, [](void* c) { return static_cast<Virtual*>(c)->ms / 1000; },
                         [](void* c, std::uint32_t ms) {
                           static_cast<Virtual*>(c)->ms += ms;
                           ++static_cast<Virtual*>(c)->sleeps;
                         }};
  // Set only now, after the phone has arrived, so just the sync below runs on this clock.
  setClock(&hooks);
  ASSERT_TRUE(iphone->BeginSync());
  EXPECT_TRUE(iphone->EndSync());
  // The start, 5000000 ms, is a whole second, so nothing is lost to rounding: second 5003 is
  // reached at 5003000 ms and not before.
  EXPECT_GE(time.ms, 5003000);
  EXPECT_GT(time.sleeps, 0);
  // The hooks and their state are locals, so the library must let go of them before the case ends.
  setClock(nullptr);
  // The listener is a local too, and is taken out before the shutdown sends its removal events.
  medium->RemoveListener(&listener);
  // Comes before the simulated phone's end, so the library can still close its connection
  // properly.
  handset.uninitializeBase();
  EXPECT_FALSE(SimPhoneIsConnected(phone));
  // The library stays loaded to the end of the program, as under the launchers: Qt keeps the
  // start-up routine it registered and would call it when a later case makes an application.
}

}  // namespace
