#pragma once

#include <cstdio>
#include <cstdlib>

#include "plug/plug_registry.h"

// Using a holder the wrong way is a programming error: it stops the program with the check
// that failed.
[[noreturn]] inline void PlugPtrCheckFailed(const char* check) {
  std::fprintf(stderr, "plug_auto_ptr: assertion failed: %s\n", check);
  std::abort();
}

// Owning holder of one module created by name; releases it on destruction.
template <class T>
class PlugPtr {
 public:
  PlugPtr() = default;
  ~PlugPtr() {
    if (p) p->Release();
  }
  PlugPtr(const PlugPtr&) = delete;
  PlugPtr& operator=(const PlugPtr&) = delete;

  // The address of the held pointer, for storing a new module into an empty holder.
  T** Fill() {
    if (p != nullptr) PlugPtrCheckFailed("p==NULL");
    return &p;
  }
  T* operator->() const {
    if (p == nullptr) PlugPtrCheckFailed("p!=NULL");
    return p;
  }
  T* get() const { return p; }
  explicit operator bool() const { return p != nullptr; }

  PlugPtr& operator=(T* module) {
    if (module == p) return *this;
    if (p) p->Release();
    if (module) module->AddRef();
    p = module;
    return *this;
  }

  // Creates the module `name` into this empty holder; true when one is held afterwards.
  bool Create(const char* name) {
    *Fill() = static_cast<T*>(CreatePlugByName(name));
    return p != nullptr;
  }

 private:
  T* p = nullptr;
};
