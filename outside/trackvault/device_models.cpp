/*
 * Turns two ways of naming a device, libgpod's generation and a product type, into one set of
 * model codes: ITDB_IPOD_GENERATION_IPHONE_4 and "iPhone3,1" both give 26. The generation side is
 * made of plain switches with a default for what they do not list. The product type side looks in
 * a table first, and the code lookup alone then falls back on the family's name and number.
 * Nothing is kept between calls.
 */
#include "outside/trackvault/device_models.h"

#include <cstdlib>

namespace trackvault {

// The codes of the iOS generations stand in kProductModels as well. Change both together, or a
// device's code would depend on which way it was identified.
std::int8_t ModelCodeOf(Itdb_IpodGeneration generation) {
  switch (generation) {
    case ITDB_IPOD_GENERATION_FIRST:
      return 1;
    case ITDB_IPOD_GENERATION_SECOND:
      return 2;
    case ITDB_IPOD_GENERATION_THIRD:
      return 3;
    // Two generations share code 4, so a code cannot always be turned back into one generation.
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
    // With a default here the compiler does not warn of an enumerator without a case, so a
    // generation added to libgpod gives 0 until it gets one.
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

namespace trackvault {

namespace {

struct ProductModel {
  const char* family;  // the product type up to its comma
  std::int8_t code;
  const char* name;
};

// Later models of a family than the table's last one show the newest picture it has.
constexpr ProductModel kProductModels[] = {
    {"iPhone1,1", 21, "iPhone"},    {"iPhone1,2", 24, "iPhone 3G"}, {"iPhone2", 25, "iPhone 3GS"},
    {"iPhone3", 26, "iPhone 4"},    {"iPod1", 20, "iPod touch"},    {"iPod2", 23, "iPod touch 2G"},
    {"iPod3", 29, "iPod touch 3G"}, {"iPod4", 31, "iPod touch 4G"}, {"iPad1", 30, "iPad"},
    {"iPad2", 33, "iPad 2"},
};

const ProductModel* ProductModelOf(const std::string& productType) {
  for (const ProductModel& model : kProductModels) {
    const std::string family = model.family;
    // A comma in the table's entry asks for the whole product type, as "iPhone1,1" and "iPhone1,2"
    // are different models. Other entries match up to and including the comma: "iPhone3" takes
    // "iPhone3,1" but not "iPhone31,1".
    const bool exact = family.find(',') != std::string::npos;
    if (exact ? productType == family : productType.rfind(family + ",", 0) == 0) return &model;
  }
  return nullptr;
}

// The family's name and number: "iPhone", 5 for "iPhone5,2".
bool SplitFamily(const std::string& productType, std::string* family, int* number) {
  std::size_t digit = productType.find_first_of("0123456789");
  std::size_t comma = productType.find(',');
  // For "iPhone5,2" the digit is at 6 and the comma at 7, which leaves "5" as the number. Without
  // a digit followed later by a comma, both outputs stay untouched.
  if (digit == std::string::npos || comma == std::string::npos || comma < digit) return false;
  *family = productType.substr(0, digit);
  *number = std::atoi(productType.substr(digit, comma - digit).c_str());
  return true;
}

}  // namespace

std::int8_t ModelCodeOfProductType(const std::string& productType) {
  if (const ProductModel* model = ProductModelOf(productType)) return model->code;
  std::string family;
  int number = 0;
  if (!SplitFamily(productType, &family, &number)) return 0;
  // Reached only when no table row matched: "iPhone5,2" has number 5, above the table's last
  // iPhone, and gets that one's code, 26. A new last row in the table needs its number and code
  // raised here too.
  if (family == "iPhone" && number > 3) return 26;
  if (family == "iPod" && number > 4) return 31;
  if (family == "iPad" && number > 2) return 33;
  return 0;
}

std::string ModelNameOfProductType(const std::string& productType) {
  if (const ProductModel* model = ProductModelOf(productType)) return model->name;
  // The name has no fallback by family: "iPhone5,2" gets the code 26 but keeps "iPhone5,2" as its
  // name.
  return productType;
}

}  // namespace trackvault
