#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ffmedia {

// The free converter parameters of a profile, parsed into allowed encoder options. Nothing
// of the text is ever executed; what is not on the allow-list is refused.
struct ExtraParams {
  std::optional<int> sampleRate;                                  // -ar
  std::optional<int> channels;                                    // -ac
  std::optional<int> audioBitRate;                                // -ab, -b:a
  std::optional<int> videoBitRate;                                // -b, -b:v, -vb
  std::optional<int> width, height;                               // -s WxH
  std::optional<std::pair<int, int>> frameRate;                   // -r, as numerator and denominator
  std::optional<int> threads;                                     // -threads
  std::optional<int> videoQuality;                                // -qscale, -q:v (FFmpeg's quantiser scale)
  std::vector<std::pair<std::string, std::string>> videoOptions;  // encoder options by name
  std::vector<std::pair<std::string, std::string>> audioOptions;
  std::vector<std::string> refused;  // each refused piece, for the log
};

ExtraParams ParseExtraParams(const std::string& text);

// "128000", "128k", "1.5M" in bit/s; nothing when it is not such a number.
std::optional<int> ParseBitRate(const std::string& text);

}  // namespace ffmedia
