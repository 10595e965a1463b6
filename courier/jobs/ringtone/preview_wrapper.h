#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "plug/i_ff_preview.h"
#include "plug/plug_auto_ptr.h"

class QWidget;
class TCropPanelEx;
class TMarkPanel;
struct MuiItemInfo;

// A rectangle by its edges, as the windows give display areas.
struct PreviewArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// What a window asks to play, and where the pictures go.
struct PreviewRequest {
  MuiItemInfo* item = nullptr;
  std::int32_t aspectWidth = 4;
  std::int32_t aspectHeight = 3;
  PreviewArea area;
  QWidget* videoParent = nullptr;
  TMarkPanel* markPanel = nullptr;  // none: the parent control is the display
  bool cropEnabled = false;
  PreviewArea cropArea;
  TCropPanelEx* cropPanel = nullptr;
  bool trimmed = false;    // play the item's range, else the whole file
  bool mainFrame = false;  // receive full-size frames
};

// The size of a display fitted into a W x H area at the aspect width ÷ height: as wide as the
// area unless that is too high; the width then rounded down to a multiple of 4, the height
// to an even number. A non-positive aspect keeps the area's own proportions.
struct FittedSize {
  int width = 0;
  int height = 0;
};
FittedSize FitToAspect(int areaWidth, int areaHeight, std::int32_t aspectWidth, std::int32_t aspectHeight);
// The size of the full-size frames of a W x H video: the width to the nearest multiple of 8
// (halves up), the height made even.
FittedSize MainFrameSize(int videoWidth, int videoHeight);

// Plays one list item through "FfPreview" for a window: the module's frames go to the
// window's mark and crop panels, its samples to a receiver, its log to "logs.log" on Close.
// The module calls the event slots from its own threads; everything else is main-thread.
class PreviewWrapper : public FfPreviewEvent {
 public:
  // Takes sample blocks on the module's audio thread.
  using SampleReceiver = std::function<void(const std::uint8_t* data, std::int32_t bytes)>;

  PreviewWrapper() = default;
  ~PreviewWrapper();
  PreviewWrapper(const PreviewWrapper&) = delete;
  PreviewWrapper& operator=(const PreviewWrapper&) = delete;

  // True when the item is open and can play; false keeps the module held before, if any.
  bool Open(const PreviewRequest& request);
  void Close();
  // The open module, or null; the windows play, pause, seek and poll it directly.
  I_FfPreview* GetModule() const { return module.get(); }

  // False unless a complete format was reported; else the channels, rate and bits.
  bool GetAudioFormat(std::int32_t& channels, std::int32_t& sampleRate, std::int32_t& bitsPerSample) const;
  // Stores the receiver; returns whether it is one.
  bool SetSampleReceiver(SampleReceiver receiver);

  const PreviewRequest& Request() const { return request; }
  std::string LogText() const;
  // Whether a full-size frame has arrived, and a copy of its bitmap file image.
  bool FrameReady() const;
  QByteArray FrameImage() const;

  // FfPreviewEvent.
  void OnFrame(const std::uint8_t* pixels, std::int32_t bytes) override;
  void OnCropFrame(const std::uint8_t* pixels, std::int32_t bytes) override;
  void OnMarkFrame(const std::uint8_t* pixels, std::int32_t bytes) override;
  void OnLog(const char* text) override;
  void OnAudioFormat(std::int32_t sampleRate, std::int32_t channels, std::int32_t bitsPerSample) override;
  void OnAudioSamples(const std::uint8_t* data, std::int32_t bytes) override;

 private:
  static QByteArray NewStream(int width, int height, bool topDown);
  // Writes a frame behind the headers; false when it does not fit the stream.
  static bool PutFrame(QByteArray& stream, const std::uint8_t* pixels, std::int32_t bytes);

  PlugPtr<I_FfPreview> module;
  PreviewRequest request;

  // The module's threads call in while the window replaces streams, so every field below is
  // read and written under `lock`.
  mutable std::mutex lock;
  SampleReceiver sampleReceiver;
  QByteArray markStream, cropStream, frameStream;  // empty: none
  bool frameReady = false;
  std::string logText;
  std::int32_t channels = 0, sampleRate = 0, bitsPerSample = 0;
};
