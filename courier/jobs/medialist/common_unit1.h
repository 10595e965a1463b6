#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plug/ff_media_records.h"
#include "ui/file_dialog.h"

class ConverterSettings;
class QWidget;
class TVirtualStringTreeHelper;
struct MuiItemInfo;
struct ProfileSetting;
namespace ui {
class TComboBox;
}

// Helpers that the conversion, profile and ringtone windows share.

// Fills the box with the profiles that fit the item, in store order: audio-only ones for
// an item without video or when video is not allowed, video ones for a video without
// audio, all for a video with audio. Each entry's object is its profile.
void FillProfileCombo(ui::TComboBox* box, const MuiItemInfo* item, bool videoAllowed,
                      ConverterSettings* store = nullptr);
// Selects the first entry whose profile has the id, else the first entry, and runs the
// box's OnSelect handler (with no sender) either way.
void SelectProfileInCombo(ui::TComboBox* box, std::int32_t profileId);
// The profile of an entry of a profile combo, or null.
ProfileSetting* ProfileInCombo(const ui::TComboBox* box, int index);

// Whether a probed file can go to the device as it is: an audio file, or with
// `videoAllowed` a video file, within the device's limits and in a container the device
// plays, which the file's extension names.
bool IsPlayableOnDevice(const MediaProbeInfo& info, bool videoAllowed, const std::u16string& sourcePath);
// Lists up to three of the files the device cannot take and asks whether to go on; answers
// IDYES or IDNO. The items stay with the model.
int ConfirmUnsupportedFiles(const TVirtualStringTreeHelper& model, std::vector<MuiItemInfo*> items);
// The file's extension from its last "." on, in lower case; a "." in a folder name does
// not count. Without an extension the whole text, in lower case.
std::u16string GetLowerFileExt(const std::u16string& path);
// The user's music folder with a trailing "/", created with its parents when missing.
bool GetMyMusicFolder(std::u16string& path);
// The folder browser; true and the chosen folder, or false with `path` unchanged.
bool ChooseFolder(QWidget* owner, const std::u16string& title, std::u16string& path,
                  ui::FileDialogStart startIn = ui::FileDialogStart::Given);
