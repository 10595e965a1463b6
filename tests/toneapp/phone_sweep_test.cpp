// Fault sweeps of the phone's ringtone changes: every device call of a write and of a removal
// fails in turn, once or from then on (as a kill leaves the phone: nothing more reaches it), or
// the phone is unplugged at that call; then the phone is replugged. The sweeps run on the
// simulated phone and, as PhoneSweepOverUsbTest, over USB against the phone at the protocol
// level, where the calls are the phone's own requests (lockdown, AFC, notification proxy). Whatever happened,
// the phone's list must read, in any property-list reader, as the old or the new state of each ringtone, name
// only files that are there, and leave no file of the change unnamed.
#include <gtest/gtest.h>
#include <libimobiledevice/afc.h>
#include <plist/plist.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "outside/mobiledevice/simulated_phone_control.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "tests/protophone/proto_phone.h"
#include "tone/app/iphone_listener_imp.h"
#include "tone_fixture.h"
#include "ui/application.h"

using namespace tonetest;
namespace fs = std::filesystem;

namespace {

// Key to display name, read by libplist: nothing when the list does not parse or lacks its shape.
std::optional<std::map<std::string, std::string>> ReadWithLibplist(const std::string& path) {
  const std::string bytes = ReadFile(path);
  if (bytes.empty()) return std::nullopt;
  plist_t root = nullptr;
  plist_from_xml(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  if (!root) return std::nullopt;
  std::optional<std::map<std::string, std::string>> entries;
  plist_t ringtones =
      plist_get_node_type(root) == PLIST_DICT ? plist_dict_get_item(root, "Ringtones") : nullptr;
  if (ringtones && plist_get_node_type(ringtones) == PLIST_DICT) {
    entries.emplace();
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(ringtones, &it);
    for (;;) {
      char* key = nullptr;
      plist_t value = nullptr;
      plist_dict_next_item(ringtones, it, &key, &value);
      if (!key) break;
      std::string name;
      plist_t nameNode = value ? plist_dict_get_item(value, "Name") : nullptr;
      if (nameNode && plist_get_node_type(nameNode) == PLIST_STRING) {
        char* text = nullptr;
        plist_get_string_val(nameNode, &text);
        if (text) name = text;
        std::free(text);
      }
      (*entries)[key] = name;
      std::free(key);
    }
    std::free(it);
  }
  plist_free(root);
  return entries;
}

struct SweepCount {
  int cases = 0;
  int held = 0;
};

// How the k-th call of a case goes wrong.
enum class Mode { kFailsOnce, kFailsFromThenOn, kUnplugged };
const char* Describe(Mode mode) {
  switch (mode) {
    case Mode::kFailsOnce:
      return " fails once";
    case Mode::kFailsFromThenOn:
      return " fails from then on";
    default:
      return " unplugs the phone";
  }
}

// The phone a sweep runs on.
class SweepPhone {
 public:
  virtual ~SweepPhone() = default;
  virtual std::string Device(const std::string& path) const = 0;
  // Unplugs and plugs in again; returns once the listener has the phone.
  virtual void Replug() = 0;
  // Device calls so far.
  virtual std::int32_t Calls() = 0;
  // The k-th call from now goes wrong in `mode`.
  virtual void Plan(std::int32_t k, Mode mode) = 0;
  virtual void ClearFaults() = 0;
};

class SimulatedSweepPhone : public SweepPhone {
 public:
  explicit SimulatedSweepPhone(SimulatedPhone& phone) : phone_(phone) {}
  std::string Device(const std::string& path) const override { return phone_.Device(path); }
  void Replug() override {
    phone_.Detach();
    ASSERT_TRUE(phone_.Attach());
    ui::Application::ProcessMessages();
  }
  std::int32_t Calls() override { return SimPhoneTotalCallCount(phone_.id()); }
  void Plan(std::int32_t k, Mode mode) override {
    SimPhoneClearCallCounts(phone_.id());
    if (mode == Mode::kUnplugged)
      SimPhoneSetUnplugAtCall(phone_.id(), k);
    else
      SimPhoneSetFaultAtCall(phone_.id(), k, mode == Mode::kFailsOnce ? 1 : -1, AFC_E_IO_ERROR);
  }
  void ClearFaults() override { SimPhoneClearFaults(phone_.id()); }

 private:
  SimulatedPhone& phone_;
};

// The phone at the protocol level, one for the program: libusbmuxd's watch, once started, keeps
// to the socket it found. Its media folder is emptied for each case.
struct UsbPhoneHolder {
  platform::TempFolder folder{"toneapp-usbphone"};
  std::string root = folder.path() + "phone";
  std::unique_ptr<protophone::ProtoPhone> phone;
};
UsbPhoneHolder& UsbPhone() {
  static UsbPhoneHolder holder;
  if (!holder.phone) {
    fs::create_directories(holder.root);
    holder.phone = std::make_unique<protophone::ProtoPhone>(holder.root);
    setenv("USBMUXD_SOCKET_ADDRESS", holder.phone->SocketAddress().c_str(), 1);
    SimPhoneSetUsbEnabled(1);
  }
  return holder;
}

// Hears the medium's events after the listener under test, so that once it has heard of an
// arrival, the listener has finished with it (and queued its recovery).
class ArrivalProbe : public IPhoneListener {
 public:
  void OnPhoneEvent(std::int32_t kind, std::intptr_t, std::intptr_t) override {
    if (kind == PhoneAdded) ++added;
    if (kind == PhoneRemoved) ++removed;
  }
  std::atomic<int> added{0};
  std::atomic<int> removed{0};
};

class UsbSweepPhone : public SweepPhone {
 public:
  UsbSweepPhone(UsbPhoneHolder& holder, ArrivalProbe& probe) : holder_(holder), probe_(probe) {}
  std::string Device(const std::string& path) const override { return holder_.root + path; }
  void Attach() {
    const int before = probe_.added;
    holder_.phone->Attach();
    Wait([&] { return probe_.added > before; }, "no phone came");
    ui::Application::ProcessMessages();  // the listener's recovery
  }
  void Detach() {
    const int before = probe_.removed;
    const bool present = probe_.added > probe_.removed;
    holder_.phone->Detach();
    if (present) Wait([&] { return probe_.removed > before; }, "the phone stayed");
    ui::Application::ProcessMessages();
  }
  void Replug() override {
    Detach();
    Attach();
  }
  std::int32_t Calls() override { return holder_.phone->CallCount(); }
  void Plan(std::int32_t k, Mode mode) override {
    if (mode == Mode::kUnplugged)
      holder_.phone->DetachAtCall(k);
    else
      holder_.phone->FailAtCall(k, protophone::Fault{"", AFC_E_IO_ERROR}, mode == Mode::kFailsOnce ? 1 : -1);
  }
  void ClearFaults() override { holder_.phone->ClearFaults(); }

 private:
  // The phone's arrival and departure reach the medium on the library's threads.
  template <class Done>
  void Wait(Done done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      ui::Application::ProcessMessages();
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << what;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  UsbPhoneHolder& holder_;
  ArrivalProbe& probe_;
};

class PhoneSweepTest : public PhoneListenerTest {
 protected:
  void SetUp() override {
    PhoneListenerTest::SetUp();
    if (HasFatalFailure()) return;
    Connect();
  }
  void TearDown() override {
    sweepPhone_->ClearFaults();
    PhoneListenerTest::TearDown();
  }

  void SweepWrite();
  void SweepRemoval();

  std::string Ringtones() const { return sweepPhone_->Device("/iTunes_Control/Ringtones"); }
  std::string ITunes() const { return sweepPhone_->Device("/iTunes_Control/iTunes"); }

  // The phone's ringtone folder and list folder, kept and put back for each case.
  void Keep() {
    fs::remove_all(saved_.path() + "r");
    fs::remove_all(saved_.path() + "i");
    fs::copy(Ringtones(), saved_.path() + "r", fs::copy_options::recursive);
    fs::copy(ITunes(), saved_.path() + "i", fs::copy_options::recursive);
  }
  void Restore() {
    fs::remove_all(Ringtones());
    fs::remove_all(ITunes());
    fs::copy(saved_.path() + "r", Ringtones(), fs::copy_options::recursive);
    fs::copy(saved_.path() + "i", ITunes(), fs::copy_options::recursive);
  }

  // Replugs the phone, as a user would after an unplug or a crash; the attach cleans up.
  void Replug() { sweepPhone_->Replug(); }

  // The checks of one case: `before` are the entries before the change, `added` the names of
  // the ringtones it may add with their bytes, `removed` the keys it may remove. An empty
  // failure text means the case held.
  std::string Check(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& added, const std::set<std::string>& removed,
                    const std::map<std::string, std::string>& oldBytes) {
    const auto entries = ReadWithLibplist(ITunes() + "/Ringtones.plist");
    if (!entries) return "the list does not parse";
    std::string failure;
    std::map<std::string, int> addedSeen;
    for (const auto& [key, name] : *entries) {
      auto old = before.find(key);
      if (old != before.end()) {
        if (old->second != name) failure += " entry " + key + " renamed;";
        if (ReadFile(Ringtones() + "/" + key) != oldBytes.at(key)) failure += " file of " + key + " changed;";
        continue;
      }
      auto made = added.find(name);
      if (made == added.end()) {
        failure += " unknown entry " + key + ";";
        continue;
      }
      if (++addedSeen[name] > 1) failure += " " + name + " listed twice;";
      if (!Exists(Ringtones() + "/" + key) || ReadFile(Ringtones() + "/" + key) != made->second)
        failure += " " + key + " names no complete file;";
    }
    for (const auto& [key, name] : before)
      if (!entries->count(key) && !removed.count(key)) failure += " " + key + " lost;";
    for (const std::string& file : Listing(Ringtones()))
      if (!entries->count(file)) failure += " " + file + " left unnamed;";
    for (const std::string& file : Listing(ITunes()))
      if (file != "Ringtones.plist") failure += " " + file + " left over;";
    if (Exists(data_.path() + "rt.plist")) failure += " local copy left;";
    return failure;
  }

  // The bytes of each listed ringtone.
  std::map<std::string, std::string> BytesOf(const std::map<std::string, std::string>& entries) const {
    std::map<std::string, std::string> bytes;
    for (const auto& [key, name] : entries) bytes[key] = ReadFile(Ringtones() + "/" + key);
    return bytes;
  }

  // Runs `change` once cleanly and keeps the phone as it was before; then, for every k up to
  // the number of device calls the clean run made, has the k-th call go wrong in each way,
  // from the kept phone replugged, and replugs the phone clean after. `check` judges every run
  // by what `change` reported.
  void Sweep(const char* what, const std::function<bool()>& change,
             const std::function<std::string(bool)>& check) {
    Keep();
    SimPhoneClearCallCounts(phone_.id());
    const std::int32_t start = sweepPhone_->Calls();
    ASSERT_TRUE(change());
    const std::int32_t calls = sweepPhone_->Calls() - start;
    ASSERT_GT(calls, 20);
    EXPECT_EQ(check(true), "") << what << " without a fault";
    SweepCount count;
    for (Mode mode : {Mode::kFailsOnce, Mode::kFailsFromThenOn, Mode::kUnplugged}) {
      for (std::int32_t k = 0; k <= calls; ++k) {
        Restore();
        Replug();
        sweepPhone_->Plan(k, mode);
        const bool result = change();
        sweepPhone_->ClearFaults();
        Replug();
        const std::string failure = check(result);
        ++count.cases;
        if (failure.empty()) ++count.held;
        EXPECT_EQ(failure, "") << what << ": call " << k << Describe(mode);
      }
    }
    sweepPhone_->ClearFaults();
    std::printf("ringtone %s sweep%s: %d cases, %d held\n", what, overUsb_ ? " over USB" : "", count.cases,
                count.held);
    EXPECT_EQ(count.held, count.cases);
  }

  platform::TempFolder saved_{"toneapp-sweepsaved"};
  SimulatedSweepPhone simulated_{phone_};
  SweepPhone* sweepPhone_ = &simulated_;
  bool overUsb_ = false;
};

// The same sweeps with the phone at the protocol level behind usbmuxd's socket, reached by the
// real USB path of the mobile device library.
class PhoneSweepOverUsbTest : public PhoneSweepTest {
 protected:
  void SetUp() override {
    PhoneListenerTest::SetUp();
    if (HasFatalFailure()) return;
    UsbPhoneHolder& holder = UsbPhone();
    fs::remove_all(holder.root);
    fs::create_directories(holder.root + "/iTunes_Control/iTunes");
    usb_ = std::make_unique<UsbSweepPhone>(holder, probe_);
    sweepPhone_ = usb_.get();
    overUsb_ = true;
    listener_.SetMedium(Medium());
    Medium()->AddListener(&probe_);
    usb_->Attach();
  }
  void TearDown() override {
    usb_->ClearFaults();
    usb_->Detach();
    Medium()->RemoveListener(&probe_);
    listener_.SetMedium(nullptr);
    sweepPhone_ = &simulated_;
    PhoneListenerTest::TearDown();
  }
  ArrivalProbe probe_;
  std::unique_ptr<UsbSweepPhone> usb_;
};

TEST_F(PhoneSweepTest, AWriteFailedAtEveryCallLeavesTheOldOrTheNewState) { SweepWrite(); }
TEST_F(PhoneSweepTest, ARemovalFailedAtEveryCallLeavesTheOldOrTheNewState) { SweepRemoval(); }
TEST_F(PhoneSweepOverUsbTest, AWriteFailedAtEveryCallLeavesTheOldOrTheNewState) { SweepWrite(); }
TEST_F(PhoneSweepOverUsbTest, ARemovalFailedAtEveryCallLeavesTheOldOrTheNewState) { SweepRemoval(); }

void PhoneSweepTest::SweepWrite() {
  ASSERT_TRUE(listener_.WriteRingtones(
      {{Made("old1.m4r", "first old"), 1}, {Made("old2.m4r", "second old"), 1}}, {1, 1}));
  const auto before = ReadWithLibplist(ITunes() + "/Ringtones.plist");
  ASSERT_TRUE(before && before->size() == 2);
  const std::map<std::string, std::string> oldBytes = BytesOf(*before);
  const std::vector<OutputInfo> outputs = {{Made("new1.m4r", std::string(70000, 'a')), 1},
                                           {Made("new2.m4r", "second new"), 1}};
  const std::map<std::string, std::string> added = {{"new1", std::string(70000, 'a')},
                                                    {"new2", "second new"}};
  Sweep(
      "write",
      [&] {
        return listener_.WriteRingtones(outputs, {1, 1});
      },
      [&](bool result) {
        std::string failure = Check(*before, added, {}, oldBytes);
        // A write reported as done has listed every ringtone.
        const auto entries = ReadWithLibplist(ITunes() + "/Ringtones.plist");
        if (result && !(entries && entries->size() == before->size() + added.size()))
          failure += " reported done with ringtones missing;";
        return failure;
      });
}

void PhoneSweepTest::SweepRemoval() {
  ASSERT_TRUE(listener_.WriteRingtones(
      {{Made("a.m4r", "sound a"), 1}, {Made("b.m4r", "sound b"), 1}, {Made("c.m4r", "sound c"), 1}},
      {1, 1, 1}));
  const auto before = ReadWithLibplist(ITunes() + "/Ringtones.plist");
  ASSERT_TRUE(before && before->size() == 3);
  const std::map<std::string, std::string> oldBytes = BytesOf(*before);
  std::vector<RingtoneEntry> entries(3);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(listener_.GetRingtoneEntry(i, &entries[static_cast<std::size_t>(i)]));
  const std::vector<RingtoneEntry> chosen = {entries[0], entries[2]};
  std::set<std::string> removed;
  for (const RingtoneEntry& entry : chosen) removed.insert(U8(platform::ReadFixed(entry.key)));
  Sweep(
      "removal", [&] { return listener_.RemovePhoneRingtones(chosen); },
      [&](bool result) {
        std::string failure = Check(*before, {}, removed, oldBytes);
        const auto entries = ReadWithLibplist(ITunes() + "/Ringtones.plist");
        if (result && entries && entries->size() != before->size() - removed.size())
          failure += " reported done with ringtones still listed;";
        return failure;
      });
}

}  // namespace
