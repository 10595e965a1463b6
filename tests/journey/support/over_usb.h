#pragma once

// A journey case once more over USB: after `TEST_F(Fixture, Case) {...}`, the line
// `ALSO_OVER_USB(Fixture, Case);` registers the same case as FixtureOverUsb.Case, whose fixture
// is told `RunOverUsb()` (a public member of Fixture) before the case starts. The fixture then
// starts the program with JourneyApp::OverUsb and plugs in a protophone::ProtoPhone instead of
// a simulated phone. Give the copies the CTest label with
// suite_label_cases(<program> usbphone "OverUsb\\.").

#include <gtest/gtest.h>

#include <string>

namespace journey {

template <class Fixture, class Case>
bool RegisterOverUsb(const char* fixture, const char* name, const char* file, int line) {
  ::testing::RegisterTest((std::string(fixture) + "OverUsb").c_str(), name, nullptr, nullptr, file, line,
                          []() -> Fixture* {
                            auto* test = new Case;
                            test->RunOverUsb();
                            return test;
                          });
  return true;
}

}  // namespace journey

#define ALSO_OVER_USB(fixture, name)                                                                        \
  [[maybe_unused]] const bool fixture##name##OverUsb =                                                      \
      ::journey::RegisterOverUsb<fixture, GTEST_TEST_CLASS_NAME_(fixture, name)>(#fixture, #name, __FILE__, \
                                                                                 __LINE__)
