#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// The output names of the rows a list shows, with how many rows hold each, so that a name is
// made unique without walking the list: a clash gets "-" and the lowest free number before
// its extension. Names are compared exactly (UTF-16 code units, case-sensitive).
class OutputNameIndex {
 public:
  void Add(const std::u16string& name);
  void Remove(const std::u16string& name);
  bool Contains(const std::u16string& name) const { return counts_.count(name) != 0; }
  std::size_t Count(const std::u16string& name) const;
  void Clear();
  // `name` when no row holds it; else the first of name-1, name-2, ... that none holds.
  std::u16string Unique(const std::u16string& name);

  // `name` with "-" and n before its last "." (at its end when it has none).
  static std::u16string Numbered(const std::u16string& name, std::uint64_t n);

 private:
  std::unordered_map<std::u16string, std::size_t> counts_;
  // Per clashing name, a number below which every numbered form is known to be held: a
  // later clash of the same name starts there instead of at 1. Lowered when a numbered form
  // is removed, so the lowest free number is still the one found.
  std::unordered_map<std::u16string, std::uint64_t> firstFree_;
};
