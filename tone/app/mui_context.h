#pragma once

#include <string>

#include "ui/application.h"

// The ringtone maker's application environment. Run fills it before any window exists and
// publishes its address in the application object's tag; it lives until Run returns.
// Folders end with "/".
struct MuiContext {
  std::u16string appFolder;
  std::u16string dataFolder;
  std::u16string companyName;
  std::u16string productTitle;
  std::u16string productVersion;
  std::u16string homePage;
  std::u16string supportPage;
  std::u16string copyrightLine;
};

// The published environment; null outside Run.
inline MuiContext* ToneEnvironment() { return ui::GetAppEnvironment<MuiContext>(); }
