// Tone Forge meeting a phone over USB as a real one behaves on a first plug-in and when it
// refuses: the phone at the protocol level behind usbmuxd's socket, the program reaching it
// through libimobiledevice, and the person reading what the program tells.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "tests/journey/support/journey_app.h"
#include "tests/protophone/proto_phone.h"

namespace journey {
namespace {

const std::string kNotPaired = "The device is not 'paired' with this computer.";
const std::string kPairingReset = "The iPhone does not trust this computer any more.";
const std::string kLocked = "The iPhone is locked with its passcode.";
const std::string kFileService = "The iPhone's file service could not be started.";
const std::string kNoUsbmuxd = "The iPhone service (usbmuxd) is not running.";

class ToneForgeUsb : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(phoneFolder.c_str(), 0755);
    phone = std::make_unique<protophone::ProtoPhone>(phoneFolder);
    app.OverUsb(phone->SocketAddress());
    // Only this run's lines: a log the copied bundle brought along goes.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(app.folder(), error))
      if (entry.path().filename() == "product.log") std::filesystem::remove(entry.path(), error);
  }

  void StartForge() {
    app.Start();
    app.WaitShown("TRingtoneForm1");
  }
  void WaitPhoneUsable() {
    app.Until({"state", "cbExport"},
              [](const Result& r) { return r.ok && r.text == "visible enabled checked"; });
  }
  // The message box that shows, answered with OK; its text.
  std::string MessageText(std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const std::string box = app.WaitBox(timeout);
    app.Answer("OK");
    app.Until({"box"}, [](const Result& r) { return !r.ok; });
    return box;
  }
  // The product's log, wherever under its run folder the program keeps it.
  std::string ProductLog() {
    std::string log;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(app.folder(), error))
      if (entry.path().filename() == "product.log") log += ReadFile(entry.path().string());
    return log;
  }

  std::unique_ptr<protophone::ProtoPhone> phone;  // outlives the program
  JourneyApp app{"tonestart"};
  std::string phoneFolder = app.folder() + "phone/";
};

// usbmuxd pairs on the first plug-in and the phone asks "Trust this computer?": answered in
// time, the phone is taken up without a message and without plugging it in again.
TEST_F(ToneForgeUsb, APhoneTrustedOnItsFirstPlugInIsTakenUpWithoutAMessage) {
  phone->Unpair();
  StartForge();
  phone->Attach();
  app.Until({"ping"}, [&](const Result&) { return phone->MuxRequestCount("ReadPairRecord") > 0; });
  EXPECT_FALSE(app.Enabled("CheckList"));
  phone->Trust();
  WaitPhoneUsable();
  EXPECT_TRUE(app.Enabled("CheckList"));
  EXPECT_FALSE(app.Send({"box"}).ok) << "the not-paired message waits for the answer";
}

// Left unanswered, the not-paired message shows once the user had time to answer.
TEST_F(ToneForgeUsb, APhoneLeftUnansweredGetsTheNotPairedMessage) {
  phone->Unpair();
  StartForge();
  phone->Attach();
  const auto plugged = std::chrono::steady_clock::now();
  const std::string box = MessageText(std::chrono::seconds(90));
  EXPECT_NE(box.find(kNotPaired), std::string::npos) << box;
  EXPECT_GE(std::chrono::steady_clock::now() - plugged, std::chrono::seconds(25))
      << "shown before the wait ended";
  EXPECT_FALSE(app.Enabled("CheckList"));
}

// Pulled out at any call of its arrival, the phone leaves the program running, and it is taken
// up when plugged in again.
TEST_F(ToneForgeUsb, APhoneUnpluggedAtEachCallOfItsArrivalIsTakenUpWhenPluggedInAgain) {
  StartForge();
  const int before = phone->CallCount();
  phone->Attach();
  WaitPhoneUsable();
  const int calls = phone->CallCount() - before;
  ASSERT_GT(calls, 5);
  auto unplugged = [&] {
    app.Until({"state", "cbExport"},
              [](const Result& r) { return r.ok && r.text.rfind("visible disabled", 0) == 0; });
  };
  phone->Detach();
  unplugged();
  for (int k = 0; k < calls; ++k) {
    phone->DetachAtCall(k);
    phone->Attach();
    app.Until({"ping"}, [&](const Result&) { return !phone->Attached(); });
    unplugged();
    phone->ClearFaults();
    phone->Attach();
    WaitPhoneUsable();
    phone->Detach();
    unplugged();
    ASSERT_TRUE(app.Running()) << "unplugged at call " << k << "\n" << app.Log();
  }
}

struct Refusal {
  const char* name;
  void (*set)(protophone::ProtoPhone&);
  const std::string* message;
  const char* logged;  // the library's call and its reason, in the product log
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class ToneForgeUsbRefusal : public ToneForgeUsb, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ToneForgeUsbRefusal, IsToldWithItsReasonInTheLog) {
  const Refusal& refusal = GetParam();
  refusal.set(*phone);
  StartForge();
  phone->Attach();
  const std::string box = MessageText();
  EXPECT_EQ(box.substr(0, box.find('\n')), "Error");
  EXPECT_NE(box.find(*refusal.message), std::string::npos) << refusal.name << ": " << box;
  EXPECT_FALSE(app.Enabled("CheckList")) << refusal.name;
  const std::string log = ProductLog();
  EXPECT_NE(log.find(refusal.logged), std::string::npos) << refusal.name << ":\n" << log;
}

const Refusal kRefusals[] = {
    {"ResetPairing", [](protophone::ProtoPhone& p) { p.ResetPairing(); }, &kPairingReset,
     "failed: -21 (Invalid HostID)"},
    {"Locked", [](protophone::ProtoPhone& p) { p.SetLocked(true); }, &kLocked,
     "lockdownd_start_service com.apple.afc failed: -17 (Password protected)"},
    {"FileServiceRefused",
     [](protophone::ProtoPhone& p) {
       p.FailNamed("StartService:com.apple.afc", {"ServiceProhibited", 0});
     },
     &kFileService, "lockdownd_start_service com.apple.afc failed: -34 (Service prohibited)"},
};
INSTANTIATE_TEST_SUITE_P(, ToneForgeUsbRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST_F(ToneForgeUsb, AMissingUsbmuxdIsTold) {
  app.OverUsb("UNIX:" + app.folder() + "no-usbmuxd");
  StartForge();
  const std::string box = MessageText();
  EXPECT_EQ(box, "Error\n" + kNoUsbmuxd);
  EXPECT_NE(ProductLog().find("usbmuxd_get_device_list failed"), std::string::npos) << ProductLog();
}

// ClipMorph, too, says why no phone will show when usbmuxd is not there to ask.
TEST(ClipMorphUsb, SaysWhenTheIPhoneServiceIsNotRunning) {
  JourneyApp app{"clipstart"};
  app.OverUsb("UNIX:" + app.folder() + "no-usbmuxd");
  app.Start();
  app.WaitShown("TransferForm1");
  const std::string box = app.WaitBox(std::chrono::seconds(60));
  app.Answer("OK");
  EXPECT_EQ(box.substr(box.find('\n') + 1), kNoUsbmuxd);
  app.Until({"box"}, [](const Result& r) { return !r.ok; });
  EXPECT_EQ(app.Text("lblStatus"), "Please connect to iPod/iPhone/iPad");
}

}  // namespace
}  // namespace journey
