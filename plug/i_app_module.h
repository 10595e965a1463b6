#pragma once

#include "plug/i_plug.h"

// The program icon a launcher hands to an application: the path of a picture (PNG) of the
// icon, UTF-8. Null when the launcher found none.
struct AppIcon {
  const char* imagePath;
};

// An application module: slot 3 SelfTest, slot 4 Run, which returns when the application ends.
class I_AppModule : public I_Plug {
 public:
  virtual bool SelfTest() = 0;
  virtual bool Run(const AppIcon* icon, const char* productTitle) = 0;

 protected:
  ~I_AppModule() = default;
};

using I_MediaCourier = I_AppModule;
using I_QuelmontToneForge = I_AppModule;
using I_ConverterMui2 = I_AppModule;
