/*
 * Copies bytes into and out of a fixed ring, in two parts where a block crosses its end. Push and
 * Pop each advance their own position, and Push also moves the read position when a write passes
 * it. Pop does not compare the two positions, so once something was pushed it delivers a full
 * block of whatever the ring holds there.
 */
#include "tone/spectrum/cache_queue_imp.h"

#include <algorithm>
#include <cstring>

CacheQueueImp::CacheQueueImp(std::int32_t capacity) {
  if (capacity <= 0) return;
  capacity_ = capacity;
  storage_.assign(static_cast<std::size_t>(capacity), 0);
}

// Bytes up to the physical end, not free space: the amount one memcpy can move before wrapping.
std::int32_t CacheQueueImp::SpaceToEnd() const { return storage_.empty() ? -1 : capacity_ - writePos_; }
std::int32_t CacheQueueImp::ReadableToEnd() const { return storage_.empty() ? -1 : capacity_ - readPos_; }

bool CacheQueueImp::Push(const std::uint8_t* bytes, std::int32_t length) {
  if (storage_.empty() || !bytes || length < 0) return false;
  if (length == 0) return true;
  if (length > capacity_) {
    bytes += length - capacity_;
    length = capacity_;
  }
  std::uint8_t* data = storage_.data();
  const std::int32_t space = SpaceToEnd();
  const std::int32_t old = writePos_;
  if (space == 0) {
    std::memcpy(data, bytes, static_cast<std::size_t>(length));
    writePos_ = length;
    if (writePos_ > readPos_) readPos_ = writePos_;
  } else if (space >= length) {
    std::memcpy(data + old, bytes, static_cast<std::size_t>(length));
    writePos_ = old + length;
    // Say the write goes from 6 to 10 with the reader at 8: bytes 8 and 9 were replaced, so
    // reading resumes at 10.
    if (old < readPos_ && writePos_ > readPos_) readPos_ = writePos_;
  } else {
    std::memcpy(data + old, bytes, static_cast<std::size_t>(space));
    std::memcpy(data, bytes + space, static_cast<std::size_t>(length - space));
    // In a ring of 10, 5 bytes written at 8 put 2 at the end and 3 at the start, leaving the
    // position at 3.
    writePos_ = length - space;
    // The block covers the end of the ring after `old` and its start before writePos_: a
    // reader in either part was overrun.
    if (readPos_ > old || readPos_ < writePos_) readPos_ = writePos_;
  }
  filled_ = true;
  return true;
}

bool CacheQueueImp::Pop(std::uint8_t* buffer, std::int32_t length) {
  if (storage_.empty() || !buffer || length <= 0 || length > capacity_) return false;
  if (!filled_) return false;
  const std::uint8_t* data = storage_.data();
  const std::int32_t readable = ReadableToEnd();
  if (readable == 0) {
    std::memcpy(buffer, data, static_cast<std::size_t>(length));
    readPos_ = length;
  } else if (readable >= length) {
    // In a new ring holding 4 pushed bytes, a Pop of 6 gives those and 2 zeros.
    std::memcpy(buffer, data + readPos_, static_cast<std::size_t>(length));
    readPos_ += length;
  } else {
    std::memcpy(buffer, data + readPos_, static_cast<std::size_t>(readable));
    std::memcpy(buffer + readable, data, static_cast<std::size_t>(length - readable));
    readPos_ = length - readable;
  }
  return true;
}

bool CacheQueueImp::Clear() {
  if (storage_.empty()) return false;
  std::fill(storage_.begin(), storage_.end(), 0);
  filled_ = false;
  return true;
}
