/*
 * Runs the transfer application end to end, mostly inside the test process and once as a child
 * process, and checks what it shows, which libraries it uses and what it leaves behind. Run does
 * not return until the main window has closed, so a test queues a function on the main thread
 * before calling it. That function posts itself again until the window is visible, records what it
 * needs and closes the window through ActClose; the expectations are checked once Run is back. The
 * program folder, the message box hook and the application tag are shared by the whole process, so
 * every test has to start from and return to a known state.
 */
#include "courier/shell/media_courier.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "courier/jobs/helpers/job_environment.h"
#include "courier/shell/device_node.h"
#include "courier/shell/transfer_form.h"
#include "platform/library_loader.h"
#include "platform/program_folder.h"
#include "platform/shell_open.h"
#include "plug/track_vault.h"
#include "tests/courier_shell/shell_fixture.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "ui/action.h"
#include "ui/application.h"
#include "ui/main_thread.h"
#include "ui/message_box.h"
#include "ui/virtual_tree_view.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "Corvana ClipMorph";

// What the running application showed, taken from inside its event loop.
struct Seen {
  bool shown = false;
  std::vector<std::string> devices;
  std::string status, version, dataFolder, appFolder, title, jobDataFolder;
  std::vector<std::string> opened;  // what the Help action handed to the desktop's opener
};

// Looks at the main window once it is up, then closes it as a user would.
void CloseWhenShown(Seen* seen) {
  // While no visible window exists, the closure posts a new copy of itself and returns, which
  // polls without blocking the event loop. It holds only the raw pointer, so the Seen it fills
  // must stay alive until Run has returned.
  ui::PostToMainThread([seen] {
    auto* form = dynamic_cast<TTransferForm1*>(ui::Application::MainForm());
    if (!form || !form->isVisible()) return CloseWhenShown(seen);
    seen->shown = true;
    const ui::TVirtualStringTree& tree = form->TntTreeDevice->Tree();
    // Walks the root nodes alone, so the result holds device names and none of the categories or
    // playlists below them.
    for (ui::PVirtualNode n = tree.GetFirst(); n; n = ui::TVirtualStringTree::GetNextSibling(n))
      seen->devices.push_back(U8(NodeData(n)->text));
    seen->status = form->lblStatus->text().toStdString();
    seen->title = ui::Application::Title().toStdString();
    seen->jobDataFolder = U8(GetJobEnvironment().dataFolder);
    // The environment exists only while the application runs, so its strings are copied now and
    // compared later. Without an environment the fields stay empty.
    if (const MuiContext* environment = AppEnvironment()) {
      seen->version = U8(environment->productVersion);
      seen->dataFolder = U8(environment->dataFolder);
      seen->appFolder = U8(environment->appFolder);
    }
    // Replaces the desktop's opener before ActHelp runs, so no browser starts. The last argument
    // is the page to open, and returning true reports success to the action.
    platform::SetShellOpener([seen](const std::vector<std::string>& argv) {
      seen->opened.push_back(argv.back());
      return true;
    });
    form->action("ActHelp")->Execute();
    platform::SetShellOpener({});
    // Must come last: closing the main window ends the event loop and lets Run return to the test.
    form->action("ActClose")->Execute();
  });
}

class MediaCourierTest : public ::testing::Test {
 protected:
  // Also runs when a failed ASSERT has left the test body early. The message box hooks capture
  // locals of that body by reference, so they must be gone before anything else can show a box.
  void TearDown() override {
    ui::SetMessageBoxHook({});
    platform::OverrideProgramFolder("");
  }
  ShellFixture fixture;
};

TEST_F(MediaCourierTest, WithoutTrackVaultSaysSoOnceAndReturnsFalse) {
  struct Case {
    const char* name;
    bool stub;  // a library of that name without the entry points
  };
  // The first folder stays empty, so loading fails. The second holds a library that is there but
  // lacks the entry points. Both must end in the same single message and the same false result.
  for (const Case& c : {Case{"missing", false}, Case{"incomplete", true}}) {
    std::string folder = fixture.ipods().folder() + c.name + "/";
    fs::create_directories(folder);
    if (c.stub)
      fs::copy_file(std::string(COURIER_PROBE_DIR) + "/trackvault_stub.so", folder + "TrackVault.so");
    platform::OverrideProgramFolder(folder);
    std::vector<ui::MessageBoxRequest> boxes;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& request) {
      boxes.push_back(request);
      return ui::IDOK;
    });
    // The fixture's constructor has published its own environment as the tag. Clearing it gives
    // Run the state of a fresh process, and the null check at the end then speaks about Run alone.
    ui::SetApplicationTag(nullptr);
    MediaCourier* module = static_cast<MediaCourier*>(CreateMediaCourier());
    EXPECT_TRUE(module->SelfTest());
    EXPECT_FALSE(module->Run(nullptr, kTitle)) << c.name;
    module->Release();
    // ASSERT rather than EXPECT, because the next lines index boxes[0].
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].text, "Fail to load transfer library");
    EXPECT_EQ(boxes[0].caption, kTitle);
    EXPECT_EQ(boxes[0].flags, ui::MB_OK);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(ui::Application::MainForm(), nullptr) << "no window is left behind";
    EXPECT_EQ(ui::Application::Tag(), nullptr);
  }
}

TEST_F(MediaCourierTest, RunsTheWindowOverTheBundlesTrackVaultAndTearsDown) {
  std::string pod = fixture.MakeIPodWithTracks("pod", "Run Pod", {{"One", "Ann", "First", "Rock"}}, "");
  fixture.ipods().SetFolders({pod});
  // The option store comes from the bundle, as the launcher would load it.
  void* options = platform::LoadLibrary(std::string(SUITE_BUNDLE_DIR) + "/dll/optionxml.so");
  ASSERT_NE(options, nullptr) << platform::LastLoadError();
  // The program folder needs its closing slash, since paths are formed by appending to it: the
  // data folder becomes this folder, then "sys/soft/", the title and a slash.
  platform::OverrideProgramFolder(std::string(SUITE_BUNDLE_DIR) + "/");
  ui::SetApplicationTag(nullptr);

  Seen seen;
  CloseWhenShown(&seen);
  auto* module = static_cast<I_MediaCourier*>(CreateMediaCourier());
  EXPECT_TRUE(module->Run(nullptr, kTitle));
  module->Release();
  // The option module stays loaded until the run is over, because the version is read through it
  // during the run; without it the version would come out empty.
  platform::FreeLibrary(options);

  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.devices, (std::vector<std::string>{"Run Pod"}));
  // The numbers follow from the pod made above: one track gives Files(1), and no playlist name was
  // passed, so Playlists(0). The device's master playlist, which holds the track as well, is not
  // counted.
  EXPECT_EQ(seen.status, "iPod/iPhone/iPad has been loaded: Files(1) Playlists(0)");
  EXPECT_EQ(seen.title, kTitle);
  EXPECT_EQ(seen.appFolder, std::string(SUITE_BUNDLE_DIR) + "/");
  EXPECT_EQ(seen.dataFolder, std::string(SUITE_BUNDLE_DIR) + "/sys/soft/Corvana ClipMorph/");
  EXPECT_EQ(seen.version, "1.0.0") << "read from the bundle's config.xml";
  EXPECT_EQ(seen.jobDataFolder, seen.dataFolder) << "the dialogs of the jobs layer see the same folders";
  EXPECT_EQ(seen.opened, std::vector<std::string>{seen.dataFolder + "help.html"}) << "the bundle's help page";
  EXPECT_EQ(ui::Application::Tag(), nullptr) << "the environment is gone with the run";
  EXPECT_EQ(ui::Application::MainForm(), nullptr);
}

// Devices that come and go while the application runs reach the window through its event
// loop: TrackVault's events are posted to the main thread, never handled where they are raised.
TEST_F(MediaCourierTest, DevicesArrivingWhileRunningShowInTheTree) {
  std::string first = fixture.MakeIPodWithTracks("first", "First Pod", {}, "");
  std::string second = fixture.MakeIPodWithTracks("second", "Second Pod", {}, "");
  fixture.ipods().SetFolders({first});
  platform::OverrideProgramFolder(std::string(SUITE_BUNDLE_DIR) + "/");
  // The rescan has to reach the same TrackVault that Run works with, so the test loads the very
  // file the program folder leads to, and keeps it loaded until the module is released.
  void* library = platform::LoadLibrary(std::string(SUITE_BUNDLE_DIR) + "/TrackVault.so");
  ASSERT_NE(library, nullptr);
  auto rescan = reinterpret_cast<RescanDevicesTrackVaultFn>(
      platform::GetProcAddress(library, "RescanDevices_TrackVault"));
  ASSERT_NE(rescan, nullptr);

  std::vector<std::string> before, during, after;
  // Does not check the form for null, so it may be called only once the window is known to be up,
  // as `start` makes sure.
  auto roots = [] {
    std::vector<std::string> texts;
    auto* form = dynamic_cast<TTransferForm1*>(ui::Application::MainForm());
    const ui::TVirtualStringTree& tree = form->TntTreeDevice->Tree();
    for (ui::PVirtualNode n = tree.GetFirst(); n; n = ui::TVirtualStringTree::GetNextSibling(n))
      texts.push_back(U8(NodeData(n)->text));
    return texts;
  };
  // A std::function, unlike a plain lambda, can name itself in its own body and so post itself
  // again. Everything is captured by reference, which holds because these locals outlive the Run
  // call.
  std::function<void()> start = [&] {
    auto* form = dynamic_cast<TTransferForm1*>(ui::Application::MainForm());
    if (!form || !form->isVisible()) return ui::PostToMainThread(start);
    before = roots();
    fixture.ipods().SetFolders({first, second});
    rescan();
    // Still the same main-thread callback, so no posted delivery can have run yet and only "First
    // Pod" is listed. The function posted next queues behind the deliveries and finds both pods.
    during = roots();
    // Runs after the deliveries the rescan posted.
    ui::PostToMainThread([&] {
      after = roots();
      dynamic_cast<TTransferForm1*>(ui::Application::MainForm())->action("ActClose")->Execute();
    });
  };
  ui::PostToMainThread(start);
  auto* module = static_cast<I_MediaCourier*>(CreateMediaCourier());
  EXPECT_TRUE(module->Run(nullptr, kTitle));
  module->Release();
  platform::FreeLibrary(library);
  EXPECT_EQ(before, (std::vector<std::string>{"First Pod"}));
  EXPECT_EQ(during, before) << "nothing is handled inside the rescan";
  EXPECT_EQ(after, (std::vector<std::string>{"First Pod", "Second Pod"}));
}

TEST_F(MediaCourierTest, WithoutTheOptionModuleTheVersionIsEmpty) {
  fixture.ipods().SetFolders({});
  platform::OverrideProgramFolder(std::string(SUITE_BUNDLE_DIR) + "/");
  Seen seen;
  CloseWhenShown(&seen);
  auto* module = static_cast<I_MediaCourier*>(CreateMediaCourier());
  EXPECT_TRUE(module->Run(nullptr, "Some Other Title"));
  module->Release();
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.version, "");
  // The last folder is the title handed to Run, not a fixed product name.
  EXPECT_EQ(seen.dataFolder, std::string(SUITE_BUNDLE_DIR) + "/sys/soft/Some Other Title/");
  EXPECT_EQ(seen.status, "Please connect to iPod/iPhone/iPad");
}

// TrackVault is set up before the window and torn down after it, in reverse order, also when
// the set-up throws half way.
TEST_F(MediaCourierTest, BindsTrackVaultAndUnbindsInReverseOrder) {
  struct Case {
    const char* stub;
    bool throws;
  };
  for (const Case& c : {Case{"trackvault_logging", false}, Case{"trackvault_throwing", true}}) {
    std::string folder = fixture.ipods().folder() + c.stub + "/";
    fs::create_directories(folder);
    fs::copy_file(std::string(COURIER_PROBE_DIR) + "/" + c.stub + ".so", folder + "TrackVault.so");
    std::string log = folder + "calls.log";
    // The stub is loaded into this process, so setting the variable before Run is enough to pass
    // the log's path. It is removed only after Release, so that the teardown entries reach the
    // same log.
    setenv("COURIER_STUB_LOG", log.c_str(), 1);
    platform::OverrideProgramFolder(folder);
    std::vector<std::string> boxes;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& request) {
      boxes.push_back(request.text.toStdString());
      return ui::IDOK;
    });
    Seen seen;
    // In the throwing case no window ever appears. A queued closure would find nothing to close
    // and could outlive `seen`, to which it holds a pointer.
    if (!c.throws) CloseWhenShown(&seen);
    auto* module = static_cast<I_MediaCourier*>(CreateMediaCourier());
    // True in both cases: false is kept for a library that cannot be loaded, while an exception
    // during set-up ends in a message box with its text.
    EXPECT_TRUE(module->Run(nullptr, kTitle)) << c.stub;
    module->Release();
    unsetenv("COURIER_STUB_LOG");
    // One log fits both cases, because the failure at "medium" still undoes what was done before:
    // initialize is answered by uninitialize, the dispatcher is removed, and the library is
    // unloaded last.
    EXPECT_EQ(testsupport::ReadFile(log),
              "dispatcher set\ninitialize\nmedium\nuninitialize\ndispatcher removed\nunload\n")
        << c.stub;
    EXPECT_EQ(seen.shown, !c.throws) << c.stub;
    EXPECT_EQ(boxes, c.throws ? std::vector<std::string>{"medium failed"} : std::vector<std::string>{})
        << c.stub;
    EXPECT_EQ(ui::Application::Tag(), nullptr) << c.stub;
    EXPECT_EQ(ui::Application::MainForm(), nullptr) << c.stub;
  }
}

TEST_F(MediaCourierTest, ProductVersionFromTheOptionFile) {
  std::string folder = fixture.ipods().folder();
  std::ofstream(folder + "with.xml")
      << "<?xml version=\"1.0\"?>\n<product><version>2.5.1</version></product>\n";
  std::ofstream(folder + "without.xml") << "<?xml version=\"1.0\"?>\n<product><name>x</name></product>\n";
  // Has to run before the module is loaded: the same file that yields 2.5.1 below gives an empty
  // string here.
  EXPECT_EQ(ReadProductVersion(U16(folder + "with.xml")), u"") << "no option module loaded";
  void* options = platform::LoadLibrary(std::string(SUITE_BUNDLE_DIR) + "/dll/optionxml.so");
  ASSERT_NE(options, nullptr) << platform::LastLoadError();
  EXPECT_EQ(ReadProductVersion(U16(folder + "with.xml")), u"2.5.1");
  // A file without a version element and a file that does not exist both give an empty string
  // instead of an error.
  EXPECT_EQ(ReadProductVersion(U16(folder + "without.xml")), u"");
  EXPECT_EQ(ReadProductVersion(U16(folder + "missing.xml")), u"");
  platform::FreeLibrary(options);

  // Building the context only composes the folders and fills in fixed texts. The version stays
  // empty, as reading it is a separate step.
  MuiContext context = MakeMuiContext(u"/opt/bundle/", u"Corvana ClipMorph");
  EXPECT_EQ(context.dataFolder, u"/opt/bundle/sys/soft/Corvana ClipMorph/");
  EXPECT_EQ(context.companyName, u"Corvana Studio");
  EXPECT_TRUE(context.productVersion.empty());
  EXPECT_FALSE(context.homePage.empty());
}

// The program a user starts: clipstart from a copy of the bundle, with a probe plug-in that
// closes the transfer window once it shows.
TEST_F(MediaCourierTest, ClipstartStartsTheTransferWindow) {
  std::string pod =
      fixture.MakeIPodWithTracks("pod", "Launched Pod", {{"One", "Ann", "First", "Rock"}}, "Mix");
  std::string bundle = fixture.ipods().folder() + "bundle";
  // The probe goes into a copy, so the bundle the other tests use stays unchanged. Symbolic links
  // are copied as links; by default the copy would follow them and duplicate their targets.
  fs::copy(SUITE_BUNDLE_DIR, bundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::copy_file(std::string(COURIER_PROBE_DIR) + "/close_probe.so", bundle + "/PlugDll/zz_close_probe.so");

  // The child shares no memory with this fixture, so the pod's folder reaches it through the
  // environment instead of SetFolders.
  testsupport::Command command;
  command.arguments = {bundle + "/clipstart"};
  // The launcher unloads every plug-in with the libraries they brought in; the leak checker
  // trips over the thread-local blocks of those unloaded libraries, so it is off for the
  // child only (address checks stay on).
  command.environment =
      testsupport::EnvironmentWith({"TRACKVAULT_FOLDERS=" + pod, "LSAN_OPTIONS=detect_leaks=0"});
  command.errorLog = fixture.ipods().folder() + "clipstart.log";
  const testsupport::Finished finished = testsupport::RunCommand(command);
  const std::string& output = finished.errors;
  ASSERT_TRUE(finished.started);
  EXPECT_EQ(finished.exitCode, 0) << output;
  // Files(1) is the one track and Playlists(1) is "Mix", so the text also proves that the child
  // looked at this pod.
  EXPECT_NE(output.find("shown TransferForm1 \"Corvana ClipMorph\": lblStatus iPod/iPhone/iPad has been "
                        "loaded: Files(1) Playlists(1)\n"),
            std::string::npos)
      << output;
}

}  // namespace
