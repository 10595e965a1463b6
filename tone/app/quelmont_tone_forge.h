#pragma once

#include <string>

#include "handset/i_iphone_medium.h"
#include "plug/i_app_module.h"
#include "plug/plug_module.h"

// The module name the ringtone maker registers under.
inline constexpr char kQuelmontToneForgeName[] = "QuelmontToneForge";

// The ringtone application as a module: Run binds handsetlink, fills the application
// environment, opens the main window with the handset medium and runs the message loop.
class QuelmontToneForge : public PlugModule<I_QuelmontToneForge> {
 public:
  bool InitInstance() override;
  bool SelfTest() override { return true; }
  // False when handsetlink cannot be bound (nothing else is then set up); true otherwise.
  bool Run(const AppIcon* icon, const char* productTitle) override;

  // Loads handsetlink from `folder` (with its trailing "/") into the binding fields.
  bool BindHandsetLibrary(const std::string& folder) { return binding_.Bind(folder); }
  const HandsetBinding& Binding() const { return binding_; }

 private:
  bool RunBound(const AppIcon* icon, const std::string& appFolder, const char* productTitle);

  HandsetBinding binding_;
};

// The registry's factory.
I_Plug* CreateQuelmontToneForge();
