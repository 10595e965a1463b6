/*
 * Opens one media item in the FfPreview module and passes on what the module reports. Open sizes
 * the displays, prepares an empty bitmap file image for each kind of frame the request wants, and
 * hands the module a record naming this object as event receiver. The event slots then copy pixels
 * behind the prepared headers, gather log text and forward samples. Slots and window share the
 * streams, receiver, audio format and log under one non-recursive mutex. Close ends the module
 * first, then empties the streams, drops the receiver and writes the log.
 */
#include "courier/jobs/ringtone/preview_wrapper.h"

#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "courier/jobs/helpers/bitmap_stream.h"
#include "courier/jobs/helpers/job_environment.h"
#include "courier/jobs/medialist/mui_item_info.h"
#include "platform/text.h"
#include "skin/crop_panel_ex.h"
#include "skin/mark_panel.h"

namespace {

// The divisions are whole-number, so an odd leftover pixel goes to the right or bottom: 96 in an
// area 101 wide leaves 2 on the left and 3 on the right.
void Centre(QWidget* control, const PreviewArea& area, const FittedSize& size) {
  if (control == nullptr) return;
  control->setGeometry(area.left + (area.right - area.left - size.width) / 2,
                       area.top + (area.bottom - area.top - size.height) / 2, size.width, size.height);
}

}  // namespace

// Tries the full width first: 400 x 300 at 16:9 needs a height of 225, which fits, and ends as 400
// x 224. 300 x 100 at 4:3 would also need 225, so the height becomes 100 and the width 133,
// rounded down to 132. A negative area gives 0.
FittedSize FitToAspect(int areaWidth, int areaHeight, std::int32_t aspectWidth, std::int32_t aspectHeight) {
  FittedSize size{areaWidth, areaHeight};
  if (aspectWidth > 0 && aspectHeight > 0) {
    const double aspect = static_cast<double>(aspectWidth) / aspectHeight;
    size.width = areaWidth;
    size.height = static_cast<int>(areaWidth / aspect);
    if (areaHeight < size.height) {
      size.height = areaHeight;
      size.width = static_cast<int>(areaHeight * aspect);
    }
  }
  // Bitmap rows are padded to 4 bytes. With a width divisible by 4, width * 3 bytes need no
  // padding, and NewStream's size calculation relies on that.
  size.width = std::max(0, size.width) & ~3;
  size.height = std::max(0, size.height) & ~1;
  return size;
}

FittedSize MainFrameSize(int videoWidth, int videoHeight) {
  // 1283 leaves a rest of 3 and becomes 1280; 1284 leaves 4 and becomes 1288.
  const int rest = videoWidth % 8;
  return {rest < 4 ? videoWidth - rest : videoWidth - rest + 8, videoHeight & ~1};
}

PreviewWrapper::~PreviewWrapper() { Close(); }

QByteArray PreviewWrapper::NewStream(int width, int height, bool topDown) {
  const std::vector<std::uint8_t> header = MakeBitmapStream(width, height, topDown);
  // An empty stream makes PutFrame refuse the frames meant for it.
  if (header.empty()) return QByteArray();
  QByteArray stream(reinterpret_cast<const char*>(header.data()), static_cast<qsizetype>(header.size()));
  // The cast comes first so that the whole product is computed in qsizetype rather than int.
  stream.resize(BitmapHeaderSize() + qsizetype(width) * height * 3, '\0');
  return stream;
}

bool PreviewWrapper::PutFrame(QByteArray& stream, const std::uint8_t* pixels, std::int32_t bytes) {
  if (stream.isEmpty() || pixels == nullptr || bytes <= 0) return false;
  // Only a frame larger than the room is refused; a shorter one overwrites the front and leaves
  // the older pixels behind it. The caller must hold the lock.
  const qsizetype room = stream.size() - BitmapHeaderSize();
  if (bytes > room) return false;  // a frame of another size than the stream's
  // The non-const data() detaches the array, so copies given out by FrameImage keep their picture.
  std::memcpy(stream.data() + BitmapHeaderSize(), pixels, static_cast<std::size_t>(bytes));
  return true;
}

bool PreviewWrapper::Open(const PreviewRequest& newRequest) {
  {
    std::lock_guard<std::mutex> hold(lock);
    // The slots read the panels from the request on the module's threads, hence the lock. The
    // request is replaced even if the open fails further down.
    request = newRequest;
    logText.clear();  // what a failed open says is this open's alone
  }
  MuiItemInfo* item = request.item;
  if (item == nullptr) return false;
  PlugPtr<I_FfPreview> opened;
  if (!opened.Create("FfPreview")) return false;

  const MediaProbeInfo& probe = item->taskView.input.probe;
  const bool hasVideo = probe.videoCount > 0;
  auto record = std::make_unique<PreviewOpenRecord>();
  std::memset(record.get(), 0, sizeof(PreviewOpenRecord));
  record->events = this;
  record->mark = request.markPanel ? 1 : 0;
  // internalWinId does not create a native window, so a parent that has none yet is passed as "0",
  // like no parent at all.
  const unsigned long long handle = request.videoParent ? request.videoParent->internalWinId() : 0;
  std::snprintf(record->parentWindow, sizeof record->parentWindow, "%llu", handle);

  QWidget* display = request.markPanel ? static_cast<QWidget*>(request.markPanel) : request.videoParent;
  const FittedSize fitted =
      FitToAspect(request.area.right - request.area.left, request.area.bottom - request.area.top,
                  request.aspectWidth, request.aspectHeight);
  if (display) {
    Centre(display, request.area, fitted);
    display->setVisible(hasVideo);
  }
  record->displayWidth = fitted.width;
  record->displayHeight = fitted.height;

  QByteArray mark, crop, frame;
  if (request.markPanel) mark = NewStream(fitted.width, fitted.height, false);

  record->input = item->taskView.input;
  // The copied input gets the item's own path as UTF-8; if it cannot be written into the field,
  // the open ends here, with the displays already moved.
  if (!platform::WriteFixed(record->input.path, platform::Utf16ToUtf8(item->sourcePath))) return false;
  if (!request.trimmed) {
    record->input.rangeStart = 0;
    record->input.rangeLength = probe.duration;
  }
  if (request.mainFrame) {
    const FittedSize size = MainFrameSize(probe.width, probe.height);
    record->mainWidth = size.width;
    record->mainHeight = size.height;
    frame = NewStream(size.width, size.height, false);
  }
  record->recordVersion = 1;
  record->crop = request.cropEnabled ? 1 : 0;
  if (request.cropEnabled) {
    const FittedSize size =
        FitToAspect(request.cropArea.right - request.cropArea.left,
                    request.cropArea.bottom - request.cropArea.top, probe.aspectWidth, probe.aspectHeight);
    if (request.cropPanel) {
      Centre(request.cropPanel, request.cropArea, size);
      request.cropPanel->setVisible(hasVideo);
    }
    record->cropWidth = size.width;
    record->cropHeight = size.height;
    crop = NewStream(size.width, size.height, false);
  }
  {
    // Streams an earlier open needed and this one does not stay until Close.
    std::lock_guard<std::mutex> hold(lock);
    // Streams must be in place before the module opens: a frame that arrives during Open would
    // otherwise meet an empty or wrongly sized stream.
    if (request.markPanel) markStream = mark;
    if (request.mainFrame) {
      frameStream = frame;
      frameReady = false;
    }
    if (request.cropEnabled) cropStream = crop;
  }

  if (!opened->Open(record.get())) return false;  // `opened` releases the new module
  {
    std::lock_guard<std::mutex> hold(lock);
    // After a success the log starts empty again; after a failure the text stays for LogText.
    logText.clear();
  }
  // The holder releases a module held before.
  module = opened.get();
  return true;
}

void PreviewWrapper::Close() {
  if (module) {
    // Called without the lock, because a slot the module calls while closing takes the same mutex.
    module->Close();
    module = nullptr;
  }
  std::string log;
  {
    std::lock_guard<std::mutex> hold(lock);
    markStream.clear();
    cropStream.clear();
    frameStream.clear();
    frameReady = false;
    // The receiver does not survive a Close and has to be set again for the next item.
    sampleReceiver = nullptr;
    log = logText;
  }
  // Written from a copy after the lock is released, so file output does not hold up the slots.
  WriteConversionLog(log);
}

bool PreviewWrapper::GetAudioFormat(std::int32_t& outChannels, std::int32_t& outRate,
                                    std::int32_t& outBits) const {
  std::lock_guard<std::mutex> hold(lock);
  // On false the caller's variables are left untouched.
  if (channels == 0 || sampleRate == 0 || bitsPerSample == 0) return false;
  outChannels = channels;
  outRate = sampleRate;
  outBits = bitsPerSample;
  return true;
}

bool PreviewWrapper::SetSampleReceiver(SampleReceiver receiver) {
  std::lock_guard<std::mutex> hold(lock);
  sampleReceiver = std::move(receiver);
  return static_cast<bool>(sampleReceiver);
}

std::string PreviewWrapper::LogText() const {
  std::lock_guard<std::mutex> hold(lock);
  return logText;
}

bool PreviewWrapper::FrameReady() const {
  std::lock_guard<std::mutex> hold(lock);
  return frameReady;
}

QByteArray PreviewWrapper::FrameImage() const {
  std::lock_guard<std::mutex> hold(lock);
  return frameStream;
}

void PreviewWrapper::OnFrame(const std::uint8_t* pixels, std::int32_t bytes) {
  std::lock_guard<std::mutex> hold(lock);
  // Each full-size frame replaces the one before; the flag then stays set until Close or the next
  // open that asks for full-size frames.
  if (PutFrame(frameStream, pixels, bytes)) frameReady = true;
}

void PreviewWrapper::OnCropFrame(const std::uint8_t* pixels, std::int32_t bytes) {
  std::lock_guard<std::mutex> hold(lock);
  // The panel is called on the module's thread with the lock held, so UpdateBkBmp must not call a
  // method of this class that locks.
  if (PutFrame(cropStream, pixels, bytes) && request.cropPanel) request.cropPanel->UpdateBkBmp(cropStream);
}

void PreviewWrapper::OnMarkFrame(const std::uint8_t* pixels, std::int32_t bytes) {
  std::lock_guard<std::mutex> hold(lock);
  if (PutFrame(markStream, pixels, bytes) && request.markPanel) request.markPanel->UpdateBkBmp(markStream);
}

void PreviewWrapper::OnLog(const char* text) {
  if (text == nullptr) return;
  std::lock_guard<std::mutex> hold(lock);
  logText += text;
}

void PreviewWrapper::OnAudioFormat(std::int32_t rate, std::int32_t count, std::int32_t bits) {
  std::lock_guard<std::mutex> hold(lock);
  // A partial report counts as none: 44100 Hz with 0 channels stores three zeros, and
  // GetAudioFormat returns false.
  const bool complete = rate != 0 && count != 0 && bits != 0;
  sampleRate = complete ? rate : 0;
  channels = complete ? count : 0;
  bitsPerSample = complete ? bits : 0;
}

void PreviewWrapper::OnAudioSamples(const std::uint8_t* data, std::int32_t bytes) {
  std::lock_guard<std::mutex> hold(lock);
  // The receiver runs under the lock, so it must not call back into locking methods here. In
  // return, Close cannot drop it in the middle of a call.
  if (sampleReceiver) sampleReceiver(data, bytes);
}
