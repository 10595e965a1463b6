// Registers the three media modules of this library.
#include "outside/ffmedia/ff_converter.h"
#include "outside/ffmedia/ff_dvd_info.h"
#include "outside/ffmedia/ff_preview.h"
#include "plug/plug_registry.h"

namespace {

// Factory for the registry: a constructor that throws yields null instead of letting the exception
// leave the library.
template <class Module>
I_Plug* Create() {
  try {
    return new Module;
  } catch (...) {
    return nullptr;
  }
}

// These objects register their factories during static initialization, under the given names.
Plug::AutoReg converter("FfConverter", &Create<ffmedia::FfConverter>);
Plug::AutoReg preview("FfPreview", &Create<ffmedia::FfPreview>);
Plug::AutoReg dvdInfo("FfDVDInfo", &Create<ffmedia::FfDvdInfo>);

}  // namespace
