#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;
  std::string output;  // stderr of the launcher
};

// Runs a program with its stderr in a file, from a working folder other than its own.
RunResult RunProgram(const std::string& program, const std::string& workFolder, const std::string& logPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
  std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  RunResult result;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(logPath);
  std::ostringstream text;
  text << in.rdbuf();
  result.output = text.str();
  return result;
}

class LauncherTest : public testing::Test {
 protected:
  void SetUp() override {
    bundle_ = temp_.path() + "copied bundle";
    fs::create_directories(bundle_ + "/lib");
    fs::create_directories(bundle_ + "/dll");
    fs::create_directories(bundle_ + "/PlugDll");
    fs::copy_file(SUITE_BUNDLE_DIR "/clipstart", bundle_ + "/clipstart");
    fs::copy_file(SUITE_BUNDLE_DIR "/lib/libplatform.so", bundle_ + "/lib/libplatform.so");
    fs::create_directories(temp_.path() + "elsewhere");
  }

  void AddProbe(const std::string& probe, const std::string& target) {
    fs::copy_file(std::string(LAUNCHER_PROBE_DIR) + "/" + probe + ".so", bundle_ + "/" + target);
  }

  RunResult Run() {
    return RunProgram(bundle_ + "/clipstart", temp_.path() + "elsewhere", temp_.path() + "log.txt");
  }

  platform::TempFolder temp_;
  std::string bundle_;
};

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
  EXPECT_EQ(result.output,
            "load probe_a\nload probe_b\nload probe_c\nload probe_app\n"
            "run Corvana ClipMorph icon=" +
                icon +
                "\n"
                "unload probe_app\nunload probe_c\nunload probe_b\nunload probe_a\n");
}

TEST_F(LauncherTest, PassesTheIconBesideTheLauncher) {
  AddProbe("probe_app", "dll/app.so");
  std::ofstream(bundle_ + "/clipstart.png") << "png";
  RunResult result = Run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("run Corvana ClipMorph icon=" + bundle_ + "/clipstart.png\n"),
            std::string::npos)
      << result.output;
}

TEST_F(LauncherTest, NamesAMissingModuleAndStillUnloadsEverything) {
  AddProbe("probe_a", "dll/a.so");
  AddProbe("probe_c", "PlugDll/c.so");
  RunResult result = Run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "load probe_a\nload probe_c\n"
            "Corvana ClipMorph: the module \"ConverterMui2\" is not installed\n"
            "unload probe_c\nunload probe_a\n");
}

TEST_F(LauncherTest, RunsWithoutPluginFolders) {
  fs::remove_all(bundle_ + "/dll");
  fs::remove_all(bundle_ + "/PlugDll");
  RunResult result = Run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "Corvana ClipMorph: the module \"ConverterMui2\" is not installed\n");
}

}  // namespace
