// A plug-in that reports on stderr when it is loaded and unloaded and, when PROBE_APP names
// a module, registers an application module of that name that reports its run.
#include <cstdio>
#include <cstring>

#include "plug/i_app_module.h"
#include "plug/plug_module.h"
#include "plug/plug_registry.h"

namespace {

struct Announcer {
  Announcer() { std::fprintf(stderr, "load %s\n", PROBE_NAME); }
  ~Announcer() { std::fprintf(stderr, "unload %s\n", PROBE_NAME); }
} announcer;

class ProbeApp : public PlugModule<I_AppModule> {
 public:
  bool SelfTest() override { return true; }
  bool Run(const AppIcon* icon, const char* productTitle) override {
    std::fprintf(stderr, "run %s icon=%s\n", productTitle,
                 icon && icon->imagePath ? icon->imagePath : "none");
    return true;
  }
};

I_Plug* CreateProbeApp() { return new ProbeApp; }

struct AppRegistration {
  AppRegistration() {
    if (std::strlen(PROBE_APP) > 0) reg = new Plug::AutoReg(PROBE_APP, CreateProbeApp);
  }
  ~AppRegistration() { delete reg; }
  Plug::AutoReg* reg = nullptr;
} registration;

}  // namespace
