/*
 * Counts how many rows hold an output name and finds the lowest free numbered form of a taken one.
 * Unique only proposes a name: the caller must Add the one it uses and Remove it when the row goes
 * or is renamed. An entry's starting hint is moved up by Unique and down by Remove.
 */
#include "courier/jobs/medialist/output_name_index.h"

#include <algorithm>
#include <string_view>

namespace {

// The name that `numbered` is a numbered form of, and its number; false when it is none.
bool ParseNumbered(const std::u16string& numbered, std::u16string& base, std::uint64_t& n) {
  const std::size_t dot = numbered.rfind(u'.');
  const std::size_t end = dot == std::u16string::npos ? numbered.size() : dot;
  std::size_t digits = end;
  while (digits > 0 && numbered[digits - 1] >= u'0' && numbered[digits - 1] <= u'9') --digits;
  // The digits == 0 test guards the look at numbered[digits - 1]; a numbered form has its "-"
  // right before the digits.
  if (digits == end || digits == 0 || numbered[digits - 1] != u'-') return false;
  // Eighteen digits fit in 64 bits, so the loop below cannot overflow.
  if (numbered[digits] == u'0' || end - digits > 18) return false;  // "-0", "-01": never made
  n = 0;
  for (std::size_t i = digits; i < end; ++i) n = n * 10 + static_cast<std::uint64_t>(numbered[i] - u'0');
  // "film-12.mp4" gives the base "film.mp4" and n = 12.
  base = numbered.substr(0, digits - 1) + numbered.substr(end);
  return true;
}

}  // namespace

std::u16string OutputNameIndex::Numbered(const std::u16string& name, std::uint64_t n) {
  const std::size_t dot = name.rfind(u'.');
  const std::size_t at = dot == std::u16string::npos ? name.size() : dot;
  const std::string digits = std::to_string(n);
  return name.substr(0, at) + u"-" + std::u16string(digits.begin(), digits.end()) + name.substr(at);
}

void OutputNameIndex::Add(const std::u16string& name) { ++names_[name].rows; }

void OutputNameIndex::Remove(const std::u16string& name) {
  auto found = names_.find(name);
  if (found == names_.end() || found->second.rows == 0) return;
  if (--found->second.rows > 0) return;
  // An entry with a hint stays at 0 rows, so numbered forms still held need not be searched again.
  if (found->second.firstFree == 0) names_.erase(found);
  std::u16string base;
  std::uint64_t n = 0;
  if (!ParseNumbered(name, base, n)) return;
  auto hint = names_.find(base);
  if (hint == names_.end() || n >= hint->second.firstFree) return;
  // With film-1 and film-2 held and the hint at 2, removing film-1 sets it to 1, the next number
  // given.
  hint->second.firstFree = n;
}

std::size_t OutputNameIndex::Count(const std::u16string& name) const {
  auto found = names_.find(name);
  return found == names_.end() ? 0 : found->second.rows;
}

std::u16string OutputNameIndex::Unique(const std::u16string& name) {
  auto found = names_.find(name);
  if (found == names_.end() || found->second.rows == 0) return name;
  std::uint64_t n = std::max<std::uint64_t>(found->second.firstFree, 1);
  std::u16string candidate = Numbered(name, n);
  while (Contains(candidate)) candidate = Numbered(name, ++n);
  // Stored as n and not n + 1, since nothing holds the candidate until the caller adds it.
  found->second.firstFree = n;
  return candidate;
}
