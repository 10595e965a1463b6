#pragma once

#include <cstdint>

#include "plug/ff_media_records.h"
#include "plug/i_plug.h"

// Implemented by the preview's caller (PreviewWrapper). Called from the module's own
// threads; after Close or the module's Release returns, nothing more is called.
class FfPreviewEvent {
 public:
  // Frames: 24-bit pixels (blue, green, red), rows bottom-up, width * 3 bytes each, no
  // padding, of the sizes in the open record.
  virtual void OnFrame(const std::uint8_t* pixels, std::int32_t bytes) = 0;
  virtual void OnCropFrame(const std::uint8_t* pixels, std::int32_t bytes) = 0;
  virtual void OnMarkFrame(const std::uint8_t* pixels, std::int32_t bytes) = 0;
  virtual void OnLog(const char* text) = 0;
  // Before the first samples of an open source.
  virtual void OnAudioFormat(std::int32_t sampleRate, std::int32_t channels, std::int32_t bitsPerSample) = 0;
  // The samples being played: interleaved signed 16-bit, native byte order.
  virtual void OnAudioSamples(const std::uint8_t* data, std::int32_t bytes) = 0;

 protected:
  ~FfPreviewEvent() = default;
};

// "FfPreview": plays one source, or probes sources.
class I_FfPreview : public I_Plug {
 public:
  virtual void Reserved3() = 0;
  // True: the source is open and paused at the range start; Play starts it.
  virtual bool Open(const PreviewOpenRecord* record) = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  // Stops and closes; every thread of the module is joined when it returns.
  virtual void Close() = 0;
  // Whole seconds from the range start.
  virtual void Seek(std::int32_t seconds) = 0;
  virtual void Reserved9() = 0;
  // Absolute source seconds. 0 while open and not at the end; non-zero when playback has
  // ended (end of file or range), failed, or nothing is open.
  virtual std::int32_t GetPosition(double* seconds) = 0;
  virtual void Reserved11() = 0;
  virtual void Reserved12() = 0;
  virtual void Reserved13() = 0;
  virtual void Reserved14() = 0;
  virtual void Reserved15() = 0;
  // A local file path or a "dvd:" address. True: the record describes the source; counts are
  // capped at the record's room and every text is terminated.
  virtual bool Probe(const char* path, MediaProbeInfo* info) = 0;

 protected:
  ~I_FfPreview() = default;
};
