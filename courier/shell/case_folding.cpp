/*
 * Folds UTF-16 text one code point at a time and compares texts by their folded forms, keeping no
 * state.
 */
#include "courier/shell/case_folding.h"

#include <QChar>

std::u16string FoldCase(const std::u16string& text) {
  std::u16string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c < 0x80) {
      folded.push_back(static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c));
      continue;
    }
    // A valid surrogate pair folds as one code point, and ++i consumes its second half; a lone
    // surrogate is handled as a single unit.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1]))
      c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[++i]);
    c = QChar::toCaseFolded(c);
    if (QChar::requiresSurrogates(c)) {
      folded.push_back(QChar::highSurrogate(c));
      folded.push_back(QChar::lowSurrogate(c));
    } else {
      folded.push_back(static_cast<char16_t>(c));
    }
  }
  return folded;
}

bool SameFolded(const std::u16string& a, const std::u16string& b) {
  return a == b || FoldCase(a) == FoldCase(b);
}
