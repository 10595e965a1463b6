#pragma once

#include <cstdint>

#include "tone/spectrum/spectrum_format.h"

class QImage;

// The spectrum of one playback. PushSamples is called on the preview's thread, everything
// else on the main thread. Colours are 0x00BBGGRR; the device context is the image drawn on.
class IAudioSpectrum {
 public:
  virtual std::int32_t FullScale() = 0;
  virtual bool SetFormat(const SpectrumFormat* format) = 0;
  virtual bool Prepare(std::int32_t bandCount, double seconds) = 0;
  virtual bool PushSamples(const std::uint8_t* bytes, std::int32_t length) = 0;
  virtual void ClearSamples() = 0;
  // The band values, owned by the object and valid until the next call; null when nothing
  // has been queued since the last clear or the object is not prepared.
  virtual const std::int32_t* ComputeBands() = 0;
  virtual void DrawBars(QImage* dc, std::int32_t width, std::int32_t height, std::int32_t count,
                        std::int32_t fullScale, const std::int32_t* values, std::uint32_t colour) = 0;
  virtual ~IAudioSpectrum() = default;
};
