#include "outside/trackvault/device_models.h"

namespace trackvault {

std::int8_t ModelCodeOf(Itdb_IpodGeneration generation) {
  switch (generation) {
    case ITDB_IPOD_GENERATION_FIRST:
      return 1;
    case ITDB_IPOD_GENERATION_SECOND:
      return 2;
    case ITDB_IPOD_GENERATION_THIRD:
      return 3;
    case ITDB_IPOD_GENERATION_FOURTH:
    case ITDB_IPOD_GENERATION_PHOTO:
      return 4;
    case ITDB_IPOD_GENERATION_MINI_1:
      return 5;
    case ITDB_IPOD_GENERATION_MINI_2:
      return 6;
    case ITDB_IPOD_GENERATION_SHUFFLE_1:
      return 9;
    case ITDB_IPOD_GENERATION_SHUFFLE_2:
      return 10;
    case ITDB_IPOD_GENERATION_SHUFFLE_3:
      return 11;
    case ITDB_IPOD_GENERATION_NANO_1:
      return 12;
    case ITDB_IPOD_GENERATION_NANO_2:
      return 13;
    case ITDB_IPOD_GENERATION_NANO_3:
      return 14;
    case ITDB_IPOD_GENERATION_NANO_4:
      return 15;
    case ITDB_IPOD_GENERATION_VIDEO_1:
      return 16;
    case ITDB_IPOD_GENERATION_VIDEO_2:
      return 17;
    case ITDB_IPOD_GENERATION_CLASSIC_1:
      return 18;
    case ITDB_IPOD_GENERATION_CLASSIC_2:
      return 19;
    case ITDB_IPOD_GENERATION_TOUCH_1:
      return 20;
    case ITDB_IPOD_GENERATION_IPHONE_1:
      return 21;
    case ITDB_IPOD_GENERATION_SHUFFLE_4:
      return 22;
    case ITDB_IPOD_GENERATION_TOUCH_2:
      return 23;
    case ITDB_IPOD_GENERATION_IPHONE_2:
      return 24;
    case ITDB_IPOD_GENERATION_IPHONE_3:
      return 25;
    case ITDB_IPOD_GENERATION_IPHONE_4:
      return 26;
    case ITDB_IPOD_GENERATION_CLASSIC_3:
      return 27;
    case ITDB_IPOD_GENERATION_NANO_5:
      return 28;
    case ITDB_IPOD_GENERATION_TOUCH_3:
      return 29;
    case ITDB_IPOD_GENERATION_IPAD_1:
      return 30;
    case ITDB_IPOD_GENERATION_TOUCH_4:
      return 31;
    case ITDB_IPOD_GENERATION_NANO_6:
      return 32;
    default:
      return 0;
  }
}

bool IsIosGeneration(Itdb_IpodGeneration generation) {
  switch (generation) {
    case ITDB_IPOD_GENERATION_TOUCH_1:
    case ITDB_IPOD_GENERATION_TOUCH_2:
    case ITDB_IPOD_GENERATION_TOUCH_3:
    case ITDB_IPOD_GENERATION_TOUCH_4:
    case ITDB_IPOD_GENERATION_IPHONE_1:
    case ITDB_IPOD_GENERATION_IPHONE_2:
    case ITDB_IPOD_GENERATION_IPHONE_3:
    case ITDB_IPOD_GENERATION_IPHONE_4:
    case ITDB_IPOD_GENERATION_IPAD_1:
      return true;
    default:
      return false;
  }
}

bool NeedsChecksum(Itdb_IpodGeneration generation) {
  switch (generation) {
    case ITDB_IPOD_GENERATION_CLASSIC_1:
    case ITDB_IPOD_GENERATION_CLASSIC_2:
    case ITDB_IPOD_GENERATION_CLASSIC_3:
    case ITDB_IPOD_GENERATION_NANO_3:
    case ITDB_IPOD_GENERATION_NANO_4:
    case ITDB_IPOD_GENERATION_NANO_5:
    case ITDB_IPOD_GENERATION_NANO_6:
      return true;
    default:
      return false;
  }
}

}  // namespace trackvault
