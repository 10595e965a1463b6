#pragma once

#include <string>

// Helpers that the conversion, profile and ringtone windows share.

// The file's extension from its last "." on, in lower case; a "." in a folder name does
// not count. Without an extension the whole text, in lower case.
std::u16string GetLowerFileExt(const std::u16string& path);
// The user's music folder with a trailing "/", created with its parents when missing.
bool GetMyMusicFolder(std::u16string& path);
