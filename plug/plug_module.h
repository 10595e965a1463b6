#pragma once

#include <cstdint>

#include "plug/i_plug.h"

// The module frame every module class follows: the reference count starts at 1, Release
// destroys the object when the count was 1. Not locked: a module is used on one thread
// unless its own interface says otherwise. The virtual destructor is appended after the
// interface's slots, so the slot order seen by other libraries is unchanged.
template <class Interface>
class PlugModule : public Interface {
 public:
  bool InitInstance() override { return true; }
  std::int32_t AddRef() override { return ++refCount_; }
  void Release() override {
    if (refCount_-- == 1) delete this;
  }

 protected:
  PlugModule() = default;
  virtual ~PlugModule() = default;

 private:
  std::int32_t refCount_ = 1;
};
