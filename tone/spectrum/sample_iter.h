#pragma once

#include <cstddef>
#include <cstdint>

// Reads 8- or 16-bit samples from a byte buffer it does not own. In stereo one step is one
// pair and the channel picks its first or second sample. A sample that would lie beyond the
// buffer reads as 0: nothing is ever read past the bytes given.
class SampleIter {
 public:
  // False without data (nothing changes) or with bytesPerSample <= 0 (only the data changes).
  bool Attach(const std::uint8_t* data, std::uint32_t byteCount, std::int32_t bytesPerSample, bool stereo);
  std::uint32_t Count() const;
  void Seek(std::uint32_t index);
  void Next() { position_ += Step(); }
  std::int16_t Read() const {
    if (!data_) return -1;
    if (bytesPerSample_ != 1 && bytesPerSample_ != 2) return -1;
    const std::size_t at = position_ + (channel_ == 1 ? static_cast<std::size_t>(bytesPerSample_) : 0);
    if (at + static_cast<std::size_t>(bytesPerSample_) > byteCount_) return 0;
    if (bytesPerSample_ == 1) return static_cast<std::int8_t>(data_[at]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8)));
  }
  void SetChannel(std::uint8_t channel) { channel_ = channel; }

 private:
  std::size_t Step() const {
    const std::size_t size = bytesPerSample_ > 0 ? static_cast<std::size_t>(bytesPerSample_) : 0;
    return stereo_ ? 2 * size : size;
  }

  std::uint8_t channel_ = 3;  // 1 selects the second sample of a pair
  const std::uint8_t* data_ = nullptr;
  std::uint32_t byteCount_ = 0;
  std::int32_t bytesPerSample_ = 0;
  bool stereo_ = false;
  std::size_t position_ = 0;  // byte offset of the current sample
};
