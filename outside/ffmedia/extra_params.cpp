#include "outside/ffmedia/extra_params.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace ffmedia {
namespace {

enum class Target {
  kIgnoredAsync,  // audio already starts at the range start and stays in step
  kSampleRate,
  kChannels,
  kAudioBitRate,
  kVideoBitRate,
  kSize,
  kFrameRate,
  kThreads,
  kVideoQuality,
  kVideoOption,
  kAudioOption,
};

struct Allowed {
  const char* flag;
  Target target;
  const char* option;  // encoder option name for kVideoOption and kAudioOption
};

constexpr Allowed kAllowed[] = {
    {"-async", Target::kIgnoredAsync, nullptr},
    {"-ar", Target::kSampleRate, nullptr},
    {"-ac", Target::kChannels, nullptr},
    {"-ab", Target::kAudioBitRate, nullptr},
    {"-b:a", Target::kAudioBitRate, nullptr},
    {"-b", Target::kVideoBitRate, nullptr},
    {"-b:v", Target::kVideoBitRate, nullptr},
    {"-vb", Target::kVideoBitRate, nullptr},
    {"-s", Target::kSize, nullptr},
    {"-r", Target::kFrameRate, nullptr},
    {"-threads", Target::kThreads, nullptr},
    {"-qscale", Target::kVideoQuality, nullptr},
    {"-q:v", Target::kVideoQuality, nullptr},
    {"-g", Target::kVideoOption, "g"},
    {"-bf", Target::kVideoOption, "bf"},
    {"-qmin", Target::kVideoOption, "qmin"},
    {"-qmax", Target::kVideoOption, "qmax"},
    {"-refs", Target::kVideoOption, "refs"},
    {"-trellis", Target::kVideoOption, "trellis"},
    {"-mbd", Target::kVideoOption, "mbd"},
    {"-level", Target::kVideoOption, "level"},
    {"-maxrate", Target::kVideoOption, "maxrate"},
    {"-minrate", Target::kVideoOption, "minrate"},
    {"-bufsize", Target::kVideoOption, "bufsize"},
    {"-coder", Target::kVideoOption, "coder"},
    {"-crf", Target::kVideoOption, "crf"},
    {"-preset", Target::kVideoOption, "preset"},
    {"-tune", Target::kVideoOption, "tune"},
    {"-profile:v", Target::kVideoOption, "profile"},
    {"-vprofile", Target::kVideoOption, "profile"},
    {"-profile:a", Target::kAudioOption, "profile"},
    {"-aprofile", Target::kAudioOption, "profile"},
    {"-cutoff", Target::kAudioOption, "cutoff"},
};

const Allowed* Find(const std::string& flag) {
  for (const Allowed& allowed : kAllowed)
    if (flag == allowed.flag) return &allowed;
  return nullptr;
}

// Values are plain words: numbers, names, sizes and rates, never paths or expressions.
bool PlainValue(const std::string& value) {
  if (value.empty() || value.size() > 32 || value[0] == '-') {
    // A leading "-" is only a sign of a number.
    if (value.size() < 2 || value[0] != '-' || !std::isdigit(static_cast<unsigned char>(value[1])))
      return false;
  }
  for (char c : value)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-' && c != '/' &&
        c != '+')
      return false;
  return true;
}

std::optional<int> ParseInt(const std::string& text, int low, int high) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

std::optional<std::pair<int, int>> ParseRate(const std::string& text) {
  std::size_t slash = text.find('/');
  if (slash != std::string::npos) {
    auto num = ParseInt(text.substr(0, slash), 1, 1000000);
    auto den = ParseInt(text.substr(slash + 1), 1, 1000000);
    if (!num || !den || *num > *den * 240) return std::nullopt;
    return std::make_pair(*num, *den);
  }
  char* end = nullptr;
  double fps = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !(fps > 0) || fps > 240) return std::nullopt;
  return std::make_pair(static_cast<int>(std::lround(fps * 1000)), 1000);
}

}  // namespace

std::optional<int> ParseBitRate(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  std::string suffix(end);
  if (suffix == "k" || suffix == "K")
    value *= 1000;
  else if (suffix == "M" || suffix == "m")
    value *= 1000000;
  else if (!suffix.empty())
    return std::nullopt;
  if (!(value >= 1000) || value > 200000000) return std::nullopt;
  return static_cast<int>(std::lround(value));
}

ExtraParams ParseExtraParams(const std::string& text) {
  ExtraParams params;
  std::istringstream words(text);
  std::vector<std::string> tokens;
  for (std::string word; words >> word;) tokens.push_back(word);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Allowed* allowed = Find(tokens[i]);
    if (!allowed || i + 1 >= tokens.size() || !PlainValue(tokens[i + 1])) {
      params.refused.push_back(tokens[i]);
      continue;
    }
    const std::string& value = tokens[++i];
    bool ok = true;
    switch (allowed->target) {
      case Target::kIgnoredAsync:
        ok = ParseInt(value, 0, 1000000).has_value();
        break;
      case Target::kSampleRate:
        params.sampleRate = ParseInt(value, 8000, 192000);
        ok = params.sampleRate.has_value();
        break;
      case Target::kChannels:
        params.channels = ParseInt(value, 1, 8);
        ok = params.channels.has_value();
        break;
      case Target::kAudioBitRate:
        params.audioBitRate = ParseBitRate(value);
        ok = params.audioBitRate.has_value();
        break;
      case Target::kVideoBitRate:
        params.videoBitRate = ParseBitRate(value);
        ok = params.videoBitRate.has_value();
        break;
      case Target::kSize: {
        std::size_t x = value.find('x');
        auto w = x == std::string::npos ? std::nullopt : ParseInt(value.substr(0, x), 16, 8192);
        auto h = x == std::string::npos ? std::nullopt : ParseInt(value.substr(x + 1), 16, 8192);
        ok = w && h;
        if (ok) {
          params.width = *w;
          params.height = *h;
        }
        break;
      }
      case Target::kFrameRate:
        params.frameRate = ParseRate(value);
        ok = params.frameRate.has_value();
        break;
      case Target::kThreads:
        params.threads = ParseInt(value, 0, 64);
        ok = params.threads.has_value();
        break;
      case Target::kVideoQuality:
        params.videoQuality = ParseInt(value, 1, 31);
        ok = params.videoQuality.has_value();
        break;
      case Target::kVideoOption:
        params.videoOptions.emplace_back(allowed->option, value);
        break;
      case Target::kAudioOption:
        params.audioOptions.emplace_back(allowed->option, value);
        break;
    }
    if (!ok) params.refused.push_back(tokens[i - 1] + " " + value);
  }
  return params;
}

}  // namespace ffmedia
