// A phone's product type to the model table's code (its picture and tree image) and a name.
#include <gtest/gtest.h>

#include "outside/trackvault/device_models.h"

namespace {

TEST(PhoneModels, ProductTypesMapToTheModelTable) {
  struct Case {
    const char* productType;
    int code;
    const char* name;
  };
  // Listed types give their model's name. A type past the listed ones, such as iPhone9,2, takes
  // the code of the last iPhone here, 26, and keeps its product type as the name. "iPhone11" has
  // no comma and "iPhone1,10" merely begins like "iPhone1,1"; both give 0, so matching by prefix
  // alone would fail here.
  const Case cases[] = {
      {"iPhone1,1", 21, "iPhone"},
      {"iPhone1,2", 24, "iPhone 3G"},
      {"iPhone2,1", 25, "iPhone 3GS"},
      {"iPhone3,1", 26, "iPhone 4"},
      {"iPhone3,3", 26, "iPhone 4"},
      {"iPhone9,2", 26, "iPhone9,2"},
      {"iPod1,1", 20, "iPod touch"},
      {"iPod2,1", 23, "iPod touch 2G"},
      {"iPod3,1", 29, "iPod touch 3G"},
      {"iPod4,1", 31, "iPod touch 4G"},
      {"iPod7,1", 31, "iPod7,1"},
      {"iPad1,1", 30, "iPad"},
      {"iPad2,5", 33, "iPad 2"},
      {"iPad6,11", 33, "iPad6,11"},
      {"iPhone11", 0, "iPhone11"},
      {"Watch3,1", 0, "Watch3,1"},
      {"", 0, ""},
      {"iPhone1,10", 0, "iPhone1,10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trackvault::ModelCodeOfProductType(c.productType), c.code) << c.productType;
    EXPECT_EQ(trackvault::ModelNameOfProductType(c.productType), c.name) << c.productType;
  }
}

}  // namespace
