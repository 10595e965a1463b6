// ClipMorph with an iPhone attached: the phone in the device tree with its information and its
// ringtone list, ringtones imported through the ringtone dialog, exported and deleted, a list
// that cannot be read refused, and two programs on one phone kept apart by its sync lock. What
// lands on the phone is read back with libplist and libavformat.
//
// The phone is a parameter of the fixture (`PhoneKind`): the simulated phone, and a phone at the
// protocol level reached over USB (usbmuxd's socket, libimobiledevice), with the same journeys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"
#include "tests/journey/support/over_usb.h"
#include "tests/protophone/proto_phone.h"

namespace journey {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Names(const std::vector<std::string>& rows) {
  std::vector<std::string> names;
  for (const std::string& row : rows) names.push_back(row.substr(0, row.find('\t')));
  return names;
}

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = row.find('\t', start);
    cells.push_back(row.substr(start, tab - start));
    if (tab == std::string::npos) return cells;
    start = tab + 1;
  }
}

void WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

constexpr char kNoDevice[] = "Please connect to iPod/iPhone/iPad";
constexpr char kUnreadableText[] =
    "The ringtone list on the iPhone cannot be read. It is left as it is, and no ringtone was changed.";
constexpr char kBusyText[] =
    "The iPhone is busy: another program is changing its ringtones. Please try again when it has finished.";
constexpr char kStuckText[] = "The iPhone would not remove these ringtone files that an earlier change left:";
constexpr char kCopyRefusedText[] =
    "Ringtones cannot be copied to another device. Export them to the PC with \"To PC\" instead.";

// How a journey's phone is plugged in and out of the running program. Its media partition is a
// folder of the journey, so that what lands on it can be read back.
class PhoneKind {
 public:
  virtual ~PhoneKind() = default;
  virtual std::string Name() const = 0;
  // Before the program starts.
  virtual void Prepare(JourneyApp&, const std::string&) {}
  virtual void Plug(JourneyApp& app, const std::string& mediaFolder) = 0;
  virtual void Unplug(JourneyApp& app) = 0;
};

// The simulated phone of the mobile device library, made inside the running program.
class SimulatedPhone : public PhoneKind {
 public:
  std::string Name() const override { return "simulated"; }
  void Plug(JourneyApp& app, const std::string& mediaFolder) override {
    if (!phone_) phone_ = app.CreatePhone(mediaFolder);
    app.AttachPhone(phone_);
  }
  void Unplug(JourneyApp& app) override { app.DetachPhone(phone_); }

 private:
  int phone_ = 0;
};

// The same phone as the simulated one (name, model, serial, iOS version, capacity), at the
// protocol level: the program reaches it over USB as it reaches a real one.
void AsTheSimulatedPhone(protophone::ProtoPhone& phone) {
  phone.SetValue("DeviceName", "iPhone");
  phone.SetValue("ProductType", "iPhone3,1");
  phone.SetValue("SerialNumber", "SIM0000001");
  phone.SetValue("ProductVersion", "6.1");
  phone.SetSpace(16ull << 30, 8ull << 30);
}

class UsbPhone : public PhoneKind {
 public:
  std::string Name() const override { return "usb"; }
  void Prepare(JourneyApp& app, const std::string& mediaFolder) override {
    phone_ = std::make_unique<protophone::ProtoPhone>(mediaFolder);
    AsTheSimulatedPhone(*phone_);
    app.OverUsb(phone_->SocketAddress());
  }
  void Plug(JourneyApp&, const std::string&) override { phone_->Attach(); }
  void Unplug(JourneyApp&) override { phone_->Detach(); }

 private:
  std::unique_ptr<protophone::ProtoPhone> phone_;
};

std::unique_ptr<PhoneKind> MakePhoneKind(const std::string& name) {
  if (name == "simulated") return std::make_unique<SimulatedPhone>();
  if (name == "usb") return std::make_unique<UsbPhone>();
  return nullptr;
}

class ClipMorphPhone : public ::testing::TestWithParam<std::string> {
 protected:
  std::unique_ptr<PhoneKind> phone = MakePhoneKind(GetParam());  // outlives the program
  JourneyApp app{"clipstart"};
  std::string phoneFolder = app.folder() + "phone/";
  std::string ipod = app.folder() + "ipod/";

  void SetUp() override {
    ASSERT_TRUE(phone) << GetParam();
    mkdir(phoneFolder.c_str(), 0755);
  }

  // A ringtone already on the phone before the journey: an .m4r file and its list entry.
  struct Existing {
    std::string key, name;
    double seconds;
  };
  void PutRingtones(const std::vector<Existing>& ringtones) {
    const std::string folder = phoneFolder + "iTunes_Control/Ringtones/";
    for (const char* part : {"iTunes_Control", "iTunes_Control/Ringtones", "iTunes_Control/iTunes"})
      mkdir((phoneFolder + part).c_str(), 0755);
    std::string list =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
        "version=\"1.0\">\n<dict>\n<key>Ringtones</key>\n<dict>\n";
    int n = 0;
    for (const Existing& ringtone : ringtones) {
      const std::string made =
          MakeAudio(app.folder() + ringtone.key + ".m4a", {ringtone.name}, ringtone.seconds);
      ASSERT_EQ(std::rename(made.c_str(), (folder + ringtone.key).c_str()), 0);
      list += "<key>" + ringtone.key + "</key>\n<dict>\n<key>Name</key><string>" + ringtone.name +
              "</string>\n<key>GUID</key><string>00000000000000" + std::to_string(10 + n++) +
              "</string>\n</dict>\n";
    }
    list += "</dict>\n</dict>\n</plist>\n";
    WriteText(phoneFolder + "iTunes_Control/iTunes/Ringtones.plist", list);
  }

  // Starts the program (with `withIPod`, also an iPod) and plugs the phone in; waits for its row.
  void StartWithPhone(bool withIPod = false) {
    if (withIPod) {
      MakeIPod(ipod, "Journey iPod");
      app.SetEnv("TRACKVAULT_FOLDERS", ipod);
    }
    phone->Prepare(app, phoneFolder);
    app.Start();
    app.WaitShown("TransferForm1");
    phone->Plug(app, phoneFolder);
    app.WaitRow("TntTreeDevice", "iPhone");
  }

  void OpenRingtones() {
    app.ClickRow("TntTreeDevice", "Ringtone");
    app.WaitShown("TntListDetail");
  }

  std::vector<RingtoneEntry> PhoneRingtones() {
    std::vector<RingtoneEntry> entries;
    EXPECT_TRUE(ReadRingtones(phoneFolder, entries));
    return entries;
  }

  static bool CheckedIn(const std::string& rows, const std::string& name) {
    const std::size_t at = rows.rfind(name + "\t", 0) == 0 ? 0 : rows.find("\n" + name + "\t");
    if (at == std::string::npos) return false;
    const std::size_t end = rows.find('\n', at + 1);
    return Has(rows.substr(at, end == std::string::npos ? std::string::npos : end - at), "[x]");
  }
  // Ticks a ringtone's check box as a person does: a click on the row, then the space bar.
  void Check(const std::string& name) {
    app.ClickRow("TntListDetail", name);
    if (CheckedIn(app.Do({"rows", "TntListDetail"}), name)) return;
    app.Key("TntListDetail", "Space");
    app.Until({"rows", "TntListDetail"}, [&](const Result& r) { return CheckedIn(r.text, name); });
  }

  // The ringtone dialog on a sound, trimmed from `start` to `end`, and Start.
  void ImportThroughRingtoneDialog(const std::string& sound, const std::string& start,
                                   const std::string& end) {
    app.Click("ssSBAdd");
    app.WaitShown("TRingtoneForm1");
    app.Click("TRingtoneForm1/ssSBAddFile");
    app.WaitChooser();
    app.Choose({sound});
    app.WaitRow("TRingtoneForm1/VstList", sound.substr(sound.rfind('/') + 1));
    app.Type("TRingtoneForm1/edtTrimStart", start);
    app.Key("TRingtoneForm1/edtTrimStart", "Return");
    app.Type("TRingtoneForm1/edtTrimEnd", end);
    app.Key("TRingtoneForm1/edtTrimEnd", "Return");
    // Leaving the field applies it as well, as a person moves on to the next one.
    app.Click("TRingtoneForm1/edtTrimStart");
    app.Until({"state", "TRingtoneForm1/ssSBStart"},
              [](const Result& r) { return r.ok && Has(r.text, "enabled"); });
    app.Click("TRingtoneForm1/ssSBStart");
    app.WaitGone("TRingtoneForm1", std::chrono::seconds(180));
  }

  // Waits for the progress window to end, reads its summary and closes it.
  std::string FinishProgress() {
    app.WaitShown("TProgressForm1");
    app.Until(
        {"state", "TProgressForm1/ssSBOk"}, [](const Result& r) { return r.ok; }, std::chrono::seconds(180));
    std::string said = app.Text("TProgressForm1/lblAction") + "\n" + app.Text("TProgressForm1/lblDone");
    app.Click("TProgressForm1/ssSBOk");
    app.WaitGone("TProgressForm1");
    return said;
  }

  // The message box that shows next: its text, answered with OK.
  std::string AnswerBox() {
    const std::string box = app.WaitBox();
    app.Answer("OK");
    app.Until({"box"}, [](const Result& r) { return !r.ok; });
    return box.substr(box.find('\n') + 1);
  }
};

TEST_P(ClipMorphPhone, SeesThePhoneComeAndGo) {
  phone->Prepare(app, phoneFolder);
  app.Start();
  app.WaitShown("TransferForm1");
  EXPECT_EQ(Names(app.Rows("TntTreeDevice")), std::vector<std::string>{kNoDevice});
  phone->Plug(app, phoneFolder);
  app.WaitRow("TntTreeDevice", "iPhone");
  // Only its ringtones are listed: its music and video are not this program's to change.
  EXPECT_EQ(Names(app.Rows("TntTreeDevice")), (std::vector<std::string>{"iPhone", "Ringtone"}));
  phone->Unplug(app);
  app.Until({"rows", "TntTreeDevice"}, [](const Result& r) { return r.ok && r.text == kNoDevice; });
  phone->Plug(app, phoneFolder);
  app.WaitRow("TntTreeDevice", "iPhone");
}

TEST_P(ClipMorphPhone, ShowsThePhonesInformationAndCapacity) {
  StartWithPhone();
  app.ClickRow("TntTreeDevice", "iPhone");
  app.WaitShown("PanelState");
  app.WaitText("lblDevice", [](const std::string& text) { return text == "iPhone"; });
  EXPECT_EQ(app.Text("lblType"), "iPhone 4");
  EXPECT_EQ(app.Text("lblVersion"), "iOS 6.1");
  EXPECT_EQ(app.Text("lblSerial"), "SIM0000001");
  EXPECT_EQ(app.Text("lblCapacity"), "16.00 GB");
  EXPECT_EQ(app.Text("lblTotal"), "16.00 GB");
  EXPECT_EQ(app.Text("lblAvailable"), "8.00 GB");
  app.Review("TransferForm1", "transfer_phone");
}

TEST_P(ClipMorphPhone, ImportsARingtoneThroughTheRingtoneDialog) {
  StartWithPhone();
  OpenRingtones();
  ImportThroughRingtoneDialog(MakeAudio(app.folder() + "bell.mp3", {"Bell"}, 6), "00:00:01", "00:00:04");
  const std::string said = FinishProgress();
  EXPECT_TRUE(Has(said, "1 files are successfully handled")) << said;
  app.WaitRow("TntListDetail", "bell");
  const std::vector<std::string> row = Cells(app.Rows("TntListDetail").at(0));
  EXPECT_EQ(row.at(1), "00:00:03") << "Time";
  EXPECT_TRUE(Has(row.at(2), "MB")) << "Size";
  const std::vector<RingtoneEntry> entries = PhoneRingtones();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "bell");
  ASSERT_TRUE(entries[0].fileExists) << entries[0].key;
  const MediaFacts facts = ReadMedia(phoneFolder + "iTunes_Control/Ringtones/" + entries[0].key);
  EXPECT_EQ(facts.audioCodec, "aac");
  EXPECT_NEAR(facts.seconds, 3.0, 0.3);
  EXPECT_FALSE(Exists(phoneFolder + "iTunes_Control/iTunes/Ringtones.journal"));
}

TEST_P(ClipMorphPhone, ListsExportsAndDeletesRingtones) {
  PutRingtones({{"AAAA.m4r", "Chime", 2}, {"BBBB.m4r", "Horn", 3}});
  StartWithPhone();
  OpenRingtones();
  EXPECT_EQ(Names(app.Rows("TntListDetail")), (std::vector<std::string>{"Chime", "Horn"}));

  const std::string target = app.folder() + "exported/";
  mkdir(target.c_str(), 0755);
  Check("Horn");
  app.Click("ssSBtoPC");
  app.WaitChooser();
  app.Choose({target});
  EXPECT_TRUE(Has(FinishProgress(), "1 files are successfully handled"));
  EXPECT_NEAR(ReadMedia(target + "Horn.m4r").seconds, 3.0, 0.3);

  Check("Horn");
  app.Key("TntListDetail", "Ctrl+D");
  app.WaitBox();
  app.Answer("Yes");
  EXPECT_TRUE(Has(FinishProgress(), "1 files are successfully handled"));
  app.Until({"rows", "TntListDetail"}, [](const Result& r) { return r.ok && !Has(r.text, "Horn"); });
  const std::vector<RingtoneEntry> entries = PhoneRingtones();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Chime");
  EXPECT_TRUE(entries[0].fileExists);
  EXPECT_FALSE(Exists(phoneFolder + "iTunes_Control/Ringtones/BBBB.m4r"));
  EXPECT_FALSE(Exists(phoneFolder + "iTunes_Control/iTunes/Ringtones.journal"));
}

TEST_P(ClipMorphPhone, RefusesAListThatCannotBeRead) {
  PutRingtones({{"AAAA.m4r", "Chime", 2}});
  const std::string list = phoneFolder + "iTunes_Control/iTunes/Ringtones.plist";
  WriteText(list, "<?xml version=\"1.0\"?><plist><dict><key>Ringtones</key><dict><key>");
  const std::string before = ReadFile(list);
  StartWithPhone();
  // Said at attach, so that the empty list shown is not taken for the phone's.
  EXPECT_EQ(AnswerBox(), kUnreadableText);
  OpenRingtones();
  EXPECT_TRUE(app.Rows("TntListDetail").empty());
  ImportThroughRingtoneDialog(MakeAudio(app.folder() + "bell.mp3", {"Bell"}, 4), "00:00:00", "00:00:02");
  app.WaitShown("TProgressForm1");
  app.Until(
      {"state", "TProgressForm1/ssSBOk"}, [](const Result& r) { return r.ok; }, std::chrono::seconds(180));
  app.Click("TProgressForm1/ssSBOk");
  EXPECT_EQ(AnswerBox(), kUnreadableText);
  EXPECT_EQ(ReadFile(list), before) << "the list is never replaced";
  EXPECT_TRUE(Exists(phoneFolder + "iTunes_Control/Ringtones/AAAA.m4r"));
  EXPECT_FALSE(Exists(phoneFolder + "iTunes_Control/iTunes/Ringtones.journal"));
}

TEST_P(ClipMorphPhone, RefusesACopyOfRingtonesToAnotherDevice) {
  PutRingtones({{"AAAA.m4r", "Chime", 2}});
  StartWithPhone(true);
  app.WaitRow("TntTreeDevice", "Journey iPod");
  OpenRingtones();
  Check("Chime");
  app.Key("TntListDetail", "F8");
  EXPECT_EQ(AnswerBox(), kCopyRefusedText);
  EXPECT_FALSE(app.Shows("ToiPodForm1"));
  EXPECT_TRUE(ReadIPod(ipod).tracks.empty());
}

// An earlier change left a journal naming a file the phone will not remove: at attach it is
// settled and the file reported, and the next import goes through.
TEST_P(ClipMorphPhone, ReportsAtAttachAFileAnEarlierChangeLeft) {
  PutRingtones({{"AAAA.m4r", "Chime", 2}});
  const std::string stuck = phoneFolder + "iTunes_Control/Ringtones/ABCD.m4r";
  mkdir(stuck.c_str(), 0755);
  WriteText(stuck + "/inside", "x");
  WriteText(phoneFolder + "iTunes_Control/iTunes/Ringtones.journal", "+ABCD.m4r\n");
  StartWithPhone();
  EXPECT_EQ(AnswerBox(), std::string(kStuckText) + "\nABCD.m4r");
  EXPECT_FALSE(Exists(phoneFolder + "iTunes_Control/iTunes/Ringtones.journal"));
  OpenRingtones();
  ImportThroughRingtoneDialog(MakeAudio(app.folder() + "bell.mp3", {"Bell"}, 4), "00:00:00", "00:00:02");
  EXPECT_TRUE(Has(FinishProgress(), "1 files are successfully handled"));
  EXPECT_EQ(PhoneRingtones().size(), 2u);
}

// Another program holds the phone's sync lock (the lock file at the top of its media partition):
// the import waits, is told the phone is busy, and nothing changes; once the lock is free it goes.
TEST_P(ClipMorphPhone, IsToldThePhoneIsBusyWhileAnotherProgramHoldsIt) {
  PutRingtones({{"AAAA.m4r", "Chime", 2}});
  StartWithPhone();
  OpenRingtones();
  const std::string lockFile = phoneFolder + "com.apple.itunes.lock_sync";
  int held = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const std::string bell = MakeAudio(app.folder() + "bell.mp3", {"Bell"}, 4);
  ImportThroughRingtoneDialog(bell, "00:00:00", "00:00:02");
  app.WaitShown("TProgressForm1");
  app.Until(
      {"state", "TProgressForm1/ssSBOk"}, [](const Result& r) { return r.ok; }, std::chrono::seconds(180));
  app.Click("TProgressForm1/ssSBOk");
  EXPECT_EQ(AnswerBox(), kBusyText);
  EXPECT_EQ(PhoneRingtones().size(), 1u);
  close(held);
  ImportThroughRingtoneDialog(bell, "00:00:00", "00:00:02");
  EXPECT_TRUE(Has(FinishProgress(), "1 files are successfully handled"));
  EXPECT_EQ(PhoneRingtones().size(), 2u);
}

// Tone Forge and ClipMorph at once on one phone. With simulated phones each program simulates
// the phone in its own process over the one media folder, and the simulated phones' sync lock
// is a lock on the lock file itself, so the two programs meet one lock as on one real phone.
// Over USB both programs are clients of one phone at the protocol level. Both write a ringtone
// at nearly the same moment: one waits for the other, or is told the phone is busy and tries
// again; neither ringtone is lost, and the list is whole.
class ClipMorphAndToneForge : public ::testing::Test {
 public:
  void RunOverUsb() { overUsb = true; }

 protected:
  std::unique_ptr<protophone::ProtoPhone> usbPhone;  // outlives both programs
  JourneyApp clip{"clipstart"};
  JourneyApp tone{"tonestart"};
  std::string phoneFolder = clip.folder() + "phone/";
  bool overUsb = false;

  void SetUp() override {
    mkdir(phoneFolder.c_str(), 0755);
    if (!overUsb) return;
    usbPhone = std::make_unique<protophone::ProtoPhone>(phoneFolder);
    AsTheSimulatedPhone(*usbPhone);
    clip.OverUsb(usbPhone->SocketAddress());
    tone.OverUsb(usbPhone->SocketAddress());
  }

  // The phone as `app` meets it: its own simulated phone, or the one phone over USB, plugged in
  // once for both programs.
  void PlugInto(JourneyApp& app) {
    if (!overUsb)
      app.AttachPhone(app.CreatePhone(phoneFolder));
    else if (!usbPhone->Attached())
      usbPhone->Attach();
  }
};

TEST_F(ClipMorphAndToneForge, KeepApartOnOnePhoneAndLoseNothing) {
  clip.Start();
  clip.WaitShown("TransferForm1");
  PlugInto(clip);
  clip.WaitRow("TntTreeDevice", "iPhone");
  clip.ClickRow("TntTreeDevice", "Ringtone");
  clip.WaitShown("TntListDetail");

  tone.Start();
  tone.WaitShown("TRingtoneForm1");
  PlugInto(tone);
  tone.Until({"state", "cbExport"},
             [](const Result& r) { return r.ok && r.text == "visible enabled checked"; });
  tone.Click("ssSBInput");
  tone.WaitChooser();
  tone.Choose({MakeAudio(tone.folder() + "Forge Tone.mp3", {"Forge Tone"}, 3)});
  tone.WaitRow("VstList", "Forge Tone.mp3");
  const std::string output = tone.folder() + "out/";
  mkdir(output.c_str(), 0755);
  tone.Click("ssSBOutput");
  tone.WaitChooser();
  tone.Choose({output});
  tone.WaitText("edtOutput", [&](const std::string& text) { return text == output; });

  // ClipMorph's ringtone dialog, ready to start.
  const std::string sound = MakeAudio(clip.folder() + "clip tone.mp3", {"Clip Tone"}, 3);
  auto prepareClip = [&] {
    clip.Click("ssSBAdd");
    clip.WaitShown("TRingtoneForm1");
    clip.Click("TRingtoneForm1/ssSBAddFile");
    clip.WaitChooser();
    clip.Choose({sound});
    clip.WaitRow("TRingtoneForm1/VstList", "clip tone.mp3");
    clip.Until({"state", "TRingtoneForm1/ssSBStart"},
               [](const Result& r) { return r.ok && Has(r.text, "enabled"); });
  };
  // Runs ClipMorph's import to its end: true when the ringtone went on, false when told busy.
  auto finishClip = [&]() -> bool {
    clip.WaitGone("TRingtoneForm1", std::chrono::seconds(180));
    clip.WaitShown("TProgressForm1");
    clip.Until(
        {"state", "TProgressForm1/ssSBOk"}, [](const Result& r) { return r.ok; }, std::chrono::seconds(180));
    const bool done = Has(clip.Text("TProgressForm1/lblAction"), "1 files are successfully handled");
    clip.Click("TProgressForm1/ssSBOk");
    if (done) return true;
    const std::string box = clip.WaitBox();
    EXPECT_EQ(box.substr(box.find('\n') + 1), kBusyText);
    clip.Answer("OK");
    return false;
  };
  prepareClip();

  // Both start together.
  tone.Click("ssSBConvert");
  clip.Click("TRingtoneForm1/ssSBStart");
  bool clipDone = finishClip();
  const std::string toneBox = tone.WaitBox(std::chrono::seconds(180));
  EXPECT_EQ(toneBox.substr(toneBox.find('\n') + 1), "Generate Done.");
  tone.Answer("OK");
  if (!clipDone) {
    // Told the phone was busy: once Tone Forge is through, the same import goes on.
    prepareClip();
    clip.Click("TRingtoneForm1/ssSBStart");
    clipDone = finishClip();
  }
  EXPECT_TRUE(clipDone);

  std::vector<RingtoneEntry> entries;
  ASSERT_TRUE(ReadRingtones(phoneFolder, entries));
  std::vector<std::string> names;
  for (const RingtoneEntry& entry : entries) {
    names.push_back(entry.name);
    EXPECT_TRUE(entry.fileExists) << entry.key;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Forge Tone", "clip tone"}));
  EXPECT_FALSE(Exists(phoneFolder + "iTunes_Control/iTunes/Ringtones.journal"));
  // ClipMorph's list shows both, read from the phone after its change.
  clip.WaitRow("TntListDetail", "Forge Tone");
}
ALSO_OVER_USB(ClipMorphAndToneForge, KeepApartOnOnePhoneAndLoseNothing);

INSTANTIATE_TEST_SUITE_P(Phones, ClipMorphPhone, ::testing::Values("simulated", "usb"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace journey
