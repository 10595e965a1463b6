/*
 * Compares a list as painted with the full texts a journey expects, allowing for cells that are
 * elided or cut off. PaintedMismatch checks captions, then the row count, then the rows, and
 * returns the first difference as a sentence, or an empty text when all agree.
 */
#include "tests/journey/support/painted_check.h"

namespace journey {
namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

std::string Joined(const std::vector<std::string>& cells) {
  std::string text;
  for (const std::string& cell : cells) text += (text.empty() ? "" : " | ") + cell;
  return "[" + text + "]";
}

// The first cell that does not show as it should, or -1.
int Differing(const std::vector<std::string>& painted, const std::vector<std::string>& expected) {
  // Surplus painted cells count as differing, but missing ones do not, so callers compare the
  // lengths themselves. The last painted cell is the one at the edge.
  for (std::size_t i = 0; i < painted.size(); ++i)
    if (i >= expected.size() || !ShowsAs(painted[i], expected[i], i + 1 == painted.size()))
      return static_cast<int>(i);
  return -1;
}

}  // namespace

// For "Abbey Road", "Abb…" passes anywhere and a bare "Abb" only at the edge. "Abbey Road…" fails,
// since nothing was left out.
bool ShowsAs(const std::string& painted, const std::string& expected, bool atEdge) {
  if (painted == expected) return true;
  if (painted.size() > kEllipsis.size() &&
      painted.compare(painted.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) == 0) {
    const std::string kept = painted.substr(0, painted.size() - kEllipsis.size());
    if (StartsWith(expected, kept) && kept.size() < expected.size()) return true;
  }
  // An empty text starts every text, so it is refused here; it passes only where empty is
  // expected.
  return atEdge && !painted.empty() && StartsWith(expected, painted);
}

std::string PaintedMismatch(const JourneyApp::PaintedList& painted, const std::vector<std::string>& header,
                            const std::vector<std::vector<std::string>>& rows) {
  if (header.empty() != painted.header.empty() || painted.header.size() > header.size())
    return "the captions read " + Joined(painted.header) + ", not " + Joined(header);
  if (int at = Differing(painted.header, header); at >= 0)
    return "caption " + std::to_string(at + 1) + " reads " + Joined(painted.header) + ", not " +
           Joined(header);
  if (painted.rows.size() != rows.size())
    return std::to_string(painted.rows.size()) + " rows show, not " + std::to_string(rows.size());
  // With 4 captions expected and 3 painted, each row must have 3 cells and the fourth expected one
  // goes unchecked. Without captions, rows must match in full length.
  const std::size_t columns = header.empty() ? 0 : painted.header.size();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string>& cells = painted.rows[r];
    if ((columns && cells.size() != columns) || Differing(cells, rows[r]) >= 0 ||
        (!columns && cells.size() != rows[r].size()))
      return "row " + std::to_string(r + 1) + " reads " + Joined(cells) + ", not " + Joined(rows[r]) +
             " (under " + Joined(painted.header) + ")";
  }
  return "";
}

}  // namespace journey
