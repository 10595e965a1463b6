#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace platform {

// The signatures of the last files a checker child passed in this process, so that a file
// opened again while it stays as it was is not checked again. Safe from any thread.
class RecentSignatures {
 public:
  explicit RecentSignatures(std::size_t most) : most_(most) {}

  bool Contains(const std::string& signature) const;
  // Notes `signature`, forgetting the oldest beyond the bound; an empty one is not noted.
  void Add(const std::string& signature);

 private:
  const std::size_t most_;
  mutable std::mutex mutex_;  // guards signatures_
  std::deque<std::string> signatures_;
};

}  // namespace platform
