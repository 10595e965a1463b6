/*
 * Binds the reader to a caller's buffer and turns sample indexes into byte offsets, with a stride
 * set by the attached layout.
 */
#include "tone/spectrum/sample_iter.h"

bool SampleIter::Attach(const std::uint8_t* data, std::uint32_t byteCount, std::int32_t bytesPerSample,
                        bool stereo) {
  if (!data) return false;
  data_ = data;
  if (bytesPerSample <= 0) return false;
  byteCount_ = byteCount;
  bytesPerSample_ = bytesPerSample;
  stereo_ = stereo;
  channel_ = stereo ? 3 : 2;
  // Must follow the size and stereo assignments, since Seek multiplies by the Step they determine.
  Seek(0);
  return true;
}

std::uint32_t SampleIter::Count() const {
  if (!data_ || byteCount_ == 0 || bytesPerSample_ <= 0) return 0;
  const std::uint32_t samples = byteCount_ / static_cast<std::uint32_t>(bytesPerSample_);
  return stereo_ ? samples / 2 : samples;
}

void SampleIter::Seek(std::uint32_t index) { position_ = static_cast<std::size_t>(index) * Step(); }
