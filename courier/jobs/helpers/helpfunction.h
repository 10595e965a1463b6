#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "courier/jobs/profiles/profile_setting.h"
#include "plug/ff_media_records.h"

class TssSkinButton;
namespace ui {
class TBitmap;
}

// Small routines shared by the conversion dialog, the media list, the progress dialogs, the
// profile settings dialog and the ringtone dialogs.

// The user's documents folder, with a trailing "/".
bool GetMyDocumentsPath(std::u16string& path);
// "HH:MM:SS" of whole seconds; the hours may take more than two digits.
std::string FormatDuration(std::int64_t seconds);
// Name of a DVD language code: two letters (ISO 639-1) or three (ISO 639-2/B); "???" else.
std::string LanguageName(const std::string& code);
std::string DvdAudioFormatName(std::int32_t code);
std::string DvdVideoFormatName(std::int32_t code);
// Whether the encoder takes this audio bit rate (bit/s); `message` says why not.
bool CheckAudioBitrate(const std::u16string& codec, std::int32_t sampleRate, std::int32_t channels,
                       std::int32_t bitrate, std::u16string& message);
// The UDF volume label of a disc (a mounted folder or a device), empty for other volumes.
std::u16string GetUdfVolumeLabel(const std::u16string& drive);

// Writes the profile into a task's format header; texts are cut at their field's size,
// never written past it.
void FillTaskFormat(const ProfileSetting& profile, TaskFormatHeader& header);
// Rescales an item's picture rectangle from the reference size to a new size, which then
// becomes the reference. Nothing happens for a new size of 0.
void RescaleRect(PictureRect& rect, std::int32_t& refWidth, std::int32_t& refHeight, std::int32_t newWidth,
                 std::int32_t newHeight);

// The paths one conversion run has handed out, and its sources: a later task never writes
// where an earlier one will, and no task writes over a file it reads.
struct OutputPathBatch {
  std::unordered_set<std::u16string> given;
  std::unordered_set<std::u16string> sources;
};
// `name` made one entry of the folder first ("/" becomes "_"; an empty name, "." or ".." is "_"),
// folder + name when that is free, or when it exists and the user agrees to replace it
// (asked with a Yes/No box captioned "Convert");
// otherwise the first free folder + stem + "_" + n + extension. A path of the batch's
// sources or one it gave out already is never offered for replacing. The result is
// recorded in the batch.
std::u16string ResolveOutputPath(const std::u16string& folder, const std::u16string& name,
                                 OutputPathBatch* batch = nullptr);

void ShellOpen(const std::u16string& target);
// Gives the button the picture at `index` of the list as its skin; nothing for an index
// outside the list.
void SetButtonSkinFromImageList(const std::vector<ui::TBitmap>& images, int index, TssSkinButton* button);
// 0 when the file cannot be opened for reading.
std::uint64_t FileSizeOf(const std::u16string& path);
