#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// A list of element pointers that owns its elements when `owning` is set; elements are
// deleted through their own Destroy slot. Not locked: its owner guards it.
template <class T>
class cVectorPointer {
 public:
  explicit cVectorPointer(bool owning) : owning_(owning) {}
  ~cVectorPointer() { Clear(); }
  cVectorPointer(const cVectorPointer&) = delete;
  cVectorPointer& operator=(const cVectorPointer&) = delete;

  void Append(T* element) { elements_.push_back(element); }
  std::size_t Size() const { return elements_.size(); }
  // Null when `index` is not below the size.
  T* At(std::size_t index) const { return index < elements_.size() ? elements_[index] : nullptr; }
  // Takes the first equal pointer out of the list without deleting it; false when absent.
  bool Detach(T* element) {
    auto it = std::find(elements_.begin(), elements_.end(), element);
    if (it == elements_.end()) return false;
    elements_.erase(it);
    return true;
  }
  // Takes every element out, for the owner to delete outside its lock.
  std::vector<T*> DetachAll() {
    std::vector<T*> all;
    all.swap(elements_);
    return all;
  }
  // Deletes an element that was taken out, when the list owns its elements.
  void Dispose(T* element) const {
    if (owning_ && element) element->Destroy(1);
  }
  void Clear() {
    for (T* element : DetachAll()) Dispose(element);
  }

 private:
  std::vector<T*> elements_;
  const bool owning_;
};
