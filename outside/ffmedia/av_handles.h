#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace ffmedia {

// Owners of FFmpeg's handles: no path out of a function leaks one.
struct CodecContextFree {
  void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct FrameFree {
  void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFree {
  void operator()(SwrContext* p) const { swr_free(&p); }
};
struct SwsFree {
  void operator()(SwsContext* p) const { sws_freeContext(p); }
};
struct AudioFifoFree {
  void operator()(AVAudioFifo* p) const { av_audio_fifo_free(p); }
};
// An output context with its file, if one was opened.
struct OutputContextFree {
  void operator()(AVFormatContext* p) const {
    if (!(p->oformat->flags & AVFMT_NOFILE)) avio_closep(&p->pb);
    avformat_free_context(p);
  }
};

// The options of one FFmpeg call, which takes what it knows and leaves the rest in `dict`.
struct DictionaryOwner {
  DictionaryOwner() = default;
  ~DictionaryOwner() { av_dict_free(&dict); }
  DictionaryOwner(const DictionaryOwner&) = delete;
  DictionaryOwner& operator=(const DictionaryOwner&) = delete;
  AVDictionary* dict = nullptr;
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoFree>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextFree>;

inline FramePtr MakeFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr MakePacket() { return PacketPtr(av_packet_alloc()); }

// FFmpeg's message for an error code.
std::string AvError(int code);

}  // namespace ffmedia
