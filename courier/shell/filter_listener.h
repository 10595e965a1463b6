#pragma once

// Told by the filter form whenever its choice of genre, artist and album is made; empty texts
// mean no filter.
class FilterListener {
 public:
  virtual void OnFilterChanged(const char16_t* genre, const char16_t* artist, const char16_t* album) = 0;

 protected:
  ~FilterListener() = default;
};
