#pragma once

#include "plug/i_app_module.h"
#include "plug/plug_module.h"

// The module "MediaCourier": the transfer application. Run loads TrackVault from the
// program's folder, builds the application environment, shows the main window and returns
// when it closes.
class MediaCourier : public PlugModule<I_MediaCourier> {
 public:
  bool SelfTest() override { return true; }
  // False only when TrackVault cannot be loaded or lacks an entry point.
  bool Run(const AppIcon* icon, const char* productTitle) override;
};

// The registry's factory.
I_Plug* CreateMediaCourier();

// The library the application binds, beside the program.
inline constexpr const char* kTrackVaultLibrary = "TrackVault.dll";
