#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "courier/jobs/profiles/converter_settings.h"
#include "platform/library_loader.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "ui/application.h"

namespace {

// The option store module is the bundle's own: loading it registers "SaveOptionXml". The
// process's profile store, loaded by whichever case first needs it, reads a private copy of
// the bundle's output profiles.
class OptionModuleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Message boxes and the cursor need the application object; tests answer the boxes.
    ui::Application::Initialize();
    ui::Application::SetTitle("Corvana ClipMorph");
    library_ = platform::LoadLibrary(std::string(SUITE_BUNDLE_DIR) + "/dll/optionxml.so");
    ASSERT_NE(library_, nullptr) << platform::LastLoadError();
    std::filesystem::copy(std::string(SUITE_BUNDLE_DIR) + "/sys/soft/Corvana ClipMorph/Profile",
                          data_.path() + "Profile", std::filesystem::copy_options::recursive);
    SetConverterSettingsFolder(platform::Utf8ToUtf16(data_.path()));
  }
  void TearDown() override {
    if (library_) platform::FreeLibrary(library_);
  }

 private:
  void* library_ = nullptr;
  platform::TempFolder data_{"jobs-data"};
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new OptionModuleEnvironment);

}  // namespace
