#include <gtest/gtest.h>

#include <cstddef>

#include "plug/ff_media_records.h"
#include "plug/i_ff_converter.h"
#include "plug/i_ff_dvd_info.h"
#include "plug/i_ff_preview.h"

namespace {

// On 64-bit builds only the pointer fields grow; nothing behind them gains padding.
TEST(FfMediaRecords, PointerFieldsShiftTheRestByTheirGrowthOnly) {
  constexpr std::size_t growth = sizeof(void*) - 4;
  EXPECT_EQ(sizeof(ConverterSetup), 528 + growth);
  EXPECT_EQ(offsetof(PreviewOpenRecord, crop), 4 + growth);
  EXPECT_EQ(offsetof(PreviewOpenRecord, displayWidth), 92 + growth);
  EXPECT_EQ(offsetof(PreviewOpenRecord, input), 104 + growth);
  EXPECT_EQ(sizeof(PreviewOpenRecord), 2008 + growth);
}

}  // namespace
