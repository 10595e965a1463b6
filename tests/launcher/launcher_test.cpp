/*
 * Runs a copied launcher bundle as a child process and checks, from its exit code and its error
 * output, which libraries it loads and what it hands to the application module. A case first fills
 * the plug-in folders with probe libraries and then calls Run. The probes print a line when
 * loaded, run and unloaded, so a whole run can be compared as one text in which order counts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/temp_folder.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

using RunResult = testsupport::Finished;

class LauncherTest : public testing::Test {
 protected:
  // The bundle starts with empty plug-in folders, so the application module is missing until a
  // case adds probe_app. The space in the folder name puts a space into the launcher's path too.
  void SetUp() override {
    bundle_ = temp_.path() + "copied bundle";
    fs::create_directories(bundle_ + "/lib");
    fs::create_directories(bundle_ + "/dll");
    fs::create_directories(bundle_ + "/PlugDll");
    fs::copy_file(SUITE_BUNDLE_DIR "/clipstart", bundle_ + "/clipstart");
    fs::copy_file(SUITE_BUNDLE_DIR "/lib/libplatform.so", bundle_ + "/lib/libplatform.so");
    fs::create_directories(temp_.path() + "elsewhere");
  }

  // The target is relative to the bundle. The copy throws, and so fails the case, when the probe
  // is missing or the target exists.
  void AddProbe(const std::string& probe, const std::string& target) {
    fs::copy_file(std::string(LAUNCHER_PROBE_DIR) + "/" + probe + ".so", bundle_ + "/" + target);
  }

  RunResult Run() {
    // From a working folder other than the program's own.
    testsupport::Command command;
    command.arguments = {bundle_ + "/clipstart"};
    command.workFolder = temp_.path() + "elsewhere";
    command.errorLog = temp_.path() + "log.txt";
    return testsupport::RunCommand(command);
  }

  platform::TempFolder temp_;
  std::string bundle_;
};

// b is added before A, yet probe_a must load first, so the order does not follow the order of
// copying. The exact comparison also shows that broken.so, whose suffix fits, adds no line and
// does not stop the run.
TEST_F(LauncherTest, LoadsDllBeforePlugDllAndUnloadsInReverse) {
  AddProbe("probe_b", "dll/b.so");
  AddProbe("probe_a", "dll/A.SO");  // the suffix matches in any case
  AddProbe("probe_c", "PlugDll/c.so");
  AddProbe("probe_app", "PlugDll/z_app.so");
  std::ofstream(bundle_ + "/dll/readme.txt") << "not a library";
  std::ofstream(bundle_ + "/dll/broken.so") << "not a library either";

  RunResult result = Run();
  EXPECT_EQ(result.exitCode, 0);
  const std::string icon = "none";  // the copied bundle has no clipstart.png
  EXPECT_EQ(result.errors,
            "load probe_a\nload probe_b\nload probe_c\nload probe_app\n"
            "run Corvana ClipMorph icon=" +
                icon +
                "\n"
                "unload probe_app\nunload probe_c\nunload probe_b\nunload probe_a\n");
}

// The expected path is the bundle's own, although the child works in another folder. A search is
// enough here, because load and unload lines surround the run line.
TEST_F(LauncherTest, PassesTheIconBesideTheLauncher) {
  AddProbe("probe_app", "dll/app.so");
  std::ofstream(bundle_ + "/clipstart.png") << "png";
  RunResult result = Run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.errors.find("run Corvana ClipMorph icon=" + bundle_ + "/clipstart.png\n"),
            std::string::npos)
      << result.errors;
}

// Neither probe registers an application, so the launcher finds nothing to run; the exit code is 0
// all the same.
TEST_F(LauncherTest, NamesAMissingModuleAndStillUnloadsEverything) {
  AddProbe("probe_a", "dll/a.so");
  AddProbe("probe_c", "PlugDll/c.so");
  RunResult result = Run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.errors,
            "load probe_a\nload probe_c\n"
            "Corvana ClipMorph: the module \"ConverterMui2\" is not installed\n"
            "unload probe_c\nunload probe_a\n");
}

// Folders that do not exist count as empty ones: the missing module is the only line.
TEST_F(LauncherTest, RunsWithoutPluginFolders) {
  fs::remove_all(bundle_ + "/dll");
  fs::remove_all(bundle_ + "/PlugDll");
  RunResult result = Run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.errors, "Corvana ClipMorph: the module \"ConverterMui2\" is not installed\n");
}

}  // namespace
