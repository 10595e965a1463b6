#pragma once

#include <string>
#include <vector>

#include "plug/ff_media_records.h"

class TVirtualStringTreeHelper;
struct MuiItemInfo;

// Helpers that the conversion, profile and ringtone windows share.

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
