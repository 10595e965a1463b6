#include <gtest/gtest.h>

#include <string>

#include "convert_test_support.h"
#include "platform/library_loader.h"
#include "ui/application.h"

namespace {

// The application object, the bundle's option store module and a private data folder.
class ConvertEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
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

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ConvertEnvironment);

}  // namespace
