#pragma once

#include <string>

#include "handset/i_iphone_medium.h"

// handsetlink, loaded by full path, with its three exports. Once bound it stays loaded until
// the process ends: its watch thread and phones may outlive the windows that used them.
struct HandsetBinding {
  void* handsetLibrary = nullptr;
  Initialize_IPhoneBase_Fn initializeBase = nullptr;
  Uninitialize_IPhoneBase_Fn uninitializeBase = nullptr;
  GetIPhoneMedium_Fn getMedium = nullptr;

  // Loads folder + "handsetlink.so" and looks up the exports. A library that lacks one of them
  // is unloaded again and every field left null.
  bool Bind(const std::string& folder);
};
