#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "courier/jobs/medialist/single_task_view.h"
#include "courier/jobs/medialist/stream_info.h"
#include "courier/jobs/profiles/profile_setting.h"
#include "plug/ff_media_records.h"

// What a row of a media list stands for.
enum MuiItemSource : std::int32_t {
  kSourceFile = 0,
  kSourceDvdTitle = 1,
  kSourceDvdChapter = 2,
  kSourceDiscHeader = 3,
};

// One row of a media list. Windows read and change its fields in place; only the list model
// creates and deletes items, and only the model changes `outputName` of a listed row.
struct MuiItemInfo {
  std::u16string fileName;    // first column: file name, title or chapter name, disc name
  std::u16string outputName;  // output file name without folder
  std::u16string sourcePath;  // full path, or the "dvd:" address of a title or chapter
  std::u16string discName;    // disc items: the disc they come from
  std::int32_t subtitleIndex = -1;
  std::int32_t audioIndex = -1;
  std::vector<StreamInfo> subtitles;  // the first entry is always {-1, "No Subtitle"}
  std::vector<StreamInfo> audioStreams;
  std::int32_t source = kSourceFile;
  TaskOutput taskOutput{};
  SingleTaskView taskView;
  ProfileSetting profile;

  // The source length and the trimmed length, in seconds.
  double SourceLength() const { return taskView.input.probe.duration; }
  double TrimmedLength() const { return taskView.input.rangeLength; }
};
