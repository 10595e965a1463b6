/*
 * Prepares the process once for the whole test program and undoes it after the last test. The
 * order in SetUp matters: the home folder and the settings folder are in place before the
 * application object starts and the settings are first read. The option library stays loaded while
 * tests run and is released before the folder is removed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "convert_test_support.h"
#include "courier/jobs/profiles/converter_settings.h"
#include "platform/library_loader.h"
#include "ui/application.h"

namespace {

// The application object, the bundle's option store module, a private home (the output
// folders go under its documents) and a private copy of the bundle's output profiles.
class ConvertEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    home_ = platform::MakePrivateTempFolder("convert-home");
    ASSERT_FALSE(home_.empty());
    while (home_.size() > 1 && home_.back() == '/') home_.pop_back();
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
    const std::string data = home_ + "/data/";
    std::filesystem::create_directories(data);
    std::filesystem::copy(std::string(SUITE_BUNDLE_DIR) + "/sys/soft/Corvana ClipMorph/Profile",
                          data + "Profile", std::filesystem::copy_options::recursive);
    SetConverterSettingsFolder(U16(data));
    ui::Application::Initialize();
    ui::Application::SetTitle("Corvana ClipMorph");
    library_ = platform::LoadLibrary(std::string(SUITE_BUNDLE_DIR) + "/dll/optionxml.so");
    ASSERT_NE(library_, nullptr) << platform::LastLoadError();
    ASSERT_GT(GetConverterSettings()->GetProfileCount(), 0);
  }
  void TearDown() override {
    if (library_) platform::FreeLibrary(library_);
    if (!home_.empty()) platform::RemoveTree(home_);
  }

 private:
  std::string home_;
  void* library_ = nullptr;
};

// GoogleTest takes ownership of the environment and deletes it itself. The variable exists so that
// the registration runs during static initialisation, before the tests start.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ConvertEnvironment);

}  // namespace
