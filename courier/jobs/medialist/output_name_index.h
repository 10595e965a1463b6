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
  bool Contains(const std::u16string& name) const { return Count(name) != 0; }
  std::size_t Count(const std::u16string& name) const;
  void Clear() { names_.clear(); }
  // Room for this many names in all, so that a bulk add does not rehash as it goes.
  void Reserve(std::size_t names) { names_.reserve(names); }
  // `name` when no row holds it; else the first of name-1, name-2, ... that none holds.
  std::u16string Unique(const std::u16string& name);

  // `name` with "-" and n before its last "." (at its end when it has none).
  static std::u16string Numbered(const std::u16string& name, std::uint64_t n);

 private:
  struct Entry {
    std::size_t rows = 0;  // rows holding the name; 0 for an entry kept only for its hint
    // A number below which every numbered form of the name is known to be held: a later
    // clash starts there instead of at 1. Lowered when a numbered form is removed, so the
    // lowest free number is still the one found.
    std::uint64_t firstFree = 0;
  };
  // One table for both, so that a clash costs one look-up of the name.
  std::unordered_map<std::u16string, Entry> names_;
};
