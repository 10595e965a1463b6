// Allocation failures inside the support library's string function. This program replaces the
// global allocation functions so that a case can make the n-th allocation of its own thread
// fail; every other allocation goes to malloc as usual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "outside/mobiledevice/cf_string.h"
#include "platform/product_log.h"
#include "platform/temp_folder.h"
#include "plug/mobile_device_api.h"
#include "tests/support/files.h"

namespace {

thread_local long allocationsBeforeFailure = -1;  // -1: none fails
thread_local bool allocationFailed = false;

void* Allocate(std::size_t size) {
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    allocationFailed = true;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

// Each allocation of a new string fails in turn: the call answers null instead of throwing, says
// why in the product's log, and leaves nothing behind that a later call would trip over.
TEST(CFStringFailure, AFailedAllocationGivesNullAndTheNextCallMakesTheString) {
  platform::TempFolder logFolder("cfstring-log");
  platform::SetProductLogFolder(logFolder.path());
  int failures = 0;
  for (long failing = 0;; ++failing) {
    // Longer than a short string's inline room, so that copying the text allocates too.
    const std::string text = "com.example.service.number." + std::to_string(failing);
    allocationFailed = false;
    allocationsBeforeFailure = failing;
    CFStringRef made = nullptr;
    EXPECT_NO_THROW(made = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8))
        << "allocation " << failing;
    allocationsBeforeFailure = -1;
    if (!allocationFailed) {
      ASSERT_NE(made, nullptr) << "allocation " << failing;
      EXPECT_STREQ(CFStringGetCStringPtr(made, kCFStringEncodingUTF8), text.c_str());
      break;
    }
    ++failures;
    EXPECT_EQ(made, nullptr) << "allocation " << failing;
    CFStringRef again = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
    ASSERT_NE(again, nullptr) << "allocation " << failing;
    EXPECT_STREQ(CFStringGetCStringPtr(again, kCFStringEncodingUTF8), text.c_str())
        << "allocation " << failing;
    EXPECT_EQ(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8), again)
        << "allocation " << failing;
    ASSERT_LT(failing, 100) << "the string function never stops allocating";
  }
  EXPECT_GE(failures, 3) << "the text, the table entry and the string each allocate";
  EXPECT_NE(testsupport::ReadFile(platform::ProductLogFile())
                .find("mobile device: CFStringCreateWithCString: std::bad_alloc"),
            std::string::npos);
  platform::SetProductLogFolder("");
}

}  // namespace
