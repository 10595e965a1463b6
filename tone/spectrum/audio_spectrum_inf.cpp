/*
 * Buffers pushed sound in a ring and turns one frame of it at a time into band values, which
 * DrawBars can paint. SetFormat builds the ring and Prepare sizes the frame against it, so they
 * come in that order before ComputeBands can give a result. The lock covers the ring alone; the
 * format, frame and analyser are used without it, so the calls that touch them belong on one
 * thread.
 */
#include "tone/spectrum/audio_spectrum_inf.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "tone/spectrum/spectrum_bars.h"

std::int64_t NearestPowerOfTwo(std::int64_t a) {
  if (a < 1) return 0;
  int k = 0;
  while ((a >> k) > 1) ++k;
  const std::int64_t lo = std::int64_t{1} << k;
  const std::int64_t hi = lo << 1;
  // A tie keeps the lower power: 6 lies 2 from both 4 and 8 and gives 4, while 7 gives 8.
  return hi - a < a - lo ? hi : lo;
}

AudioSpectrumInf::AudioSpectrumInf() : analyser_(std::make_unique<FFTEncapsulateImp>()) {}
AudioSpectrumInf::~AudioSpectrumInf() = default;

std::int32_t AudioSpectrumInf::FullScale() { return static_cast<std::int32_t>(kSpectrumLevelCap); }

bool AudioSpectrumInf::SetFormat(const SpectrumFormat* format) {
  if (!format) return false;
  // Built aside first, so a failed allocation leaves the former format and ring in use.
  std::unique_ptr<CacheQueueImp> queue;
  try {
    queue = std::make_unique<CacheQueueImp>(format->queueBytes);
  } catch (const std::bad_alloc&) {
    return false;  // a format that asks for more than the machine has
  }
  format_ = *format;
  analyser_->SetFormat(*format);
  std::lock_guard<std::mutex> hold(lock_);
  queue_ = std::move(queue);
  return true;
}

bool AudioSpectrumInf::Prepare(std::int32_t bandCount, double seconds) {
  // The duration test is written as a negation so that NaN is refused too.
  if (bandCount <= 0 || !(seconds > 0) || !format_) return false;
  std::int32_t capacity = 0;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (queue_) capacity = queue_->Capacity();
  }
  if (capacity <= 0) return false;
  // A frame must hold at least one byte and fit in the ring it is read from.
  const double bytes = std::trunc(seconds * format_->bytesPerSecond);
  if (!(bytes >= 1) || bytes > capacity) return false;
  const std::int64_t frameBytes = NearestPowerOfTwo(static_cast<std::int64_t>(bytes));
  // Rounding up can pass the ring's size: 100000 bytes in a ring of 100000 become 131072.
  if (frameBytes > capacity) return false;
  bandCount_ = bandCount;
  frameBytes_ = static_cast<std::int32_t>(frameBytes);
  try {
    frame_.assign(static_cast<std::size_t>(frameBytes_), 0);
    analyser_->SetBuffer(frame_.data(), frameBytes_, frameBytes_);
    analyser_->CreateTransforms();
  } catch (const std::bad_alloc&) {
    bandCount_ = frameBytes_ = 0;  // unusable, as before any Prepare
    frame_.clear();
    analyser_->SetBuffer(nullptr, 0, 0);
    return false;
  }
  return true;
}

bool AudioSpectrumInf::PushSamples(const std::uint8_t* bytes, std::int32_t length) {
  if (!bytes || length <= 0) return false;
  std::lock_guard<std::mutex> hold(lock_);
  return queue_ && queue_->Push(bytes, length);
}

void AudioSpectrumInf::ClearSamples() {
  std::lock_guard<std::mutex> hold(lock_);
  if (queue_) queue_->Clear();
}

const std::int32_t* AudioSpectrumInf::ComputeBands() {
  if (bandCount_ <= 0 || frameBytes_ <= 0 || !format_) return nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!queue_) return nullptr;
    std::fill(frame_.begin(), frame_.end(), 0);
    // The frame is copied out under the lock, so the transform below does not hold up PushSamples.
    if (!queue_->Pop(frame_.data(), frameBytes_)) return nullptr;
  }
  analyser_->SetBuffer(frame_.data(), frameBytes_, frameBytes_);
  analyser_->SetBandCount(bandCount_);
  return analyser_->Analyse() ? analyser_->Bands() : nullptr;
}

void AudioSpectrumInf::DrawBars(QImage* dc, std::int32_t width, std::int32_t height, std::int32_t count,
                                std::int32_t fullScale, const std::int32_t* values, std::uint32_t colour) {
  PaintSpectrumBars(dc, SpectrumBarRects(width, height, count, fullScale, values), colour);
}
