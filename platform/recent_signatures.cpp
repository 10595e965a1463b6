#include "platform/recent_signatures.h"

#include <algorithm>

namespace platform {

bool RecentSignatures::Contains(const std::string& signature) const {
  std::lock_guard lock(mutex_);
  return !signature.empty() &&
         std::find(signatures_.begin(), signatures_.end(), signature) != signatures_.end();
}

void RecentSignatures::Add(const std::string& signature) {
  if (signature.empty()) return;
  std::lock_guard lock(mutex_);
  if (std::find(signatures_.begin(), signatures_.end(), signature) != signatures_.end()) return;
  signatures_.push_back(signature);
  while (signatures_.size() > most_) signatures_.pop_front();
}

}  // namespace platform
