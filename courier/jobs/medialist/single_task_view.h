#pragma once

#include "courier/jobs/medialist/watermark_info.h"
#include "plug/ff_media_records.h"

// An item's conversion input and its picture reference size.
struct SingleTaskView {
  CIInput input{};
  WatermarkInfo watermark;
};
