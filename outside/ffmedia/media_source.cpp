/*
 * Opens a local file or a disc title as an FFmpeg input and answers questions about its streams,
 * length and times. Open builds the object step by step: files go through FFmpeg's file protocol,
 * while disc titles are read through callbacks that forward to the DvdTitleStream. Times handed
 * out are seconds counted from the container's start time, which Seconds subtracts and SeekTo adds
 * back. The object owns the format context, the custom I/O context and the disc reader, and FFmpeg
 * keeps a pointer to the object for its callbacks. OpenDecoder and IsMovingPicture work on a
 * stream alone.
 */
#include "outside/ffmedia/media_source.h"

#include <sys/stat.h>

#include <algorithm>

namespace ffmedia {
namespace {

constexpr int kDiscBufferSize = 64 * 1024;
constexpr const char* kProtocolAllowList = "file";

}  // namespace

// The order matters: the demuxer may still use the I/O context, so it is closed first, and FFmpeg
// leaves a custom I/O context to its owner. The buffer is freed through io_ because FFmpeg may
// have replaced the one given at creation. Both steps cope with a source that was only partly
// opened.
MediaSource::~MediaSource() {
  avformat_close_input(&format_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

// FFmpeg polls this during blocking work; a non-zero result makes the operation give up. Without
// an abort flag it never interrupts.
int MediaSource::Interrupted(void* self) {
  auto* source = static_cast<MediaSource*>(self);
  return source->abort_ && source->abort_->load() ? 1 : 0;
}

int MediaSource::ReadDisc(void* self, std::uint8_t* buffer, int size) {
  return static_cast<MediaSource*>(self)->dvd_->Read(buffer, size);
}

std::int64_t MediaSource::SeekDisc(void* self, std::int64_t offset, int whence) {
  return static_cast<MediaSource*>(self)->dvd_->Seek(offset, whence);
}

std::unique_ptr<MediaSource> MediaSource::Open(const std::string& address, const std::atomic<bool>* abort,
                                               std::string* error) {
  // Created first because the callbacks below receive its address; on an early return its
  // destructor releases what it already owns.
  std::unique_ptr<MediaSource> source(new MediaSource);
  source->abort_ = abort;
  if (address.empty()) {
    *error = "no source path";
    return nullptr;
  }
  AVFormatContext* format = avformat_alloc_context();
  if (!format) {
    *error = "out of memory";
    return nullptr;
  }
  // Set before opening, so that opening and probing can be interrupted as well.
  format->interrupt_callback = {&MediaSource::Interrupted, source.get()};
  const AVInputFormat* input = nullptr;
  std::string url;
  if (IsDvdAddress(address)) {
    auto parsed = ParseDvdAddress(address);
    if (parsed) source->dvd_ = DvdTitleStream::Open(*parsed, error);
    if (!source->dvd_) {
      // The context does not belong to the source yet, so each failure before avformat_open_input
      // frees it by hand.
      avformat_free_context(format);
      *error += "not a readable disc title: " + address;
      return nullptr;
    }
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kDiscBufferSize));
    source->io_ = buffer ? avio_alloc_context(buffer, kDiscBufferSize, 0, source.get(),
                                              &MediaSource::ReadDisc, nullptr, &MediaSource::SeekDisc)
                         : nullptr;
    if (!source->io_) {
      // Harmless when the allocation itself failed, since av_free accepts null.
      av_free(buffer);
      avformat_free_context(format);
      *error = "out of memory";
      return nullptr;
    }
    format->pb = source->io_;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Disc titles are MPEG program streams, so the demuxer is named rather than guessed from the
    // data.
    input = av_find_input_format("mpeg");
  } else {
    // Only regular files: a pipe or a device could block a reader for ever.
    struct stat info;
    if (stat(address.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      avformat_free_context(format);
      *error = "not a readable file: " + address;
      return nullptr;
    }
    // The explicit protocol keeps a name with ":" from being read as another protocol.
    url = "file:" + address;
  }
  DictionaryOwner options;
  av_dict_set(&options.dict, "protocol_whitelist", kProtocolAllowList, 0);
  // On failure this frees the context itself, so format_ must still be null then; otherwise the
  // destructor would free it twice.
  int result = avformat_open_input(&format, url.c_str(), input, &options.dict);
  if (result < 0) {
    *error = "cannot open " + address + ": " + AvError(result);
    return nullptr;
  }
  source->format_ = format;
  result = avformat_find_stream_info(format, nullptr);
  if (result < 0) {
    *error = "cannot read " + address + ": " + AvError(result);
    return nullptr;
  }
  if (format->start_time != AV_NOPTS_VALUE) source->startTime_ = format->start_time / double(AV_TIME_BASE);
  return source;
}

double MediaSource::Duration() const {
  // The disc's own length comes first, then the container's, then the longest stream's; 0 means
  // that none is known.
  if (dvd_ && dvd_->seconds() > 0) return dvd_->seconds();
  if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
    return format_->duration / double(AV_TIME_BASE);
  double longest = 0;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* stream = format_->streams[i];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
      longest = std::max(longest, stream->duration * av_q2d(stream->time_base));
  }
  return longest;
}

// Example: timestamp 180000 in units of 1/90000 is 2 s; with a start time of 0.5 s the result is
// 1.5.
double MediaSource::Seconds(const AVStream* stream, std::int64_t timestamp) const {
  return timestamp * av_q2d(stream->time_base) - startTime_;
}

int MediaSource::StreamId(const AVStream* stream) const { return dvd_ ? stream->id : stream->index; }

AVStream* MediaSource::FindStream(int id, AVMediaType type, bool fallback) const {
  if (id >= 0) {
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
      AVStream* stream = format_->streams[i];
      if (StreamId(stream) == id && stream->codecpar->codec_type == type &&
          (type != AVMEDIA_TYPE_VIDEO || IsMovingPicture(stream)))
        return stream;
    }
  }
  if (!fallback) return nullptr;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    AVStream* stream = format_->streams[i];
    if (stream->codecpar->codec_type == type && (type != AVMEDIA_TYPE_VIDEO || IsMovingPicture(stream))) {
      // FFmpeg's choice may be cover art; the first stream that qualifies is returned in that
      // case.
      int best = av_find_best_stream(format_, type, -1, -1, nullptr, 0);
      if (best >= 0 && (type != AVMEDIA_TYPE_VIDEO || IsMovingPicture(format_->streams[best])))
        return format_->streams[best];
      return stream;
    }
  }
  return nullptr;
}

bool MediaSource::SeekTo(double seconds) {
  if (seconds <= 0) {
    // A failed seek to the start leaves the source where opening left it: at the start.
    avformat_seek_file(format_, -1, INT64_MIN,
                       format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0, INT64_MAX, 0);
    return true;
  }
  // Back to the container's own clock in microseconds: 10 s with a start time of 0.5 s gives
  // 10500000. Using the target as the upper limit too keeps the landing point from lying after it.
  std::int64_t target = static_cast<std::int64_t>((seconds + startTime_) * AV_TIME_BASE);
  int result = avformat_seek_file(format_, -1, INT64_MIN, target, target, 0);
  if (result < 0 && dvd_) {
    // MPEG-PS without an index: position by bytes in proportion to the time.
    double total = Duration();
    // Example: 600 s into a title of 2400 s and 4000000000 bytes seeks to byte 1000000000. This is
    // only approximate, as the bit rate varies.
    std::int64_t size = avio_size(format_->pb);
    if (total > 0 && size > 0) {
      std::int64_t byte = static_cast<std::int64_t>(size * std::clamp(seconds / total, 0.0, 1.0));
      result = avformat_seek_file(format_, -1, INT64_MIN, byte, byte, AVSEEK_FLAG_BYTE);
    }
  }
  return result >= 0;
}

CodecContextPtr OpenDecoder(const AVStream* stream, std::string* error) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) {
    *error = std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id);
    return nullptr;
  }
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) {
    *error = "cannot set up the decoder";
    return nullptr;
  }
  // Tells the decoder the unit of the packets' timestamps.
  context->pkt_timebase = stream->time_base;
  context->thread_count = 0;  // as many as the machine has
  context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  int result = avcodec_open2(context.get(), codec, nullptr);
  if (result < 0) {
    *error = std::string("cannot open the decoder ") + codec->name + ": " + AvError(result);
    return nullptr;
  }
  return context;
}

bool IsMovingPicture(const AVStream* stream) {
  return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
         !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

}  // namespace ffmedia
