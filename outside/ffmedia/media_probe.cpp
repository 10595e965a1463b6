/*
 * Opens a source through MediaSource, copies what its container and stream headers tell into a
 * fixed-size record, and closes it again without decoding for output. ProbeMedia takes the overall
 * values first, then describes one video stream through FillVideo, and finally walks over the
 * streams to count pictures, list sound through FillAudio and list subtitles. The record's arrays
 * have fixed sizes, so streams past those limits are left out. Stream ids come from
 * MediaSource::StreamId, so they can be passed back to MediaSource::FindStream later.
 */
#include "outside/ffmedia/media_probe.h"

#include <cstring>

#include "outside/ffmedia/fixed_text.h"
#include "outside/ffmedia/media_log.h"
#include "outside/ffmedia/media_source.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
}

namespace ffmedia {
namespace {

// Empty when the stream has no language tag; the subtitle list then shows the codec's name
// instead.
std::string Language(const AVStream* stream) {
  const AVDictionaryEntry* entry = av_dict_get(stream->metadata, "language", nullptr, 0);
  return entry ? entry->value : "";
}

// Zero stands for unknown: a rate that is missing, negative or too large for 32 bits becomes 0
// rather than a wrapped number.
std::int32_t ClampBitRate(std::int64_t rate) {
  return rate > 0 && rate < INT32_MAX ? static_cast<std::int32_t>(rate) : 0;
}

void FillVideo(const MediaSource& source, const AVStream* stream, MediaProbeInfo* info) {
  const AVCodecParameters* par = stream->codecpar;
  info->videoId = source.StreamId(stream);
  info->width = par->width;
  info->height = par->height;
  AVRational sar =
      stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio : par->sample_aspect_ratio;
  // Without a valid sample aspect in the stream or its codec parameters, pixels count as square.
  if (sar.num <= 0 || sar.den <= 0) sar = {1, 1};
  int aspectWidth = 0, aspectHeight = 0;
  // Example: 720x576 with pixels of 16:15 gives 11520:8640, reduced to a display aspect of 4:3.
  // Unknown dimensions leave 0:0.
  if (par->width > 0 && par->height > 0)
    av_reduce(&aspectWidth, &aspectHeight, std::int64_t(par->width) * sar.num,
              std::int64_t(par->height) * sar.den, 1 << 20);
  info->aspectWidth = aspectWidth;
  info->aspectHeight = aspectHeight;
  // The average rate is preferred; r_frame_rate, FFmpeg's guess at the base rate, serves when no
  // average is known. If that is invalid too, both fields stay 0.
  AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate
                                                                                     : stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) {
    info->frameRateNum = rate.num;
    info->frameRateDen = rate.den;
  }
  info->videoBitRate = ClampBitRate(par->bit_rate);
  WriteDisplayText(info->videoCodecName, avcodec_get_name(par->codec_id));
  // What a device's decoder must support: profile, level, colour format and depth.
  info->videoProfile = par->profile > 0 ? par->profile : 0;
  info->videoLevel = par->level > 0 ? par->level : 0;
  if (const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(par->format))) {
    // log2_chroma_w and log2_chroma_h are shifts: 1 and 1 halve the colour planes both ways (420),
    // 1 and 0 only across (422). RGB formats and other subsamplings leave 0.
    if (pixels->nb_components < 3)
      info->videoChroma = 400;
    else if (!(pixels->flags & AV_PIX_FMT_FLAG_RGB))
      info->videoChroma = pixels->log2_chroma_w == 1 ? (pixels->log2_chroma_h == 1 ? 420 : 422)
                          : pixels->log2_chroma_w == 0 && pixels->log2_chroma_h == 0 ? 444
                                                                                     : 0;
    info->videoBitDepth = static_cast<std::int16_t>(pixels->comp[0].depth);
  }
}

void FillAudio(const MediaSource& source, const AVStream* stream, ProbeAudioEntry* entry) {
  const AVCodecParameters* par = stream->codecpar;
  entry->id = source.StreamId(stream);
  entry->sampleRate = par->sample_rate;
  entry->channels = par->ch_layout.nb_channels;
  char layout[64] = {};
  // The layout's name is used only if it fits the record's field whole; otherwise the channel
  // count is written, such as "6ch".
  if (par->ch_layout.nb_channels > 0 &&
      av_channel_layout_describe(&par->ch_layout, layout, sizeof(layout)) > 0 &&
      std::strlen(layout) < sizeof(entry->layout)) {
    WriteDisplayText(entry->layout, layout);
  } else {
    WriteDisplayText(entry->layout, std::to_string(par->ch_layout.nb_channels) + "ch");
  }
  WriteDisplayText(entry->language, Language(stream));
  WriteDisplayText(entry->codecName, avcodec_get_name(par->codec_id));
}

}  // namespace

bool ProbeMedia(const std::string& address, MediaProbeInfo* info, std::string* log) {
  // Counts, flags and optional fields below rely on starting at zero.
  std::memset(info, 0, sizeof(*info));
  LogScope scope([log](const std::string& line) { *log += line; });
  std::string error;
  auto source = MediaSource::Open(address, nullptr, &error);
  if (!source) {
    *log += error + "\n";
    return false;
  }
  AVFormatContext* format = source->format();
  info->duration = source->Duration();
  info->totalBitRate = ClampBitRate(format->bit_rate);
  if (source->fromDisc()) info->mediaFlags |= kMediaFromDisc;

  // An id of -1 matches no stream, so this goes straight to the best moving picture.
  const AVStream* firstVideo = source->FindStream(-1, AVMEDIA_TYPE_VIDEO, true);
  if (firstVideo) FillVideo(*source, firstVideo, info);
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    switch (stream->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        if (IsMovingPicture(stream)) ++info->videoCount;
        break;
      case AVMEDIA_TYPE_AUDIO:
        if (stream->codecpar->codec_id == AV_CODEC_ID_NONE) break;
        // Sound streams past the array's end are neither stored nor counted, so audioCount is also
        // the number of valid entries.
        if (info->audioCount < kMaxProbeAudioStreams) {
          FillAudio(*source, stream, &info->audio[info->audioCount]);
          if (info->audioCount == 0) info->audioBitRate = ClampBitRate(stream->codecpar->bit_rate);
          ++info->audioCount;
        }
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        if (info->subtitleCount < kMaxProbeSubtitles) {
          ProbeSubtitleEntry& entry = info->subtitles[info->subtitleCount++];
          entry.id = source->StreamId(stream);
          std::string language = Language(stream);
          // The decoder's short name fits the field where the codec's long one would not.
          const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
          std::string name = decoder ? decoder->name : avcodec_get_name(stream->codecpar->codec_id);
          WriteDisplayText(entry.text, language.empty() ? name : language);
        }
        break;
      default:
        break;
    }
  }
  // Subtitles alone do not make a playable source. The record is already partly filled when this
  // returns false.
  if (info->videoCount == 0 && info->audioCount == 0) {
    *log += "no audio or video in " + address + "\n";
    return false;
  }
  return true;
}

}  // namespace ffmedia
