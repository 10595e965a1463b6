#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "outside/ffmedia/av_handles.h"
#include "outside/ffmedia/dvd_title_stream.h"

namespace ffmedia {

// An opened source: a local file (FFmpeg's protocol allow-list "file") or a "dvd:" address
// read through our disc reader. Times of the source are seconds from its start time.
class MediaSource {
 public:
  ~MediaSource();
  MediaSource(const MediaSource&) = delete;
  MediaSource& operator=(const MediaSource&) = delete;

  // Null with a reason in `error` when the source cannot be opened or read. `abort`, when
  // given, interrupts blocking reads once it is set.
  static std::unique_ptr<MediaSource> Open(const std::string& address, const std::atomic<bool>* abort,
                                           std::string* error);

  AVFormatContext* format() const { return format_; }
  bool fromDisc() const { return dvd_ != nullptr; }
  const DvdTitleStream* disc() const { return dvd_.get(); }
  // Seconds of the whole source, 0 when unknown.
  double Duration() const;
  double StartTime() const { return startTime_; }
  // Source seconds of a timestamp of stream `stream`.
  double Seconds(const AVStream* stream, std::int64_t timestamp) const;

  // Stream ids as the records carry them: the MPEG-PS ids for discs, else the stream index.
  int StreamId(const AVStream* stream) const;
  // The stream of that id and type; with id -1 or an id of another type, the best stream of
  // the type when `fallback`, else null.
  AVStream* FindStream(int id, AVMediaType type, bool fallback) const;
  // Positions the source at or before `seconds`.
  bool SeekTo(double seconds);

 private:
  MediaSource() = default;
  static int Interrupted(void* self);
  static int ReadDisc(void* self, std::uint8_t* buffer, int size);
  static std::int64_t SeekDisc(void* self, std::int64_t offset, int whence);

  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  std::unique_ptr<DvdTitleStream> dvd_;
  const std::atomic<bool>* abort_ = nullptr;
  double startTime_ = 0;
};

// A decoder for one stream, multithreaded where the codec allows. Null on failure.
CodecContextPtr OpenDecoder(const AVStream* stream, std::string* error);

// Whether a video stream is a real picture sequence (not cover art).
bool IsMovingPicture(const AVStream* stream);

}  // namespace ffmedia
