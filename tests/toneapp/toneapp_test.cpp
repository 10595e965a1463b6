// The module, its environment and binding, and the plain rules of the ringtone maker.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>

#include "handset/check_iphone_thread.h"
#include "handset/error_box.h"
#include "handset/handset_base.h"
#include "handset/handset_clock.h"
#include "handset/i_iphone_medium.h"
#include "handset/mobile_device_binding.h"
#include "outside/mobiledevice/simulated_phone_control.h"
#include "platform/library_loader.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "platform/temp_folder.h"
#include "plug/i_app_module.h"
#include "plug/plug_registry.h"
#include "tone/app/app_environment.h"
#include "tone/app/input_filter.h"
#include "tone/app/iphone_listener_imp.h"
#include "tone/app/ringtone_list_rules.h"
#include "tone_fixture.h"
#include "ui/application.h"
#include "ui/message_box.h"

using namespace tonetest;

namespace {

std::mutex probeMutex;  // guards sleepProbe
// Empty by default. SetSleepProbe stores it, and FakeClock::Sleep calls it on whichever thread is
// waiting, so a test can act at a moment when the phone layer would be asleep.
std::function<void()> sleepProbe;

// Time that passes only when the phone layer waits, so sync locks cost nothing.
class FakeClock : public HandsetClock {
 public:
  // Whole seconds only: after sleeps of 1,000 and 500 ms the division gives 1, so the clock reads
  // 1700000001. The fixed start makes the times repeatable from run to run.
  std::int64_t NowSeconds() override { return 1700000000 + sleptMs_.load() / 1000; }
  // Returns without waiting; the duration is only added to the running total that NowSeconds
  // reads.
  void Sleep(std::chrono::milliseconds duration) override {
    sleptMs_ += duration.count();
    std::function<void()> probe;
    {
      std::lock_guard lock(probeMutex);
      // Copied under the lock and called after it is released. The mutex is not recursive, so a
      // probe that itself calls SetSleepProbe would deadlock if it ran inside this block.
      probe = sleepProbe;
    }
    if (probe) probe();
  }
  // Waits on the stop signal in place of the given interval and leaves sleptMs_ alone, so idling
  // does not move the test's time forward.
  bool IdleStep(StopSignal& stop, std::chrono::milliseconds) override {
    stop.Wait();
    return true;
  }

 private:
  // Atomic because one thread can read the time while another sleeps; probeMutex does not cover
  // it.
  std::atomic<std::int64_t> sleptMs_{0};
};
// Has static storage because SetHandsetClock receives its address and phone code may ask for the
// time until the process ends.
FakeClock fakeClock;

// Drops both strings, so an error reported by the phone layer opens no box that would need someone
// to close it.
void IgnoreErrorBox(const std::string&, const std::string&) {}

// One application object, the phone layer bound to the bundle's stand-in with the test clock,
// and the bundle's option, media and ringtone list modules registered.
class ToneEnvironmentSetup : public ::testing::Environment {
 public:
  // The order matters. Both folder variables are set before the application object exists, so
  // settings looked up from then on lie in the temporary folder. The clock and the error sink are
  // in place before Bind, so nothing the phone layer does while binding meets the real ones. A
  // failed ASSERT here keeps GoogleTest from running the tests at all.
  void SetUp() override {
    ASSERT_FALSE(home_.path().empty());
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_.path() + "config").c_str(), 1);
    ui::Application::Initialize();
    ui::Application::SetTitle("Corvana iPhone Tone Forge");
    SimPhoneSetUsbEnabled(0);
    platform::SetRegistryFile(kBundle + "/registry.ini");
    SetHandsetClock(&fakeClock);
    SetErrorBoxSink(&IgnoreErrorBox);
    ASSERT_TRUE(MobileDeviceBinding::Instance().Bind());
    ASSERT_TRUE(SubscribeDeviceNotifications());
    for (const char* module : {"/dll/optionxml.so", "/dll/ffmedia.so", "/PlugDll/toneplist.so"}) {
      // The handle is not kept and nothing unloads it, so what the module registers while loading
      // stays available to the tests that follow.
      void* library = platform::LoadLibrary(kBundle + module);
      ASSERT_NE(library, nullptr) << module << ": " << platform::LastLoadError();
    }
  }
  void TearDown() override { UninitializeIPhoneBase(); }

 private:
  // A member, so the folder that HOME points to lasts as long as the environment object and not
  // just for the length of SetUp.
  platform::TempFolder home_{"toneapp-home"};
};
// Runs during static initialization, before main starts the tests. GoogleTest takes ownership of
// the object and deletes it, so it must not be deleted here.
const auto* environment = ::testing::AddGlobalTestEnvironment(new ToneEnvironmentSetup);

}  // namespace

namespace tonetest {
IIPhoneMedium* Medium() { return GetIPhoneMediumInstance(); }
// An empty function switches the probe off. A Sleep that has already taken its copy still runs the
// old probe after this returns, so what a probe captures must outlive the waiting threads, not
// just this call.
void SetSleepProbe(std::function<void()> probe) {
  std::lock_guard lock(probeMutex);
  sleepProbe = std::move(probe);
}
}  // namespace tonetest

// --- plain rules ----------------------------------------------------------------------------

TEST(RingtoneCode, IsTheLastFourBase25DigitsAsLetters) {
  struct Case {
    std::int64_t value;
    const char* code;
  };
  // Digits run from A for 0 to Y for 24, so Z does not occur. 294 is 11 * 25 + 19, which gives L
  // and T behind two leading A's; 97 + 98 = 195 is 7 * 25 + 20, giving H and U. 390624 is the last
  // value of four digits, and 390625, which is 25 to the fourth power, wraps round to AAAA.
  const Case cases[] = {{0, "AAAA"},       {24, "AAAY"},     {25, "AABA"},     {294, "AALT"},
                        {295, "AALU"},     {390624, "YYYY"}, {390625, "AAAA"}, {390626, "AAAB"},
                        {97 + 98, "AAHU"}, {15625, "BAAA"}};
  for (const Case& c : cases) EXPECT_EQ(U8(IPhoneListenerImp::RingtoneCode(c.value)), c.code) << c.value;
}

TEST(InputFilter, ListsAllFilesThenTheAudioAndVideoPatterns) {
  // The filter is a flat row of caption and pattern pairs split by bars, so a missing bar would
  // shift each later pair. Order and spelling are both compared.
  EXPECT_EQ(
      U8(BuildInputFilter()),
      "All Files(*.*)|*.*|Support Audio Files|*.mp3;*.mp2;*.aac;*.m4a;*.wav;*.wma;*.ogg;*.au;*.flac;*.ape;"
      "*.aif;*.amr;*.ra;*.ram;*.ac3|Support Video Files|*.avi;*.mp4;*.mpg;*.mpeg;*.wmv;*.flv;*.mkv;*.mov;"
      "*.rm;*.rmvb;*.m4v;*.vob;*.asf;*.3gp;*.3g2;*.mpv;*.mod;*.tod");
  // The semicolon stands only between patterns: no pattern gives an empty string and a single one
  // comes back bare.
  EXPECT_EQ(U8(JoinPatterns({})), "");
  EXPECT_EQ(U8(JoinPatterns({u"*.a"})), "*.a");
}

TEST(RingtoneListRules, ForbiddenCharactersAndTheirMessage) {
  EXPECT_EQ(U8(ForbiddenNameMessage()),
            "The file name can not contain the following characters:\n\\ / : * ? \" < > |");
  // One name for each of the nine characters in the message, so dropping one from the check fails
  // here.
  for (const char* name : {"a?b", "x/y", "x\\y", "c:", "*", "\"q\"", "<", ">", "|"})
    EXPECT_TRUE(HasForbiddenNameChar(U16(name))) << name;
  // An empty name passes this check, which looks at characters only. Dots, spaces and letters
  // outside ASCII pass too.
  for (const char* name : {"Ring", "my tone.1", "", "Grüße"})
    EXPECT_FALSE(HasForbiddenNameChar(U16(name))) << name;
}

// ExportTarget asks about replacing only when the plain name is taken. A yes keeps the name; a no
// tries _0, _1 and so on until one is free. Here Ring.m4r and Ring_0.m4r exist, so a no ends at
// Ring_1.m4r.
TEST(RingtoneListRules, ExportTargetKeepsOrNumbersAnExistingName) {
  const std::vector<std::u16string> present = {u"/out/Ring.m4r", u"/out/Ring_0.m4r"};
  auto exists = [&](const std::u16string& path) {
    return std::find(present.begin(), present.end(), path) != present.end();
  };
  std::vector<std::u16string> asked;
  auto answer = [&](bool replace) {
    // Notes the name it was asked about before giving the fixed answer, so the questions
    // themselves can be checked at the end.
    return [&asked, replace](const std::u16string& name) {
      asked.push_back(name);
      return replace;
    };
  };
  EXPECT_EQ(U8(ExportTarget(u"/out/", u"Ring", exists, answer(false))), "/out/Ring_1.m4r");
  EXPECT_EQ(U8(ExportTarget(u"/out/", u"Ring", exists, answer(true))), "/out/Ring.m4r");
  EXPECT_EQ(U8(ExportTarget(u"/out/", u"New", exists, answer(false))), "/out/New.m4r");
  // Two questions for three calls: New.m4r was free, and passing over the taken Ring_0.m4r raised
  // no second question. The question carries the file name without its folder.
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"Ring.m4r", u"Ring.m4r"}));
}

TEST(RingtoneListRules, ExportNamesFromThePhoneStayInTheChosenFolder) {
  auto none = [](const std::u16string&) { return false; };
  auto keep = [](const std::u16string&) { return false; };
  struct Case {
    const char* caption;
    const char* target;
  };
  // Slashes, backslashes and control characters turn into underscores, so "../../etc/x" loses its
  // three separators and becomes one plain name. A caption that is empty or just ".." would leave
  // no usable name, so it becomes a single underscore.
  const Case cases[] = {{"../../etc/x", "/out/.._.._etc_x.m4r"},
                        {"..", "/out/_.m4r"},
                        {"", "/out/_.m4r"},
                        {"a\\b", "/out/a_b.m4r"},
                        {"tab\there", "/out/tab_here.m4r"}};
  for (const Case& c : cases)
    EXPECT_EQ(U8(ExportTarget(u"/out/", U16(c.caption), none, keep)), c.target) << c.caption;
}

// A long caption in a script of several bytes a character still makes a file name the folder
// takes, with room for a number and the copy's temporary suffix.
TEST(RingtoneListRules, LongCaptionsFitOneFileName) {
  auto none = [](const std::u16string&) { return false; };
  // This character is one UTF-16 unit but three bytes in UTF-8, so a caption within the limit in
  // units grows threefold in the file system, where names are limited in bytes.
  const std::u16string wide(kMaxCaptionUnits, u'\u97F3');
  const std::string target = U8(ExportTarget(u"/out/", wide, none, none));
  // Skips the five characters of "/out/".
  const std::string name = target.substr(5);
  // 255 bytes is the usual limit for one file name on Linux. The added string stands for the
  // number and temporary suffix that must still fit behind the name.
  EXPECT_LE(name.size() + std::string("_99.partial-4194304-4294967295").size(), 255u) << name.size();
  // With n whole characters the length is 3n + 4, which leaves 1 when divided by 3. A cut in the
  // middle of a character would leave another remainder.
  EXPECT_EQ(name.size() % 3, 1u);  // whole characters, then ".m4r"
  EXPECT_EQ(name.substr(name.size() - 4), ".m4r");
  // Twenty units over the limit: the surplus is cut from the end of the caption, and the extension
  // is added after the cut.
  const std::u16string plain(kMaxCaptionUnits + 20, u'a');
  EXPECT_EQ(U8(ExportTarget(u"/out/", plain, none, none)),
            "/out/" + std::string(kMaxCaptionUnits, 'a') + ".m4r");
}

// --- environment ----------------------------------------------------------------------------

TEST(Environment, DataFolderFollowsTheTitle) {
  // The data folder is put together from the two arguments alone, so the program folder must bring
  // its closing slash. The version stays empty until ReadEnvironmentOptions finds one.
  const MuiContext context = BuildMuiContext(u"/opt/app/", u"X");
  EXPECT_EQ(U8(context.dataFolder), "/opt/app/sys/soft/X/");
  EXPECT_EQ(U8(context.companyName), "Corvana Studio");
  EXPECT_TRUE(context.productVersion.empty());
}

TEST(Environment, OptionsFallBackToTheBuiltInAddresses) {
  struct Case {
    const char* name;
    const char* config;     // null: no config.xml
    const char* extension;  // null: no config-ext.xml
    const char* version;
    const char* home;
    const char* support;
  };
  // Named strings, because the cases below hold bare pointers into them.
  const std::string builtInHome = U8(kBuiltInHomePage);
  const std::string builtInSupport = U8(kBuiltInSupportPage);
  const Case cases[] = {
      {"no files", nullptr, nullptr, "", builtInHome.c_str(), builtInSupport.c_str()},
      {"both options", "<product><version>2.5</version></product>",
       "<product><homepage>https://a.example/</homepage><support>https://b.example/</support></product>",
       "2.5", "https://a.example/", "https://b.example/"},
      {"only the home page", "<product/>", "<product><homepage>https://a.example/</homepage></product>", "",
       "https://a.example/", builtInSupport.c_str()},
      {"an empty home page", nullptr,
       "<product><homepage></homepage><support>https://b.example/</support></product>", "",
       builtInHome.c_str(), "https://b.example/"},
  };
  // The version comes from config.xml in the data folder, the two addresses from config-ext.xml in
  // the program folder. Each address falls back separately: with only a home page given, the
  // support page is still the built-in one. An empty element counts like a missing one.
  for (const Case& c : cases) {
    // A new folder for each case, so a file written for one cannot supply an option to the next.
    platform::TempFolder folder("toneapp-env");
    MuiContext context = BuildMuiContext(U16(folder.path()), u"T");
    tonetest::Run({"mkdir", "-p", folder.path() + "sys/soft/T"});
    if (c.config) WriteFile(folder.path() + "sys/soft/T/config.xml", c.config);
    if (c.extension) WriteFile(folder.path() + "config-ext.xml", c.extension);
    ReadEnvironmentOptions(context);
    EXPECT_EQ(U8(context.productVersion), c.version) << c.name;
    EXPECT_EQ(U8(context.homePage), c.home) << c.name;
    EXPECT_EQ(U8(context.supportPage), c.support) << c.name;
  }
}

// --- handsetlink binding and the module ------------------------------------------------------

TEST(HandsetBinding, RefusesALibraryWithoutAllThreeExports) {
  // One binding object goes through two failures and then a success. A failed Bind must leave the
  // pointers null, so that no caller uses half a library, and must not prevent a later Bind from
  // working.
  HandsetBinding binding;
  EXPECT_FALSE(binding.Bind(NOHANDSET_DIR));
  EXPECT_EQ(binding.handsetLibrary, nullptr);
  EXPECT_EQ(binding.initializeBase, nullptr);
  platform::TempFolder empty("toneapp-nolib");
  EXPECT_FALSE(binding.Bind(empty.path()));
  ASSERT_TRUE(binding.Bind(kBundle + "/"));
  EXPECT_NE(binding.getMedium, nullptr);
  EXPECT_NE(binding.uninitializeBase, nullptr);
}

class ModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Kept loaded to the end, as the launcher keeps it while the application runs.
    plugin_ = platform::LoadLibrary(kBundle + "/PlugDll/toneapp.so");
  }
  // The program folder override holds for the whole process. Without this reset, the test that
  // points it at unusable folders would spoil the ones that run after it.
  void TearDown() override { platform::OverrideProgramFolder(kBundle + "/"); }
  static void* plugin_;
};
void* ModuleTest::plugin_ = nullptr;

TEST_F(ModuleTest, RegistersAndAnswersItsSlots) {
  ASSERT_NE(plugin_, nullptr) << platform::LastLoadError();
  auto* module = static_cast<I_AppModule*>(CreatePlugByName("QuelmontToneForge"));
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(module->SelfTest());
  // A new module starts with one reference, so AddRef answers 2 and two calls of Release are
  // needed to let it go.
  EXPECT_EQ(module->AddRef(), 2);
  module->Release();
  module->Release();
}

TEST_F(ModuleTest, RunWithoutAUsableHandsetLibraryReturnsFalseAtOnce) {
  ASSERT_NE(plugin_, nullptr);
  // One folder that exists but has no usable library, and one that does not exist at all. Both
  // must end before a window is made, since Run would otherwise stay in its message loop and hang
  // the test.
  for (const std::string& folder : {std::string(NOHANDSET_DIR), std::string("/nonexistent-toneapp/")}) {
    platform::OverrideProgramFolder(folder);
    auto* module = static_cast<I_AppModule*>(CreatePlugByName("QuelmontToneForge"));
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(module->Run(nullptr, "Corvana iPhone Tone Forge")) << folder;
    EXPECT_EQ(ui::Application::MainForm(), nullptr) << folder;
    EXPECT_EQ(ui::Application::Tag(), nullptr) << folder;
    module->Release();
  }
}

TEST_F(ModuleTest, RunOpensTheRingtoneWindowAndEndsWhenItCloses) {
  ASSERT_NE(plugin_, nullptr);
  platform::OverrideProgramFolder(kBundle + "/");
  auto* module = static_cast<I_AppModule*>(CreatePlugByName("QuelmontToneForge"));
  ASSERT_NE(module, nullptr);
  // Filled in while Run is active and checked afterwards, because the window and its environment
  // no longer exist once Run returns.
  std::string seenTitle, seenData, seenClass, seenVersion;
  // Runs inside the message loop of Run: looks at the window and the environment, then closes it.
  QTimer::singleShot(0, [&] {
    QWidget* form = ui::Application::MainForm();
    if (form) {
      seenClass = form->objectName().toStdString();
      const MuiContext* context = ToneEnvironment();
      if (context) {
        seenData = U8(context->dataFolder);
        seenVersion = U8(context->productVersion);
      }
      seenTitle = ui::Application::Title().toStdString();
      form->close();
    } else {
      // Without a window there is nothing to close, so the loop is ended directly. The test then
      // fails on the empty strings instead of hanging.
      ui::Application::Terminate();
    }
  });
  // Kept in a variable because AppIcon is given only a pointer to the characters, which must stay
  // valid throughout Run.
  const std::string iconPath = kBundle + "/tonestart.png";
  AppIcon icon{iconPath.c_str()};
  EXPECT_TRUE(module->Run(&icon, "Corvana iPhone Tone Forge"));
  module->Release();
  EXPECT_EQ(seenClass, "TRingtoneForm1");
  EXPECT_EQ(seenTitle, "Corvana iPhone Tone Forge");
  EXPECT_EQ(seenData, BundleDataFolder());
  EXPECT_EQ(seenVersion, "1.0.0");
  EXPECT_EQ(ui::Application::Tag(), nullptr);  // the environment is gone with Run
}

// The program a user starts: tonestart from a copy of the bundle, with a probe plug-in that
// closes the ringtone window once it shows.
TEST(Tonestart, StartsTheRingtoneWindowAndEndsWhenItCloses) {
  namespace fs = std::filesystem;
  platform::TempFolder folder("toneapp-launch");
  const std::string bundle = folder.path() + "bundle";
  // The probe must not end up in the shared bundle, where other tests load modules. Symbolic links
  // are copied as links, so the copy keeps the bundle's layout.
  fs::copy(kBundle, bundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::copy_file(CLOSE_PROBE, bundle + "/PlugDll/zz_close_probe.so");

  testsupport::Command command;
  command.arguments = {bundle + "/tonestart"};
  // Under the sanitizers the launcher's leak check at exit stops in the checker itself, on the
  // thread-local blocks of the libraries unloaded before it (the transfer launcher's does
  // too); address checking stays on, and the leaks of these units are checked in-process above.
  command.environment =
      testsupport::EnvironmentWith({"SUITE_MOBILEDEVICE_USB=0", "LSAN_OPTIONS=detect_leaks=0"});
  command.errorLog = folder.path() + "tonestart.log";
  const testsupport::Finished finished = testsupport::RunCommand(command);
  const std::string& output = finished.errors;
  // Fatal, because an exit code and a log say nothing about a program that never started.
  ASSERT_TRUE(finished.started);
  EXPECT_EQ(finished.exitCode, 0) << output;
  EXPECT_NE(output.find("shown TRingtoneForm1 \""), std::string::npos) << output;
  EXPECT_NE(output.find(": ssSBConvert disabled\n"), std::string::npos) << output;
}
