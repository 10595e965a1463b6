// Registers "RingtoneOption" while toneplist is loaded.
#include "plug/plug_registry.h"
#include "toneplist/ringtone_option.h"

namespace {
Plug::AutoReg registration(kRingtoneOptionName, &CreateRingtoneOption);
}
