/*
 * Turns a profile's free text into typed encoder settings by way of a fixed table of flags.
 * ParseExtraParams splits the text at white space and takes flag and value pairs: Find looks up
 * the flag, PlainValue screens the value, and the entry's target decides how it is parsed and
 * where it is stored. Pieces that fail a step are added to `refused` and parsing goes on, so one
 * bad flag does not lose the rest.
 */
#include "outside/ffmedia/extra_params.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace ffmedia {
namespace {

enum class Target {
  kNumber,   // a whole number within its bounds
  kBitRate,  // see ParseBitRate
  kSize,
  kFrameRate,
  kVideoOption,
  kAudioOption,
};

// One row of the allow-list. The target tells which of the other members count: a field for
// numbers and bit rates, bounds for numbers alone, and an option name for encoder options.
struct Allowed {
  const char* flag;
  Target target;
  std::optional<int> ExtraParams::*field;  // kNumber and kBitRate; null: checked, then ignored
  int low, high;                           // kNumber
  const char* option;                      // encoder option name for kVideoOption and kAudioOption
};

constexpr Allowed Number(const char* flag, std::optional<int> ExtraParams::*field, int low, int high) {
  return {flag, Target::kNumber, field, low, high, nullptr};
}
constexpr Allowed BitRate(const char* flag, std::optional<int> ExtraParams::*field) {
  return {flag, Target::kBitRate, field, 0, 0, nullptr};
}
constexpr Allowed Other(const char* flag, Target target, const char* option = nullptr) {
  return {flag, target, nullptr, 0, 0, option};
}

// Several flags may share a field, as -b, -b:v and -vb do; the one that comes last in the text
// then decides.
constexpr Allowed kAllowed[] = {
    Number("-async", nullptr, 0, 1000000),  // audio already starts at the range start and stays in step
    Number("-ar", &ExtraParams::sampleRate, 8000, 192000),
    Number("-ac", &ExtraParams::channels, 1, 8),
    BitRate("-ab", &ExtraParams::audioBitRate),
    BitRate("-b:a", &ExtraParams::audioBitRate),
    BitRate("-b", &ExtraParams::videoBitRate),
    BitRate("-b:v", &ExtraParams::videoBitRate),
    BitRate("-vb", &ExtraParams::videoBitRate),
    Other("-s", Target::kSize),
    Other("-r", Target::kFrameRate),
    Number("-threads", &ExtraParams::threads, 0, 64),
    Number("-qscale", &ExtraParams::videoQuality, 1, 31),
    Number("-q:v", &ExtraParams::videoQuality, 1, 31),
    Other("-g", Target::kVideoOption, "g"),
    Other("-bf", Target::kVideoOption, "bf"),
    Other("-qmin", Target::kVideoOption, "qmin"),
    Other("-qmax", Target::kVideoOption, "qmax"),
    Other("-refs", Target::kVideoOption, "refs"),
    Other("-trellis", Target::kVideoOption, "trellis"),
    Other("-mbd", Target::kVideoOption, "mbd"),
    Other("-level", Target::kVideoOption, "level"),
    Other("-maxrate", Target::kVideoOption, "maxrate"),
    Other("-minrate", Target::kVideoOption, "minrate"),
    Other("-bufsize", Target::kVideoOption, "bufsize"),
    Other("-coder", Target::kVideoOption, "coder"),
    Other("-crf", Target::kVideoOption, "crf"),
    Other("-preset", Target::kVideoOption, "preset"),
    Other("-tune", Target::kVideoOption, "tune"),
    Other("-profile:v", Target::kVideoOption, "profile"),
    Other("-vprofile", Target::kVideoOption, "profile"),
    Other("-profile:a", Target::kAudioOption, "profile"),
    Other("-aprofile", Target::kAudioOption, "profile"),
    Other("-cutoff", Target::kAudioOption, "cutoff"),
};

// The match is exact and case-sensitive, so "-AR" is not found.
const Allowed* Find(const std::string& flag) {
  for (const Allowed& allowed : kAllowed)
    if (flag == allowed.flag) return &allowed;
  return nullptr;
}

// Values are plain words: numbers, names, sizes and rates, never paths or expressions.
bool PlainValue(const std::string& value) {
  // "-5" passes while "-bf" does not, which keeps a flag from being taken as the value of the flag
  // before it.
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

// The whole text must be a number: "12x" fails because parsing stops early, "+5" because
// from_chars takes no plus sign, and a number too big for int through the error code. Both bounds
// are inclusive.
std::optional<int> ParseInt(const std::string& text, int low, int high) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// Accepts a fraction or a decimal, up to 240 frames per second. "30000/1001" is kept as it is,
// while "29.97" becomes 29970/1000.
std::optional<std::pair<int, int>> ParseRate(const std::string& text) {
  std::size_t slash = text.find('/');
  if (slash != std::string::npos) {
    auto num = ParseInt(text.substr(0, slash), 1, 1000000);
    auto den = ParseInt(text.substr(slash + 1), 1, 1000000);
    // The denominator is at most 1000000, so the product is at most 240000000 and fits an int.
    if (!num || !den || *num > *den * 240) return std::nullopt;
    return std::make_pair(*num, *den);
  }
  char* end = nullptr;
  double fps = std::strtod(text.c_str(), &end);
  // Written as !(fps > 0) so that a NaN, which strtod can return, is refused as well.
  if (end != text.c_str() + text.size() || !(fps > 0) || fps > 240) return std::nullopt;
  return std::make_pair(static_cast<int>(std::lround(fps * 1000)), 1000);
}

}  // namespace

// The number is scaled by its suffix before the range test: "1.5M" gives 1500000 and "128k" gives
// 128000, while a bare "128" is below 1000 and refused. A lone "k" parses as 0 and fails the same
// test.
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
  // The negated test also catches NaN, and the upper bound keeps the rounded value within int.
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
    // Just the flag is refused here, and the next word is then tried as a flag itself. In "-g -bf
    // 2" the -g is refused and -bf still gets its 2; "-foo 3" leaves two refused pieces, "-foo"
    // and "3".
    if (!allowed || i + 1 >= tokens.size() || !PlainValue(tokens[i + 1])) {
      params.refused.push_back(tokens[i]);
      continue;
    }
    const std::string& value = tokens[++i];
    bool ok = true;
    switch (allowed->target) {
      case Target::kNumber:
      case Target::kBitRate: {
        // A bad value also clears what an earlier use of the flag set.
        std::optional<int> number = allowed->target == Target::kNumber
                                        ? ParseInt(value, allowed->low, allowed->high)
                                        : ParseBitRate(value);
        // With a null field, as for -async, the value is not stored, yet one out of bounds is
        // still reported as refused.
        if (allowed->field) params.*(allowed->field) = number;
        ok = number.has_value();
        break;
      }
      // "640x480" splits at the first x, and both sides must lie within 16 to 8192. Width and
      // height are set together or not at all, so a bad size keeps an earlier good one, unlike a
      // bad number or rate.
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
      case Target::kVideoOption:
        // The value goes on as text, with no range check here, and a repeated flag adds another
        // entry after the first.
        params.videoOptions.emplace_back(allowed->option, value);
        break;
      case Target::kAudioOption:
        params.audioOptions.emplace_back(allowed->option, value);
        break;
    }
    // `i` already stands on the value, so the flag is one back: "-ac 9" is refused as one piece.
    if (!ok) params.refused.push_back(tokens[i - 1] + " " + value);
  }
  return params;
}

}  // namespace ffmedia
