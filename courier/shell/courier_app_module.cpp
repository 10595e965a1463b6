// courierapp's registration: loading the plug-in makes "MediaCourier" available by name.
#include "courier/shell/media_courier.h"
#include "plug/plug_registry.h"

namespace {

Plug::AutoReg registrar("MediaCourier", CreateMediaCourier);

}  // namespace
