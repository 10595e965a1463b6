#pragma once

#include <cstdint>
#include <string>

// Names of a DVD's language and stream format codes, as the disc loader lists them.

// Name of a DVD language code: two letters (ISO 639-1) or three (ISO 639-2/B); "???" else.
std::string LanguageName(const std::string& code);
std::string DvdAudioFormatName(std::int32_t code);
std::string DvdVideoFormatName(std::int32_t code);
