// One source for both launchers: LAUNCHER_MODULE_NAME, LAUNCHER_PRODUCT_TITLE and
// LAUNCHER_ICON_NAME are given by the build.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "launcher/plugin_library_list.h"
#include "plug/i_app_module.h"
#include "plug/plug_registry.h"

namespace {

// Keeps the list's libraries loaded for its lifetime and unloads them last first.
class LoadedPlugins {
 public:
  LoadedPlugins() {
    LoadPluginFolder(list_, "dll/", false);
    LoadPluginFolder(list_, "PlugDll/", false);
  }
  ~LoadedPlugins() { FreePluginLibraries(list_); }
  LoadedPlugins(const LoadedPlugins&) = delete;
  LoadedPlugins& operator=(const LoadedPlugins&) = delete;

 private:
  PluginLibraryList list_;
};

int LauncherMain() {
  const char* productTitle = LAUNCHER_PRODUCT_TITLE;
  LoadedPlugins plugins;
  auto* module = static_cast<I_AppModule*>(CreatePlugByName(LAUNCHER_MODULE_NAME));
  if (!module) {
    std::fprintf(stderr, "%s: the module \"%s\" is not installed\n", productTitle, LAUNCHER_MODULE_NAME);
    return 0;
  }
  std::string folder;
  ProgramDirectory(folder);
  std::string iconPath = folder + LAUNCHER_ICON_NAME;
  AppIcon icon{iconPath.c_str()};
  module->Run(access(iconPath.c_str(), R_OK) == 0 ? &icon : nullptr, productTitle);
  module->Release();
  return 0;
}

}  // namespace

int main() { return LauncherMain(); }
