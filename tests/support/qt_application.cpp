#include <gtest/gtest.h>

#include "ui/application.h"

namespace {

// Widgets, timers and message boxes need the one application object; fixtures may hold widgets
// as members, so it is made before any case, whichever runs first.
class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ui::Application::Initialize(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
