/*
 * Joins two fixed pattern lists into one filter string of descriptions and patterns separated by
 * "|".
 */
#include "tone/app/input_filter.h"

namespace {

// Built once, on the first call, and then shared by reference.
const std::vector<std::u16string>& AudioPatterns() {
  static const std::vector<std::u16string> patterns = {u"*.mp3", u"*.mp2", u"*.aac", u"*.m4a",  u"*.wav",
                                                       u"*.wma", u"*.ogg", u"*.au",  u"*.flac", u"*.ape",
                                                       u"*.aif", u"*.amr", u"*.ra",  u"*.ram",  u"*.ac3"};
  return patterns;
}

const std::vector<std::u16string>& VideoPatterns() {
  static const std::vector<std::u16string> patterns = {
      u"*.avi",  u"*.mp4", u"*.mpg", u"*.mpeg", u"*.wmv", u"*.flv", u"*.mkv", u"*.mov", u"*.rm",
      u"*.rmvb", u"*.m4v", u"*.vob", u"*.asf",  u"*.3gp", u"*.3g2", u"*.mpv", u"*.mod", u"*.tod"};
  return patterns;
}

}  // namespace

// "*.a" and "*.b" give "*.a;*.b"; an empty list gives an empty string, with no stray separator.
std::u16string JoinPatterns(const std::vector<std::u16string>& patterns) {
  std::u16string joined;
  for (const std::u16string& pattern : patterns) {
    if (!joined.empty()) joined += u';';
    joined += pattern;
  }
  return joined;
}

std::u16string BuildInputFilter() {
  // The explicit std::u16string gives the first + a string operand; two bare literals cannot be
  // added.
  return u"All Files(*.*)|*.*" + std::u16string(u"|Support Audio Files|") + JoinPatterns(AudioPatterns()) +
         u"|Support Video Files|" + JoinPatterns(VideoPatterns());
}
