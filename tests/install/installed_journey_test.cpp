// The suite as a packager ships it: the Debian package made by CPack, unpacked into a private
// root with dpkg-deb, read-only there, and each product started through its command in the
// root's bin/ folder, as a person starts it from the desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/temp_folder.h"
#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

namespace journey {
namespace {

namespace fs = std::filesystem;

// The unpacked root keeps the bundle in a folder of this name under usr/lib; Bundle() builds the
// path from it.
const std::string kPackage = "corvana-media-suite";
// An absolute path on the machine that runs the test, not inside the unpacked root. Its base name
// comes back twice in the ringtone case: as the row in the list and as the stem of the output
// file.
const std::string kAlarmSound = "/usr/share/sounds/freedesktop/stereo/alarm-clock-elapsed.oga";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every path below `folder`, for telling that a run changed nothing there.
std::set<std::string> Listing(const std::string& folder) {
  // A folder gets a trailing slash, so an entry that turned from file into folder would also make
  // two listings differ. Being a set, the result compares equal whatever order the iterator visits
  // the entries in.
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    paths.insert(entry.path().string() + (entry.is_directory() ? "/" : ""));
  return paths;
}

// Runs the command through the shell and returns what it wrote to standard output. If the pipe
// cannot be opened the text is empty, and the callers' checks for expected package names then
// fail.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    // The last block is usually shorter than the buffer, so exactly n bytes are appended; a read
    // of 0 bytes ends the loop.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// The cases share static state because unpacking a package for each of them would be slow and they
// need only read it. Setup runs once before the first case and leaves either a usable root or a
// reason in failure_, which SetUp() looks at before every case.
class Installed : public ::testing::Test {
 protected:
  // One package for every case: made and unpacked once, made read-only, removed at the end.
  static void SetUpTestSuite() {
    work_ = new platform::TempFolder("installed");
    const std::string packages = work_->path() + "packages/";
    root_ = work_->path() + "root/";
    // A failed step stores its reason and returns, so the later steps never work on a package that
    // was not made.
    if (!RunProgram({INSTALL_CPACK, "-G", "DEB", "--config", INSTALL_CPACK_CONFIG, "-B", packages})) {
      failure_ = "cpack could not make the package";
      return;
    }
    // The package is found by its extension, so the version and architecture in its file name need
    // not be known here. Without a match deb_ stays empty and the next check reports it.
    for (const auto& entry : fs::directory_iterator(packages))
      if (entry.path().extension() == ".deb") deb_ = entry.path().string();
    if (deb_.empty() || !RunProgram({"dpkg-deb", "-x", deb_, root_})) {
      failure_ = "no package to unpack";
      return;
    }
    // Must come after unpacking, which has to write here. A product that tries to write beside its
    // own files then meets folders without write permission.
    if (!RunProgram({"chmod", "-R", "a-w", root_ + "usr"})) failure_ = "cannot make the root read-only";
  }
  static void TearDownTestSuite() {
    // Write permission has to return before the temporary folder is deleted, because entries
    // cannot be removed from a folder that is not writable.
    if (!root_.empty()) RunProgram({"chmod", "-R", "u+w", root_});
    delete work_;
    work_ = nullptr;
  }
  // A fatal failure in SetUp() makes GoogleTest skip the test body, so no case runs against a
  // half-made root and each one reports the stored reason.
  void SetUp() override { ASSERT_TRUE(failure_.empty()) << failure_; }

  static std::string Bundle() { return root_ + "usr/lib/" + kPackage + "/"; }
  static std::string Command(const std::string& launcher) { return root_ + "usr/bin/" + launcher; }

  static platform::TempFolder* work_;
  static std::string root_;
  static std::string deb_;
  static std::string failure_;
};

platform::TempFolder* Installed::work_ = nullptr;
std::string Installed::root_;
std::string Installed::deb_;
std::string Installed::failure_;

TEST_F(Installed, PackageHoldsWhatTheDesktopNeeds) {
  // The command line passes through a shell, hence the quotes around the path. With -f, dpkg-deb
  // prints just the named control field.
  const std::string depends = Output("dpkg-deb -f '" + deb_ + "' Depends");
  for (const char* library : {"libqt6widgets6", "libavformat", "libgpod4", "libimobiledevice6"})
    EXPECT_TRUE(Has(depends, library)) << library << " in " << depends;
  EXPECT_FALSE(Has(depends, "libplatform")) << "our own libraries come with the package";
  const std::string recommends = Output("dpkg-deb -f '" + deb_ + "' Recommends");
  EXPECT_TRUE(Has(recommends, "usbmuxd")) << recommends;
  EXPECT_TRUE(Has(recommends, "libgpod-common")) << recommends;

  struct Product {
    const char* launcher;
    const char* id;
  } products[] = {{"clipstart", "example.corvana.ClipMorph"}, {"tonestart", "example.corvana.ToneForge"}};
  for (const Product& p : products) {
    // is_symlink() looks at the entry itself and equivalent() follows it. Together they show that
    // the command is a link and that it ends at the program of the same name in the bundle.
    EXPECT_TRUE(fs::is_symlink(Command(p.launcher))) << p.launcher;
    EXPECT_TRUE(fs::equivalent(Command(p.launcher), Bundle() + p.launcher)) << p.launcher;
    const std::string id = p.id;
    const std::string desktop = root_ + "usr/share/applications/" + id + ".desktop";
    // The newline belongs to the searched text, so the Exec line must end right after the launcher
    // name; a line with further arguments would not match.
    EXPECT_TRUE(Has(ReadFile(desktop), std::string("Exec=") + p.launcher + "\n")) << desktop;
    EXPECT_TRUE(RunProgram({"desktop-file-validate", desktop})) << desktop;
    const std::string metainfo = root_ + "usr/share/metainfo/" + id + ".metainfo.xml";
    // With --no-net the validator does not try to reach the addresses named in the metadata, so
    // the result does not depend on a network.
    EXPECT_TRUE(RunProgram({"appstreamcli", "validate", "--no-net", metainfo})) << metainfo;
    for (const char* size : {"32x32", "48x48", "64x64", "128x128", "256x256"})
      EXPECT_TRUE(Exists(root_ + "usr/share/icons/hicolor/" + size + "/apps/" + id + ".png"))
          << id << " " << size;
  }
}

TEST_F(Installed, ClipMorphConvertsAndImportsFromThePackage) {
  // Taken before the application starts, so that whatever the run adds or removes shows up in the
  // comparison at the end.
  const std::set<std::string> before = Listing(root_);
  JourneyApp app(Command("clipstart"), Bundle());
  const std::string ipod = app.folder() + "ipod/";
  MakeIPod(ipod, "Journey iPod");
  // Set before Start(), since a process receives its environment when it is launched.
  app.SetEnv("TRACKVAULT_FOLDERS", ipod);
  app.Start();
  app.WaitShown("TransferForm1");
  app.WaitRow("TntTreeDevice", "Journey iPod");
  app.ClickRow("TntTreeDevice", "Music");
  app.WaitShown("TntListDetail");
  app.Click("ssSBAdd");
  app.WaitShown("TConvertForm1");
  app.Click("TConvertForm1/ssSBAddFile");
  app.WaitChooser();
  app.Choose({MakeAudio(app.folder() + "song.flac", {"Echo", "Band", "Record", "Jazz"})});
  app.WaitRow("TConvertForm1/VstList", "song.flac");
  app.Click("TConvertForm1/ssSBStart");
  // Encoding runs between these two waits, so both get 180 seconds: first the conversion form
  // goes, then the OK button of the progress form appears.
  app.WaitGone("TConvertForm1", std::chrono::seconds(180));
  app.WaitShown("TProgressForm1/ssSBOk", std::chrono::seconds(180));
  app.Click("TProgressForm1/ssSBOk");
  app.WaitGone("TProgressForm1");

  IPodContent content = ReadIPod(ipod);
  ASSERT_TRUE(content.parsed);
  // Asserted rather than expected, because the next lines read tracks[0] and an empty list has
  // none.
  ASSERT_EQ(content.tracks.size(), 1u);
  EXPECT_EQ(content.tracks[0].title, "Echo");
  // The source was FLAC, so an AAC track on the device proves that the file was converted and not
  // merely copied, while the title shows that its tag survived.
  EXPECT_EQ(ReadMedia(content.tracks[0].path).audioCodec, "aac");
  // The conversion's log went to the user's own folder; the installed files stayed as they were.
  EXPECT_TRUE(Exists(app.userData("Corvana ClipMorph") + "logs.log"));
  EXPECT_EQ(Listing(root_), before);
}

TEST_F(Installed, ToneForgeMakesARingtoneFromThePackage) {
  const std::set<std::string> before = Listing(root_);
  JourneyApp app(Command("tonestart"), Bundle());
  const std::string output = app.folder() + "out/";
  // The folder has to exist before the chooser is asked to pick it.
  mkdir(output.c_str(), 0755);
  app.Start();
  app.WaitShown("TRingtoneForm1");
  app.Click("ssSBInput");
  app.WaitChooser();
  app.Choose({kAlarmSound});
  app.WaitRow("VstList", "alarm-clock-elapsed.oga");
  app.Type("edtTrimEnd", "00:00:03");
  app.Key("edtTrimEnd", "Return");
  app.Click("ssSBOutput");
  app.WaitChooser();
  app.Choose({output});
  // Conversion is started only once the edit shows the chosen folder; an earlier click could still
  // use the previous output path.
  app.WaitText("edtOutput", [&](const std::string& text) { return text == output; });
  app.Click("ssSBConvert");
  EXPECT_TRUE(Has(app.WaitBox(std::chrono::seconds(180)), "Generate Done."));
  app.Answer("OK");

  // The output keeps the stem of the source and takes the extension .m4r.
  const MediaFacts facts = ReadMedia(output + "alarm-clock-elapsed.m4r");
  ASSERT_TRUE(facts.opened);
  EXPECT_EQ(facts.audioCodec, "aac");
  // Accepts 2.7 to 3.3 seconds around the trim end typed above. AAC is stored in whole frames, so
  // the length rarely matches to the millisecond.
  EXPECT_NEAR(facts.seconds, 3, 0.3);
  EXPECT_EQ(Listing(root_), before);
}

}  // namespace
}  // namespace journey
