/*
 * Scans raw XML text once from left to right without building a tree, keeping just a depth count
 * and, inside a start tag, an attribute count, and stops at the first limit exceeded.
 */
#include "toneplist/xml_shape.h"

namespace {

// Position just past `close` from `from`, or the end when it is missing.
std::size_t After(std::string_view text, std::size_t from, std::string_view close) {
  std::size_t at = text.find(close, from);
  return at == std::string_view::npos ? text.size() : at + close.size();
}

}  // namespace

bool XmlShapeWithin(std::string_view text, int maxDepth, int maxAttributes) {
  int depth = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    i = text.find('<', i);
    if (i == std::string_view::npos) break;
    std::string_view rest = text.substr(i);
    // Comments and CDATA sections are tested before the general "<!" case, which would end at the
    // first ">" inside them.
    if (rest.starts_with("<!--")) {
      i = After(text, i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = After(text, i + 9, "]]>");
    } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
      i = After(text, i + 2, ">");
    } else if (rest.starts_with("</")) {
      // A stray end tag must not take the depth below zero, or later elements could nest past the
      // limit unnoticed.
      if (depth > 0) --depth;
      i = After(text, i + 2, ">");
    } else {
      // A start tag: find its end outside quoted values; "/>" closes it at once.
      std::size_t j = i + 1;
      char quote = 0;
      int attributes = 0;
      for (; j < text.size(); ++j) {
        char c = text[j];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=') {
          // Counts equals signs outside quotes: b="x=y" c="z" makes 2.
          if (++attributes > maxAttributes) return false;
        } else if (c == '>') {
          break;
        }
      }
      if (j >= text.size()) break;
      if (text[j - 1] != '/' && ++depth > maxDepth) return false;
      i = j + 1;
    }
  }
  return true;
}
