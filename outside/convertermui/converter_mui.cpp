// "ConverterMui2": the application that clipstart runs. It hands over to the transfer
// application, which is what a user of this bundle starts clipstart for.
#include <cstdio>

#include "plug/i_app_module.h"
#include "plug/plug_module.h"
#include "plug/plug_registry.h"

namespace {

constexpr const char* kTransferModule = "MediaCourier";

class ConverterMui : public PlugModule<I_ConverterMui2> {
 public:
  bool SelfTest() override { return true; }
  bool Run(const AppIcon* icon, const char* productTitle) override {
    auto* courier = static_cast<I_MediaCourier*>(CreatePlugByName(kTransferModule));
    if (!courier) {
      std::fprintf(stderr, "%s: no transfer application is installed\n", productTitle ? productTitle : "");
      return false;
    }
    bool result = courier->Run(icon, productTitle);
    courier->Release();
    return result;
  }
};

I_Plug* CreateConverterMui2() { return new ConverterMui; }
Plug::AutoReg registrar("ConverterMui2", CreateConverterMui2);

}  // namespace
