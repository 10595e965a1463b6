#pragma once

#include <exception>
#include <string>

#include "platform/product_log.h"

namespace mobiledevice {

// No exception leaves an exported function: one that escapes its body becomes `failure`, with a
// line in the product's log.
template <class Result, class Body>
Result Contained(const char* call, Result failure, Body body) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    platform::ProductLog(std::string("mobile device: ") + call + ": " + error.what());
  } catch (...) {
    platform::ProductLog(std::string("mobile device: ") + call + ": unknown exception");
  }
  return failure;
}

}  // namespace mobiledevice
