#pragma once

#include <cstdint>

// The head of every module interface. Slots: 0 InitInstance, 1 AddRef, 2 Release; derived
// interfaces continue from slot 3. Interfaces between libraries have no virtual destructor,
// which would shift the slots: an object is freed only by its own Release.
class I_Plug {
 public:
  virtual bool InitInstance() = 0;
  virtual std::int32_t AddRef() = 0;
  virtual void Release() = 0;

 protected:
  ~I_Plug() = default;
};

// The factory a library registers: takes nothing, returns a new module with one reference.
using PlugFactory = I_Plug* (*)();
