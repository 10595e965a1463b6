/*
 * Decodes picture subtitles and blends them into video frames. Open prepares the decoder, Decode
 * turns each packet into palette pictures with a start and an end time and queues them, and Draw
 * looks up the one due at a frame's time and mixes it into the planes. Open must have succeeded
 * before the other two are called. Draw drops expired entries for good, so frames have to come in
 * rising time order.
 */
#include "outside/ffmedia/subtitle_overlay.h"

#include <algorithm>
#include <cstdio>

namespace ffmedia {
namespace {

constexpr double kOpenEnded = 10.0;  // seconds shown when a subtitle names no end
constexpr std::size_t kMaxShown = 16;

// Limits to 0..255 and cuts off the fraction.
std::uint8_t Clip(double value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0)); }

}  // namespace

// Converts each YCrCb entry to RGB hex digits. Example: 0x00EB8080 has y 235 and neutral colour,
// which gives "ebebeb".
std::string DiscPaletteOption(const std::vector<std::uint32_t>& palette) {
  std::string option;
  for (std::uint32_t entry : palette) {
    double y = (entry >> 16) & 0xFF, cr = (entry >> 8) & 0xFF, cb = entry & 0xFF;
    char colour[8];
    std::snprintf(colour, sizeof(colour), "%02x%02x%02x", Clip(y + 1.402 * (cr - 128)),
                  Clip(y - 0.344 * (cb - 128) - 0.714 * (cr - 128)), Clip(y + 1.772 * (cb - 128)));
    if (!option.empty()) option += ",";
    option += colour;
  }
  return option;
}

bool SubtitleOverlay::Open(const AVStream* stream, double startTime,
                           const std::vector<std::uint32_t>& palette, std::string* error) {
  // Text subtitles would need a font renderer, so they are refused here.
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream->codecpar->codec_id);
  if (!descriptor || !(descriptor->props & AV_CODEC_PROP_BITMAP_SUB)) {
    *error = "only picture subtitles can be drawn";
    return false;
  }
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
    *error = "no subtitle decoder";
    return false;
  }
  decoder->pkt_timebase = stream->time_base;
  DictionaryOwner options;
  if (stream->codecpar->codec_id == AV_CODEC_ID_DVD_SUBTITLE && palette.size() == 16)
    av_dict_set(&options.dict, "palette", DiscPaletteOption(palette).c_str(), 0);
  int result = avcodec_open2(decoder.get(), codec, &options.dict);
  if (result < 0) {
    *error = "cannot open the subtitle decoder: " + AvError(result);
    return false;
  }
  // Stored only after everything succeeded, so open() stays false after a failed first attempt.
  decoder_ = std::move(decoder);
  startTime_ = startTime;
  return true;
}

void SubtitleOverlay::Decode(const AVPacket* packet, const AVStream* stream) {
  AVSubtitle subtitle{};
  int got = 0;
  if (avcodec_decode_subtitle2(decoder_.get(), &subtitle, &got, const_cast<AVPacket*>(packet)) < 0 || !got)
    return;
  // The subtitle's own time is in microseconds; the packet's time, in stream units, is the
  // fallback. Both are moved to the source's clock that Draw is asked in.
  double base = subtitle.pts != AV_NOPTS_VALUE  ? subtitle.pts / double(AV_TIME_BASE) - startTime_
                : packet->pts != AV_NOPTS_VALUE ? packet->pts * av_q2d(stream->time_base) - startTime_
                                                : 0;
  Shown shown;
  shown.start = base + subtitle.start_display_time / 1000.0;
  // Example: base 12 s, display start 500 ms and no end gives 12.5 to 22.5 s.
  shown.end = subtitle.end_display_time > subtitle.start_display_time
                  ? base + subtitle.end_display_time / 1000.0
                  : shown.start + kOpenEnded;
  for (unsigned i = 0; i < subtitle.num_rects; ++i) {
    const AVSubtitleRect* rect = subtitle.rects[i];
    // An entry left without pictures is still queued below: it ends the previous subtitle and
    // draws nothing.
    if (rect->type != SUBTITLE_BITMAP || rect->w <= 0 || rect->h <= 0 || !rect->data[0] || !rect->data[1])
      continue;
    Picture picture;
    picture.x = rect->x;
    picture.y = rect->y;
    picture.width = rect->w;
    picture.height = rect->h;
    picture.indexes.resize(static_cast<std::size_t>(rect->w) * rect->h);
    // Rows are copied one by one because the decoder's rows may be padded to linesize.
    for (int row = 0; row < rect->h; ++row)
      std::copy_n(rect->data[0] + row * rect->linesize[0], rect->w, picture.indexes.begin() + row * rect->w);
    int colours = std::clamp(rect->nb_colors, 0, 256);
    const auto* palette = reinterpret_cast<const std::uint32_t*>(rect->data[1]);
    // Colours past the given count stay 0, which is fully transparent.
    std::copy_n(palette, colours, picture.colours.begin());
    shown.pictures.push_back(std::move(picture));
  }
  avsubtitle_free(&subtitle);
  // A new subtitle ends the one before it.
  if (!shown_.empty()) shown_.back().end = std::min(shown_.back().end, shown.start);
  shown_.push_back(std::move(shown));
  while (shown_.size() > kMaxShown) shown_.pop_front();
}

// False only when the frame cannot be made writable; having nothing to draw, or another pixel
// format, counts as success.
bool SubtitleOverlay::Draw(AVFrame* frame, double seconds) {
  while (!shown_.empty() && shown_.front().end <= seconds) shown_.pop_front();
  const Shown* current = nullptr;
  for (const Shown& s : shown_)
    if (s.start <= seconds && seconds < s.end) current = &s;
  if (!current || current->pictures.empty()) return true;
  if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) return true;
  if (av_frame_make_writable(frame) < 0) return false;  // the decoder may still refer to it
  // Subtitle positions refer to the decoder's picture size. On a frame 360 wide, a subtitle made
  // for 720 has column 100 drawn at 50.
  double sx = decoder_->width > 0 ? double(frame->width) / decoder_->width : 1.0;
  double sy = decoder_->height > 0 ? double(frame->height) / decoder_->height : 1.0;
  for (const Picture& picture : current->pictures) {
    for (int row = 0; row < picture.height; ++row) {
      int y = static_cast<int>((picture.y + row) * sy);
      if (y < 0 || y >= frame->height) continue;
      for (int col = 0; col < picture.width; ++col) {
        int x = static_cast<int>((picture.x + col) * sx);
        if (x < 0 || x >= frame->width) continue;
        std::uint32_t c =
            picture.colours[picture.indexes[static_cast<std::size_t>(row) * picture.width + col]];
        int a = c >> 24;
        if (a == 0) continue;
        double r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        // Weighted by alpha: 100 under 200 with alpha 128 gives 150.
        auto blend = [a](std::uint8_t* p, double value) { *p = Clip((*p * (255 - a) + value * a) / 255.0); };
        // RGB to limited-range luma: white (255, 255, 255) becomes 235 and black 16.
        blend(frame->data[0] + y * frame->linesize[0] + x, 0.257 * r + 0.504 * g + 0.098 * b + 16);
        // In 4:2:0 one colour sample covers 2x2 pixels, so it is blended at even positions only.
        if ((x & 1) == 0 && (y & 1) == 0) {
          blend(frame->data[1] + (y / 2) * frame->linesize[1] + x / 2,
                -0.148 * r - 0.291 * g + 0.439 * b + 128);
          blend(frame->data[2] + (y / 2) * frame->linesize[2] + x / 2,
                0.439 * r - 0.368 * g - 0.071 * b + 128);
        }
      }
    }
  }
  return true;
}

}  // namespace ffmedia
