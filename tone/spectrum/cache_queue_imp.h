#pragma once

#include <cstdint>
#include <vector>

// A byte ring of fixed capacity between the thread that decodes sound and the one that draws
// it. A reader does not wait for the writer; a writer that runs over the reader moves it
// along, so the next read starts with the oldest bytes still held. Not locked: its owner locks.
class CacheQueueImp {
 public:
  explicit CacheQueueImp(std::int32_t capacity);

  // A block longer than the ring keeps its newest bytes.
  bool Push(const std::uint8_t* bytes, std::int32_t length);
  // False while nothing has been pushed since construction or the last Clear, and for a
  // read longer than the ring.
  bool Pop(std::uint8_t* buffer, std::int32_t length);
  // -1 without storage.
  std::int32_t SpaceToEnd() const;
  std::int32_t ReadableToEnd() const;
  // Zero-fills the ring; the positions stay.
  bool Clear();

  std::int32_t Capacity() const { return capacity_; }
  std::int32_t ReadPosition() const { return readPos_; }
  std::int32_t WritePosition() const { return writePos_; }

 private:
  std::vector<std::uint8_t> storage_;
  std::int32_t capacity_ = 0;
  std::int32_t readPos_ = 0;   // 0 to capacity_; at capacity_ the next read wraps
  std::int32_t writePos_ = 0;  // likewise for the next write
  bool filled_ = false;        // something was pushed since the last Clear
};
