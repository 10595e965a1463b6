/*
 * Reads tags, length, bit rate and stream facts of one media file through FFmpeg's libavformat.
 * The file is opened and its streams are probed before anything is copied out; if either step
 * fails, the result keeps its defaults with `readable` false. Missing tags do not count as failure
 * and leave empty text or zero.
 */
#include "outside/trackvault/media_tags.h"

#include <cstdlib>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace trackvault {

namespace {

struct InputCloser {
  // avformat_close_input wants the address of the pointer and nulls it; here that is only the
  // parameter's copy.
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

std::string Tag(AVDictionary* tags, const char* key) {
  AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
  return entry != nullptr && entry->value != nullptr ? entry->value : std::string();
}

}  // namespace

MediaTags ReadMediaTags(const std::string& path) {
  MediaTags tags;
  AVDictionary* options = nullptr;
  // Limits FFmpeg to its file protocol, so a playlist-like file cannot make it open network
  // addresses.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw = nullptr;
  // With the explicit prefix a path containing a colon is still taken as a file name, not as a
  // protocol.
  std::string url = "file:" + path;
  int opened = avformat_open_input(&raw, url.c_str(), nullptr, &options);
  // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not the
  // open succeeded.
  av_dict_free(&options);
  if (opened < 0) return tags;
  std::unique_ptr<AVFormatContext, InputCloser> context(raw);
  if (avformat_find_stream_info(context.get(), nullptr) < 0) return tags;
  tags.readable = true;
  AVDictionary* meta = context->metadata;
  tags.title = Tag(meta, "title");
  tags.artist = Tag(meta, "artist");
  tags.album = Tag(meta, "album");
  tags.genre = Tag(meta, "genre");
  tags.composer = Tag(meta, "composer");
  // atoi stops at the first character that is not a digit: track "3/12" gives 3, date "2004-05-01"
  // gives 2004, and a missing tag gives 0.
  tags.trackNumber = std::atoi(Tag(meta, "track").c_str());
  tags.year = std::atoi(Tag(meta, "date").c_str());
  // libavformat counts in microseconds: 215000000 becomes 215000 ms. An unknown duration is
  // negative and leaves 0.
  if (context->duration > 0) tags.durationMs = static_cast<std::uint32_t>(context->duration / 1000);
  if (context->bit_rate > 0) tags.bitrateKbps = static_cast<std::uint32_t>(context->bit_rate / 1000);
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVCodecParameters* codec = context->streams[i]->codecpar;
    // Cover art is stored as a video stream too; without the disposition test a song with a cover
    // would count as video.
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(context->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
      tags.hasVideo = true;
    // The first audio stream with a nonzero rate decides; later ones are ignored.
    if (codec->codec_type == AVMEDIA_TYPE_AUDIO && tags.sampleRate == 0)
      tags.sampleRate = static_cast<std::uint32_t>(codec->sample_rate);
  }
  return tags;
}

}  // namespace trackvault
