/*
 * Converts between whole seconds and colon-separated time text: the formatters split the value by
 * division, and the parser reads up to three numbers and clamps their sum.
 */
#include "courier/jobs/helpers/time_text.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/text.h"

std::string FormatDuration(std::int64_t seconds) {
  char text[64];
  // 3725 gives 3725 / 3600 = 1, 125 / 60 = 2 and 3725 % 60 = 5, so "01:02:05".
  std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
  return text;
}

std::u16string SecondsToText(std::int32_t seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
  return platform::Utf8ToUtf16(text);
}

std::int32_t TextToSeconds(const std::u16string& text) {
  // Like "%d:%d:%d": blanks before each number, an optional sign, then digits; a ":" must
  // follow a number for the next one to be read.
  long long parts[3] = {0, 0, 0};
  std::size_t at = 0;
  for (int index = 0; index < 3; ++index) {
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r'))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
    const std::size_t digits = at;
    long long value = 0;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
      // Capped at INT_MAX after each digit, so a long run of digits can't overflow the 64-bit sum
      // below.
      value = std::min<long long>(value * 10 + (text[at] - u'0'), INT_MAX);
      ++at;
    }
    // No digits: this part and those after it stay 0.
    if (at == digits) break;
    parts[index] = negative ? -value : value;
    if (at >= text.size() || text[at] != u':') break;
    ++at;
  }
  // Numbers fill from the left: "1:30" is one hour and thirty minutes, (1 * 60 + 30) * 60 = 5400.
  const long long total = (parts[0] * 60 + parts[1]) * 60 + parts[2];
  return static_cast<std::int32_t>(std::clamp<long long>(total, INT_MIN, INT_MAX));
}
