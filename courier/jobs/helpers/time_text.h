#pragma once

#include <cstdint>
#include <string>

// Time texts: durations in the media list and the progress dialogs, and the ringtone windows'
// trim fields.

// "HH:MM:SS" of whole seconds; the hours may take more than two digits.
std::string FormatDuration(std::int64_t seconds);
// "HH:MM:SS" of whole seconds.
std::u16string SecondsToText(std::int32_t seconds);
// Reads "h:m:s"; numbers that are missing count as 0, and reading stops at the first piece
// that is not a number. The result saturates instead of overflowing.
std::int32_t TextToSeconds(const std::u16string& text);
