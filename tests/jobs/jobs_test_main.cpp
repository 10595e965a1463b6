#include <gtest/gtest.h>

#include <string>

#include "platform/library_loader.h"
#include "ui/application.h"

namespace {

// The option store module is the bundle's own: loading it registers "SaveOptionXml".
class OptionModuleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Message boxes and the cursor need the application object; tests answer the boxes.
    ui::Application::Initialize();
    ui::Application::SetTitle("Corvana ClipMorph");
    library_ = platform::LoadLibrary(std::string(SUITE_BUNDLE_DIR) + "/dll/optionxml.so");
    ASSERT_NE(library_, nullptr) << platform::LastLoadError();
  }
  void TearDown() override {
    if (library_) platform::FreeLibrary(library_);
  }

 private:
  void* library_ = nullptr;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new OptionModuleEnvironment);

}  // namespace
