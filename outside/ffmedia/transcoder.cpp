/*
 * Converts one or more source ranges into a single output file, reporting progress, log lines and
 * preview pictures through TaskControl. Run opens the inputs one after another; the first also
 * fixes the encoders and the output, and each later one is appended at offset_. The calling thread
 * reads, decodes, scales and encodes pictures and resamples sound, while a second thread takes the
 * sound chunks from a bounded queue and encodes them. Both threads write to the same muxer under
 * muxMutex_. The output grows in a temporary file beside the target and replaces it only after the
 * trailer is written and the file closed.
 */
#include "outside/ffmedia/transcoder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <memory>
#include <thread>

#include "outside/ffmedia/audio_resampler.h"
#include "outside/ffmedia/av_handles.h"
#include "outside/ffmedia/extra_params.h"
#include "outside/ffmedia/fixed_text.h"
#include "outside/ffmedia/media_log.h"
#include "outside/ffmedia/media_source.h"
#include "outside/ffmedia/subtitle_overlay.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace ffmedia {

// Called between packets by the converting thread. Stop also ends the wait, so a paused task can
// be cancelled.
void TaskControl::WaitWhilePaused() {
  // The usual case costs one atomic read and no lock.
  if (!paused.load()) return;
  std::unique_lock<std::mutex> lock(pauseMutex);
  pauseChanged.wait(lock, [this] { return !paused.load() || stop.load(); });
}

void TaskControl::SetPaused(bool value) {
  {
    // The flag is atomic, yet it changes under the mutex: otherwise a waiter that has just checked
    // it and is about to sleep would miss the notification.
    std::lock_guard<std::mutex> lock(pauseMutex);
    paused = value;
  }
  pauseChanged.notify_all();
}

void TaskControl::Stop() {
  {
    std::lock_guard<std::mutex> lock(pauseMutex);
    stop = true;
  }
  pauseChanged.notify_all();
}

namespace {

constexpr double kPreviewInterval = 0.2;  // seconds of source between preview frames
// Marks a range without an end; comparisons such as t >= end are then simply false.
constexpr double kForever = std::numeric_limits<double>::infinity();
constexpr double kLateSound = 0.03;  // seconds of late sound start that are padded
constexpr const char* kOutputProtocolAllowList = "file";

// The encoder settings of a task: the format header with the extra parameters over it.
struct OutputSettings {
  std::string muxer;
  bool audioOnly = false;
  std::string videoCodec;
  std::string audioCodec;
  int width = 0;
  int height = 0;
  AVRational frameRate{0, 0};
  std::int64_t videoBitRate = 0;
  int sampleRate = 0;
  int channels = 0;
  std::int64_t audioBitRate = 0;
  ExtraParams extra;
};

// Values below 1000 are whole frames per second and larger ones are thousandths: 25 gives 25/1 and
// 12500 gives 25/2. Zero or less gives 0/0, which leaves the choice to the source.
AVRational HeaderFrameRate(int value) {
  if (value <= 0) return {0, 0};
  if (value < 1000) return {value, 1};
  switch (value) {  // the broadcast rates, exactly
    case 23976:
      return {24000, 1001};
    case 29970:
      return {30000, 1001};
    case 59940:
      return {60000, 1001};
    default:
      break;
  }
  AVRational rate;
  av_reduce(&rate.num, &rate.den, value, 1000, 1 << 16);
  return rate;
}

// A zero in a size, rate or channel field means that the source or the encoder decides. The extra
// parameters are applied last, so they win over the header.
OutputSettings ReadSettings(const TaskFormatHeader& header) {
  OutputSettings s;
  s.muxer = ReadTextField(header.formatName);
  s.audioOnly = header.audioFormat == 1;
  s.videoCodec = ReadTextField(header.videoCodecName);
  s.audioCodec = ReadTextField(header.audioCodecName);
  s.width = std::clamp(header.width, 0, 8192);
  s.height = std::clamp(header.height, 0, 8192);
  s.frameRate = HeaderFrameRate(header.frameRate);
  // Small numbers are taken as kilobits: 768 becomes 768000, while 1500000 is kept as bits per
  // second.
  s.videoBitRate = header.videoBitRate <= 0      ? 0
                   : header.videoBitRate < 20000 ? header.videoBitRate * 1000LL
                                                 : header.videoBitRate;
  s.sampleRate = std::clamp(header.sampleRate, 0, 192000);
  s.channels = std::clamp(header.channels, 0, 8);
  // The same idea with a lower border: 128 becomes 128000 and 128000 stays.
  s.audioBitRate = header.audioBitRate <= 0     ? 0
                   : header.audioBitRate < 1000 ? header.audioBitRate * 1000LL
                                                : header.audioBitRate;
  s.extra = ParseExtraParams(ReadTextField(header.extraParam));
  if (s.extra.sampleRate) s.sampleRate = *s.extra.sampleRate;
  if (s.extra.channels) s.channels = *s.extra.channels;
  if (s.extra.audioBitRate) s.audioBitRate = *s.extra.audioBitRate;
  if (s.extra.videoBitRate) s.videoBitRate = *s.extra.videoBitRate;
  if (s.extra.width) s.width = *s.extra.width;
  if (s.extra.height) s.height = *s.extra.height;
  if (s.extra.frameRate) s.frameRate = {s.extra.frameRate->first, s.extra.frameRate->second};
  return s;
}

// "libfaac" is the name profiles use for AAC: FFmpeg's own "aac" encoder stands for it.
const AVCodec* FindEncoder(const std::string& name, AVMediaType type, AVCodecID fallback) {
  std::string wanted = name == "libfaac" ? "aac" : name;
  const AVCodec* codec = nullptr;
  // The container's default codec is used only when no name is given. An unknown name yields null,
  // so the task fails instead of silently using another codec.
  if (!wanted.empty()) {
    codec = avcodec_find_encoder_by_name(wanted.c_str());
    if (!codec) {
      // The name may be that of a codec instead of an encoder; FFmpeg's preferred encoder for that
      // codec is then taken.
      const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(wanted.c_str());
      if (descriptor) codec = avcodec_find_encoder(descriptor->id);
    }
  } else if (fallback != AV_CODEC_ID_NONE) {
    codec = avcodec_find_encoder(fallback);
  }
  // Rejects a name of the wrong kind, such as a sound encoder given for the pictures.
  return codec && codec->type == type ? codec : nullptr;
}

// The source's tags (title, artist, album, genre, ...) go into the output, as the ffmpeg
// command copies them, so that the device reads them when the file is added. Ogg and Opus
// keep their tags on the audio stream. Keys that describe the source file, not the work, stay.
void CopyTags(AVFormatContext* source, const AVStream* audio, AVFormatContext* output) {
  static const char* const kFileKeys[] = {"major_brand", "minor_version", "compatible_brands", "encoder"};
  // Existing keys are kept, so the container's tags win over the sound stream's, which are copied
  // second.
  auto copy = [&](const AVDictionary* tags) {
    for (const AVDictionaryEntry* e = nullptr; (e = av_dict_get(tags, "", e, AV_DICT_IGNORE_SUFFIX));) {
      bool fileKey = false;
      for (const char* key : kFileKeys) fileKey = fileKey || av_strcasecmp(key, e->key) == 0;
      if (!fileKey) av_dict_set(&output->metadata, e->key, e->value, AV_DICT_DONT_OVERWRITE);
    }
  };
  if (source) copy(source->metadata);
  if (audio) copy(audio->metadata);
}

// Where a picture of display aspect aspectWidth:aspectHeight lies within a preview area: as
// large as fits, centred, in even sizes.
struct PreviewPlace {
  int left = 0, top = 0, width = 0, height = 0;
};
// Example: 16:9 in an area of 320x240 gives 320x180 at top 30. An unknown aspect fills the whole
// area.
PreviewPlace FitPreview(int areaWidth, int areaHeight, std::int64_t aspectWidth, std::int64_t aspectHeight) {
  PreviewPlace place{0, 0, areaWidth, areaHeight};
  if (aspectWidth <= 0 || aspectHeight <= 0) return place;
  // Cross-multiplied in 64 bits to compare the two ratios without rounding: if the area is wider
  // than the picture, the height limits the size.
  if (std::int64_t(areaWidth) * aspectHeight > std::int64_t(areaHeight) * aspectWidth)
    place.width = static_cast<int>(std::int64_t(areaHeight) * aspectWidth / aspectHeight);
  else
    place.height = static_cast<int>(std::int64_t(areaWidth) * aspectHeight / aspectWidth);
  // Rounded down to even but at least 2, and never larger than the area itself.
  place.width = std::min(areaWidth, std::max(2, place.width & ~1));
  place.height = std::min(areaHeight, std::max(2, place.height & ~1));
  place.left = (areaWidth - place.width) / 2;
  place.top = (areaHeight - place.height) / 2;
  return place;
}

// The H.264 profile and level of the devices (the 5th-generation iPod, the first iPhone and
// iPod touch); a profile's "-profile:v" and "-level" parameters name others.
constexpr const char* kDeviceH264Profile = "baseline";
constexpr const char* kDeviceH264Level = "3.0";

// Devices decode 4:2:0 pictures of 8 bits only: an encoder that can write them writes them,
// whatever the source's colour format (left alone, H.264 would keep a 4:4:4 or 4:2:2 source's).
AVPixelFormat DevicePixelFormat(const AVCodec* codec, AVPixelFormat source) {
  // An encoder that lists no formats is given the format the devices need.
  if (!codec->pix_fmts) return AV_PIX_FMT_YUV420P;
  for (const AVPixelFormat* format = codec->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
    if (*format == AV_PIX_FMT_YUV420P) return AV_PIX_FMT_YUV420P;
  return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, source, 0, nullptr);
}

// The list ends with 0. With 48000, 44100 and 32000 on offer, 37000 picks 32000; on a tie the
// earlier entry stays.
int NearestSampleRate(const AVCodec* codec, int rate) {
  if (!codec->supported_samplerates) return rate;
  int best = codec->supported_samplerates[0];
  for (const int* p = codec->supported_samplerates; *p; ++p)
    if (std::abs(*p - rate) < std::abs(best - rate)) best = *p;
  return best;
}

class Transcoder {
 public:
  Transcoder(const TaskRequest& request, TaskControl& control) : request_(request), control_(control) {}
  ~Transcoder();
  bool Run();

 private:
  // The state of one source while it is converted. It lives for a single pass of the loop in Run,
  // so decoders and sample counts start afresh with each input.
  struct Input {
    const CIInput* record = nullptr;
    std::unique_ptr<MediaSource> source;
    AVStream* video = nullptr;
    AVStream* audio = nullptr;
    CodecContextPtr videoDecoder;
    CodecContextPtr audioDecoder;
    AVStream* subtitle = nullptr;
    SubtitleOverlay subtitles;
    double start = 0;
    double end = kForever;
    // Both flags start as done and are cleared when a decoder is opened, so a missing stream never
    // holds up the loop in ProcessInput.
    bool videoDone = true;
    bool audioDone = true;
    double nextAudioTime = 0;
    std::int64_t audioSamplesIn = 0;  // output samples taken from this input
    // Minus infinity makes the first picture of each input due for a preview.
    double lastPreview = -kForever;
  };

  void Log(const std::string& line) {
    if (control_.log) control_.log(line + "\n");
  }
  // Returns false so that callers can log and leave in one statement.
  bool Fail(const std::string& reason) {
    Log("Error: " + reason);
    return false;
  }
  bool OpenInput(std::size_t index, Input* input);
  bool SetUpOutput(const Input& first);
  // Opens `encoder` with `options`, logging those it refuses, and adds its output stream.
  bool OpenEncoder(AVCodecContext* encoder, const AVCodec* codec, DictionaryOwner* options, const char* kind,
                   AVStream** stream);
  bool SetUpVideoEncoder(const Input& first);
  bool SetUpAudioEncoder(const Input& first);
  bool ProcessInput(Input* input);
  bool Decode(Input* input, AVCodecContext* decoder, const AVPacket* packet, bool video);
  bool HandleVideo(Input* input, AVFrame* frame);
  bool HandleAudio(Input* input, AVFrame* frame);
  bool ConvertAudio(Input* input, const std::uint8_t** data, int samples);
  // Buffers in `frame` for `samples` of the audio encoder's format; false when out of memory.
  bool AllocateAudio(AVFrame* frame, int samples);
  bool EncodeAudioFromFifo(bool final);
  bool PushAudio(FramePtr chunk);
  // Sound that starts after the range start is preceded by silence, so that it stays in step
  // with the pictures (what "-async 1" asks for).
  bool PadSilence(Input* input, double seconds);
  void AudioWork();
  bool FinishAudio(bool flush);
  bool Encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame);
  void SendPreview(const AVFrame* frame);
  void Progress(const Input& input, double sourceSeconds);

  // Held by reference: request and control must outlive the Transcoder.
  const TaskRequest& request_;
  TaskControl& control_;
  OutputSettings settings_;
  std::string outputPath_;
  std::string partPath_;  // the file being written; renamed to outputPath_ when complete
  OutputContextPtr output_;
  CodecContextPtr videoEncoder_;
  CodecContextPtr audioEncoder_;
  AVStream* videoOut_ = nullptr;
  AVStream* audioOut_ = nullptr;
  SwsPtr scaler_;
  SwsPtr previewScaler_;
  FramePtr scaled_;
  AudioResampler resampler_;  // into the audio encoder's format
  AudioFifoPtr fifo_;
  FramePtr audioFrame_;
  // Counts samples given to the encoder, in units of 1/sample_rate. It runs on across inputs,
  // which joins their sound without gaps in the timestamps.
  std::int64_t audioPts_ = 0;
  // The sound is encoded on a thread of its own, so that the picture encoder is fed while the
  // sound encoder works; converted samples pass to it through a bounded queue.
  std::thread audioThread_;
  std::mutex audioMutex_;  // guards audioChunks_, audioClosed_ and audioAbort_
  std::condition_variable audioChanged_;
  std::deque<FramePtr> audioChunks_;
  bool audioClosed_ = false;
  bool audioAbort_ = false;
  std::atomic<bool> audioFailed_{false};
  std::mutex muxMutex_;  // serialises writes to output_ from the two threads
  // The last output slot used, over all inputs; -1 before the first picture.
  std::int64_t lastVideoPts_ = -1;
  double offset_ = 0;   // output seconds of the inputs before the current one
  double covered_ = 0;  // output seconds of the current input so far
  // Set by either thread as soon as a packet is written; Run uses it to detect an empty result.
  std::atomic<bool> wroteFrames_{false};
  AVPixelFormat sourcePixelFormat_ = AV_PIX_FMT_NONE;
};

// The thread uses the members, and destroying a joinable std::thread would end the process, so it
// is stopped and joined first.
Transcoder::~Transcoder() { FinishAudio(false); }

// Opens the source, its decoders and its subtitles, then seeks to the start of the range. Problems
// with subtitles or seeking are only logged; the others fail the task.
bool Transcoder::OpenInput(std::size_t index, Input* input) {
  const CIInput& record = request_.inputs[index];
  input->record = &record;
  std::string path;
  if (!ReadPathField(record.path, &path)) return Fail("the source path is missing or too long");
  std::string error;
  // Handing over the stop flag lets a cancelled task break out of a blocking read.
  input->source = MediaSource::Open(path, &control_.stop, &error);
  if (!input->source) return Fail(error);
  // A stream id of -1 switches the kind off. Another id that matches nothing falls back to the
  // best stream of that kind.
  bool wantVideo = !settings_.audioOnly && record.videoStreamId != -1;
  if (wantVideo) input->video = input->source->FindStream(record.videoStreamId, AVMEDIA_TYPE_VIDEO, true);
  if (record.audioStreamId != -1)
    input->audio = input->source->FindStream(record.audioStreamId, AVMEDIA_TYPE_AUDIO, true);
  if (input->video) {
    input->videoDecoder = OpenDecoder(input->video, &error);
    if (!input->videoDecoder) return Fail(error);
    input->videoDone = false;
  }
  if (input->audio) {
    input->audioDecoder = OpenDecoder(input->audio, &error);
    if (!input->audioDecoder) return Fail(error);
    input->audioDone = false;
  }
  if (!input->video && !input->audio) return Fail("no stream to convert in " + path);
  if (input->video && record.subtitleStreamId != -1) {
    // No fallback here: drawing a different language than the one chosen would be worse than
    // drawing none.
    input->subtitle = input->source->FindStream(record.subtitleStreamId, AVMEDIA_TYPE_SUBTITLE, false);
    std::vector<std::uint32_t> palette;
    if (input->source->disc()) palette = input->source->disc()->title().palette;
    if (!input->subtitle) {
      Log("Warning: no subtitle stream " + std::to_string(record.subtitleStreamId));
    } else if (!input->subtitles.Open(input->subtitle, input->source->StartTime(), palette, &error)) {
      Log("Warning: subtitles are not drawn: " + error);
      input->subtitle = nullptr;
    }
  }
  // Copies: the packed record's doubles may lie off their natural alignment.
  const double start = record.rangeStart, length = record.rangeLength;
  input->start = std::max(0.0, start);
  // A length of zero or less converts up to the end of the source.
  input->end = length > 0 ? input->start + length : kForever;
  input->nextAudioTime = input->start;
  // Failure is tolerable: reading goes on from where the source stands, and the frame handlers
  // drop what lies before the range.
  if (input->start > 0 && !input->source->SeekTo(input->start)) Log("Warning: cannot seek in " + path);
  Log("Input: " + path);
  return true;
}

bool Transcoder::OpenEncoder(AVCodecContext* encoder, const AVCodec* codec, DictionaryOwner* options,
                             const char* kind, AVStream** stream) {
  // FFmpeg removes the options it accepts from the dictionary, so what remains afterwards are the
  // refused ones.
  int result = avcodec_open2(encoder, codec, &options->dict);
  if (result < 0)
    return Fail(std::string("cannot open the ") + kind + " encoder " + codec->name + ": " + AvError(result));
  for (const AVDictionaryEntry* e = nullptr; (e = av_dict_get(options->dict, "", e, AV_DICT_IGNORE_SUFFIX));)
    Log(std::string("Refused converter parameter: ") + e->key + " " + e->value);
  *stream = avformat_new_stream(output_.get(), nullptr);
  // Copied after opening, because an encoder may fill in its header data only then.
  if (!*stream || avcodec_parameters_from_context((*stream)->codecpar, encoder) < 0)
    return Fail(std::string("cannot add the ") + kind + " stream");
  (*stream)->time_base = encoder->time_base;
  return true;
}

bool Transcoder::SetUpVideoEncoder(const Input& first) {
  const AVCodec* codec = FindEncoder(settings_.videoCodec, AVMEDIA_TYPE_VIDEO, output_->oformat->video_codec);
  if (!codec) return Fail("no video encoder \"" + settings_.videoCodec + "\"");
  const AVCodecContext* decoder = first.videoDecoder.get();
  CodecContextPtr encoder(avcodec_alloc_context3(codec));
  if (!encoder) return Fail("out of memory");
  int sourceWidth = decoder->width, sourceHeight = decoder->height;
  int width = settings_.width > 0 ? settings_.width : sourceWidth;
  int height = settings_.height > 0 ? settings_.height : sourceHeight;
  // 4:2:0 needs even sizes: a width of 853 becomes 852.
  encoder->width = std::max(2, width & ~1);
  encoder->height = std::max(2, height & ~1);

  AVRational rate = settings_.frameRate;
  // Tried in turn: the wanted rate, the source's average, its base rate, and finally 25. A rate
  // above 240 is taken as a by-product of the timestamp unit, not as a real picture rate.
  if (rate.num <= 0) rate = first.video->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = first.video->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 240) rate = {25, 1};
  if (codec->supported_framerates)
    rate = codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
  // One tick is one picture, so the timestamps that HandleVideo computes are plain slot numbers.
  encoder->time_base = av_inv_q(rate);
  encoder->framerate = rate;

  sourcePixelFormat_ = decoder->pix_fmt;
  encoder->pix_fmt = DevicePixelFormat(codec, decoder->pix_fmt);
  // Keep the source's display aspect on the new picture size.
  AVRational sar = decoder->sample_aspect_ratio.num > 0 ? decoder->sample_aspect_ratio : AVRational{1, 1};
  // Example: 720x576 with pixels of 16:15, scaled to 640x480, gives 5529600:5529600, so the output
  // pixels are square.
  av_reduce(&encoder->sample_aspect_ratio.num, &encoder->sample_aspect_ratio.den,
            std::int64_t(sourceWidth) * sar.num * encoder->height,
            std::int64_t(sourceHeight) * sar.den * encoder->width, 255);
  if (settings_.videoBitRate > 0) encoder->bit_rate = settings_.videoBitRate;
  // Asks for a fixed quality; FF_QP2LAMBDA converts the quantiser to the unit that global_quality
  // expects.
  if (settings_.extra.videoQuality) {
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * *settings_.extra.videoQuality;
  }
  // 0 lets the encoder choose its number of threads.
  encoder->thread_count = settings_.extra.threads.value_or(0);
  // Such containers keep the codec's setup data in their header, so the encoder must provide it
  // separately instead of within the packets.
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  DictionaryOwner options;
  for (const auto& [name, value] : settings_.extra.videoOptions)
    av_dict_set(&options.dict, name.c_str(), value.c_str(), 0);
  if (codec->id == AV_CODEC_ID_H264) {
    // What every device of the profiles decodes, unless the profile names its own.
    av_dict_set(&options.dict, "profile", kDeviceH264Profile, AV_DICT_DONT_OVERWRITE);
    av_dict_set(&options.dict, "level", kDeviceH264Level, AV_DICT_DONT_OVERWRITE);
  }
  if (!OpenEncoder(encoder.get(), codec, &options, "video", &videoOut_)) return false;
  videoOut_->avg_frame_rate = rate;
  videoOut_->sample_aspect_ratio = encoder->sample_aspect_ratio;
  videoEncoder_ = std::move(encoder);
  return true;
}

// Picks a rate, channel layout and sample format that the encoder accepts, then sets the resampler
// and the FIFO to exactly these, since samples pass between them without another conversion.
bool Transcoder::SetUpAudioEncoder(const Input& first) {
  const AVCodec* codec = FindEncoder(settings_.audioCodec, AVMEDIA_TYPE_AUDIO, output_->oformat->audio_codec);
  if (!codec) return Fail("no audio encoder \"" + settings_.audioCodec + "\"");
  const AVCodecContext* decoder = first.audioDecoder.get();
  CodecContextPtr encoder(avcodec_alloc_context3(codec));
  if (!encoder) return Fail("out of memory");
  int rate = settings_.sampleRate > 0 ? settings_.sampleRate : decoder->sample_rate;
  encoder->sample_rate = NearestSampleRate(codec, rate > 0 ? rate : 44100);
  int channels = settings_.channels > 0 ? settings_.channels : decoder->ch_layout.nb_channels;
  if (channels <= 0) channels = 2;
  av_channel_layout_default(&encoder->ch_layout, channels);
  // If the encoder lists its layouts and the default one for this channel count is not among them,
  // its first is taken and the resampler remixes to it.
  if (codec->ch_layouts) {
    bool supported = false;
    for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l)
      supported = supported || av_channel_layout_compare(l, &encoder->ch_layout) == 0;
    if (!supported) {
      av_channel_layout_uninit(&encoder->ch_layout);
      av_channel_layout_copy(&encoder->ch_layout, &codec->ch_layouts[0]);
    }
  }
  encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  if (settings_.audioBitRate > 0) encoder->bit_rate = settings_.audioBitRate;
  encoder->time_base = {1, encoder->sample_rate};
  encoder->thread_count = settings_.extra.threads.value_or(0);
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  DictionaryOwner options;
  for (const auto& [name, value] : settings_.extra.audioOptions)
    av_dict_set(&options.dict, name.c_str(), value.c_str(), 0);
  if (!OpenEncoder(encoder.get(), codec, &options, "audio", &audioOut_)) return false;
  resampler_.SetOutput(encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate);
  // 4096 samples is just the starting size; the FIFO grows when more is written.
  fifo_.reset(av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 4096));
  audioFrame_ = MakeFrame();
  if (!fifo_ || !audioFrame_) return Fail("out of memory");
  // Assigned last, as Run and the handlers take a set audioEncoder_ to mean that sound is ready to
  // be encoded.
  audioEncoder_ = std::move(encoder);
  return true;
}

// Encoders come first, then the file, the tags and the header: the muxer needs its streams and
// metadata complete when the header is written.
bool Transcoder::SetUpOutput(const Input& first) {
  AVFormatContext* context = nullptr;
  // Without a muxer name FFmpeg chooses the format by the extension of the output path.
  int result = avformat_alloc_output_context2(
      &context, nullptr, settings_.muxer.empty() ? nullptr : settings_.muxer.c_str(), outputPath_.c_str());
  if (result < 0 || !context) return Fail("unknown output format \"" + settings_.muxer + "\"");
  output_.reset(context);
  // A container that takes no pictures, such as a pure sound format, gets no video encoder; Run
  // then drops the video stream of each input.
  if (first.video && output_->oformat->video_codec != AV_CODEC_ID_NONE && !SetUpVideoEncoder(first))
    return false;
  if (first.audio && output_->oformat->audio_codec != AV_CODEC_ID_NONE && !SetUpAudioEncoder(first))
    return false;
  if (!videoEncoder_ && !audioEncoder_) return Fail("the output format takes none of the source's streams");
  if (!(output_->oformat->flags & AVFMT_NOFILE)) {
    DictionaryOwner options;
    av_dict_set(&options.dict, "protocol_whitelist", kOutputProtocolAllowList, 0);
    AVIOInterruptCB interrupt{
        [](void* stop) { return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0; }, &control_.stop};
    // A new file beside the output: an existing file there stays whole until the task is done.
    std::vector<char> name(outputPath_.begin(), outputPath_.end());
    const std::string suffix = ".part-XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    // mkstemp replaces the X's and creates a file that did not exist before. Being in the same
    // directory, it can later be renamed over the target in one step.
    int fd = mkstemp(name.data());
    if (fd < 0) return Fail("cannot create a file beside " + outputPath_);
    partPath_ = name.data();
    // mkstemp makes the file private; a finished output is as readable as any new file (the
    // umask is not read: reading it means setting it, which races with other threads).
    fchmod(fd, 0644);
    close(fd);
    result =
        avio_open2(&output_->pb, ("file:" + partPath_).c_str(), AVIO_FLAG_WRITE, &interrupt, &options.dict);
    if (result < 0) return Fail("cannot create " + outputPath_ + ": " + AvError(result));
  }
  CopyTags(first.source->format(), first.audio, output_.get());
  // The muxer may change the streams' time bases here, which is why Encode rescales each packet.
  result = avformat_write_header(output_.get(), nullptr);
  if (result < 0) return Fail("cannot write the output header: " + AvError(result));
  return true;
}

// Sound and picture times arrive interleaved and slightly out of step, so the larger one is kept
// and the reported position does not move backwards within an input.
void Transcoder::Progress(const Input& input, double sourceSeconds) {
  double within = std::clamp(sourceSeconds - input.start, 0.0, input.end - input.start);
  covered_ = std::max(covered_, within);
  control_.seconds = offset_ + covered_;
}

// Sends one frame and writes out the packets that become ready; a null frame drains the encoder.
// Both threads call this, each with its own encoder, and only the write to the shared muxer is
// locked.
bool Transcoder::Encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame) {
  int result = avcodec_send_frame(encoder, frame);
  if (result < 0 && result != AVERROR_EOF) return Fail("encoding failed: " + AvError(result));
  PacketPtr packet = MakePacket();
  while (true) {
    result = avcodec_receive_packet(encoder, packet.get());
    // The encoder wants more input or is fully drained; neither is an error.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) return Fail("encoding failed: " + AvError(result));
    // Example: slot 50 at 1/25 becomes 25600 in a stream that counts in 1/12800.
    av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    {
      std::lock_guard<std::mutex> lock(muxMutex_);
      result = av_interleaved_write_frame(output_.get(), packet.get());
    }
    if (result < 0) return Fail("cannot write the output: " + AvError(result));
    wroteFrames_ = true;
  }
}

void Transcoder::SendPreview(const AVFrame* frame) {
  const int width = control_.previewWidth, height = control_.previewHeight;
  if (!control_.frame || width <= 0 || height <= 0) return;
  // The picture keeps the output's display aspect, centred on black within the preview area.
  const AVRational sar =
      videoEncoder_->sample_aspect_ratio.num > 0 ? videoEncoder_->sample_aspect_ratio : AVRational{1, 1};
  const PreviewPlace place = FitPreview(width, height, std::int64_t(videoEncoder_->width) * sar.num,
                                        std::int64_t(videoEncoder_->height) * sar.den);
  // The cached call reuses or frees the old context itself, so ownership is released to it and the
  // result is taken back.
  previewScaler_.reset(sws_getCachedContext(
      previewScaler_.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
      place.width, place.height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!previewScaler_) return;
  // Zeroed memory is black in BGR24, which gives the bars around the picture.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  // Writing starts at the picture's top left corner while the stride spans the full area, so the
  // scaler leaves the bars untouched.
  std::uint8_t* planes[4] = {pixels.data() + (static_cast<std::size_t>(place.top) * width + place.left) * 3,
                             nullptr, nullptr, nullptr};
  int strides[4] = {width * 3, 0, 0, 0};
  sws_scale(previewScaler_.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
  control_.frame(std::move(pixels));
}

// Takes a decoded picture through range check, slot choice, subtitles, crop, preview and scaling
// to the encoder. Pictures that are not needed return true, since dropping them is no failure.
bool Transcoder::HandleVideo(Input* input, AVFrame* frame) {
  if (!videoEncoder_) return true;
  std::int64_t timestamp =
      frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
  if (timestamp == AV_NOPTS_VALUE) return true;
  double t = input->source->Seconds(input->video, timestamp);
  // The tolerance of a microsecond keeps rounding from dropping a picture exactly on the start, or
  // from taking one exactly on the end.
  if (t < input->start - 1e-6) return true;
  if (t >= input->end - 1e-6) {
    input->videoDone = true;
    return true;
  }
  Progress(*input, t);
  // Each picture takes the output slot it falls in; the small bias keeps pictures that lie
  // exactly on a slot border from colliding through rounding.
  std::int64_t pts = static_cast<std::int64_t>(
      std::floor((t - input->start + offset_) / av_q2d(videoEncoder_->time_base) + 1e-3));
  // Example: a 50 fps source at 25 fps output has pictures at 0, 0.02 and 0.04 s, which fall in
  // slots 0, 0 and 1; the second is dropped. Timestamps sent to the encoder thus always rise.
  if (pts <= lastVideoPts_) return true;  // more pictures than the output rate takes
  lastVideoPts_ = pts;

  // Before cropping, because subtitle positions refer to the whole source picture.
  if (input->subtitle && !input->subtitles.Draw(frame, t)) return Fail("out of memory");
  const PictureRect& rect = input->record->picture;
  if (rect.enabled && rect.right > rect.left && rect.bottom > rect.top) {
    // The rectangle is in output coordinates; crop the source by its share of the picture.
    double sx = double(frame->width) / videoEncoder_->width,
           sy = double(frame->height) / videoEncoder_->height;
    // The limits keep at least 2 pixels each way, inside the frame. Example: output width 320,
    // source width 640, rectangle 10 to 310: the source is cut to 20 to 620.
    int left = std::clamp(int(rect.left * sx), 0, frame->width - 2);
    int top = std::clamp(int(rect.top * sy), 0, frame->height - 2);
    int right = std::clamp(int(rect.right * sx), left + 2, frame->width);
    int bottom = std::clamp(int(rect.bottom * sy), top + 2, frame->height);
    frame->crop_left = left;
    frame->crop_top = top;
    frame->crop_right = frame->width - right;
    frame->crop_bottom = frame->height - bottom;
    // Applying the crop changes the frame's size and data pointers, so preview and scaler below
    // see only the cut part. The flag allows an exact left edge instead of one rounded for
    // alignment.
    av_frame_apply_cropping(frame, AV_FRAME_CROP_UNALIGNED);
  }
  if (control_.preview && t - input->lastPreview >= kPreviewInterval) {
    input->lastPreview = t;
    SendPreview(frame);
  }

  const AVFrame* source = frame;
  // A picture that already has the encoder's size and format goes through without a copy.
  if (frame->width != videoEncoder_->width || frame->height != videoEncoder_->height ||
      frame->format != videoEncoder_->pix_fmt) {
    scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                       static_cast<AVPixelFormat>(frame->format), videoEncoder_->width,
                                       videoEncoder_->height, videoEncoder_->pix_fmt, SWS_BICUBIC, nullptr,
                                       nullptr, nullptr));
    if (!scaler_) return Fail("cannot scale the picture");
    if (!scaled_) {
      scaled_ = MakeFrame();
      scaled_->format = videoEncoder_->pix_fmt;
      scaled_->width = videoEncoder_->width;
      scaled_->height = videoEncoder_->height;
      if (av_frame_get_buffer(scaled_.get(), 0) < 0) return Fail("out of memory");
    }
    // The encoder may still hold a reference to the previous picture; the frame then gets a new
    // buffer instead of being overwritten underneath it.
    if (av_frame_make_writable(scaled_.get()) < 0) return Fail("out of memory");
    sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, scaled_->data,
              scaled_->linesize);
    source = scaled_.get();
  }
  AVFrame* out = const_cast<AVFrame*>(source);
  out->pts = pts;
  // Clears the source's picture type, which the encoder would otherwise take as a demand for that
  // type.
  out->pict_type = AV_PICTURE_TYPE_NONE;
  out->sample_aspect_ratio = videoEncoder_->sample_aspect_ratio;
  return Encode(videoEncoder_.get(), videoOut_, out);
}

bool Transcoder::AllocateAudio(AVFrame* frame, int samples) {
  const AVCodecContext* encoder = audioEncoder_.get();
  frame->format = encoder->sample_fmt;
  frame->sample_rate = encoder->sample_rate;
  av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
  frame->nb_samples = samples;
  return av_frame_get_buffer(frame, 0) >= 0;
}

// Cuts the queued samples into frames of the size the encoder needs. With 1024 per frame, 2500
// samples give two frames and leave 452 for the next call. With `final` set, the rest goes out
// too. Runs on the sound thread.
bool Transcoder::EncodeAudioFromFifo(bool final) {
  AVCodecContext* encoder = audioEncoder_.get();
  int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
  bool variable = encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
  bool smallLast = encoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
  while (av_audio_fifo_size(fifo_.get()) >= frameSize || (final && av_audio_fifo_size(fifo_.get()) > 0)) {
    int available = av_audio_fifo_size(fifo_.get());
    int take = std::min(available, frameSize);
    // An encoder that takes neither variable nor short last frames gets the last one filled with
    // silence: 452 samples become 1024.
    int samples = (take < frameSize && !variable && !smallLast) ? frameSize : take;
    av_frame_unref(audioFrame_.get());
    if (!AllocateAudio(audioFrame_.get(), samples)) return Fail("out of memory");
    if (samples > take)
      av_samples_set_silence(audioFrame_->data, take, samples - take, encoder->ch_layout.nb_channels,
                             encoder->sample_fmt);
    av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(audioFrame_->data), take);
    audioFrame_->pts = audioPts_;
    // Advances by the real samples, not by the padding.
    audioPts_ += take;
    if (!Encode(encoder, audioOut_, audioFrame_.get())) return false;
  }
  return true;
}

// Resamples a piece of sound, cuts it at the end of the range and queues it. Null data with 0
// samples fetches what the resampler still holds.
bool Transcoder::ConvertAudio(Input* input, const std::uint8_t** data, int samples) {
  AVCodecContext* encoder = audioEncoder_.get();
  // The resampler may keep samples back for its filter, so a result of 0 is normal.
  int got = resampler_.Convert(data, samples);
  if (got == AVERROR(ENOMEM)) return Fail("out of memory");
  if (got < 0) return Fail("cannot resample the sound: " + AvError(got));
  if (got == 0) return true;
  // Output samples that still fit the range. Example: 10 s at 44100 Hz allows 441000; after 440000
  // taken, 1000 remain, and of a piece of 1024 the last 24 are cut.
  std::int64_t limit =
      input->end < kForever
          ? std::llround((input->end - input->start) * encoder->sample_rate) - input->audioSamplesIn
          : std::numeric_limits<std::int64_t>::max();
  int accept = static_cast<int>(std::clamp<std::int64_t>(got, 0, std::max<std::int64_t>(limit, 0)));
  // Marks the sound as finished once the range is full. A piece that fills it exactly sets nothing
  // yet; the next one finds a limit of 0 and does.
  if (accept < got || limit <= 0) input->audioDone = input->end < kForever && accept >= limit;
  if (accept <= 0) return true;
  // A frame of its own, as the resampler's output buffer is used again while the sound thread may
  // still be reading this one.
  FramePtr chunk = MakeFrame();
  if (!chunk || !AllocateAudio(chunk.get(), accept)) return Fail("out of memory");
  av_samples_copy(chunk->extended_data, resampler_.output(), 0, 0, accept, encoder->ch_layout.nb_channels,
                  encoder->sample_fmt);
  input->audioSamplesIn += accept;
  covered_ = std::max(covered_, double(input->audioSamplesIn) / encoder->sample_rate);
  return PushAudio(std::move(chunk));
}

bool Transcoder::PadSilence(Input* input, double seconds) {
  AVCodecContext* encoder = audioEncoder_.get();
  std::int64_t wanted = std::llround(seconds * encoder->sample_rate);
  // Silence must not run past the range either, when the sound begins only after its end.
  if (input->end < kForever)
    wanted = std::min<std::int64_t>(wanted, std::llround((input->end - input->start) * encoder->sample_rate));
  if (wanted <= 0) return true;
  FramePtr chunk = MakeFrame();
  if (!chunk || !AllocateAudio(chunk.get(), static_cast<int>(wanted))) return Fail("out of memory");
  av_samples_set_silence(chunk->extended_data, 0, chunk->nb_samples, encoder->ch_layout.nb_channels,
                         encoder->sample_fmt);
  // Counted like real sound, so ConvertAudio's limit still holds and HandleAudio does not pad
  // again.
  input->audioSamplesIn += wanted;
  return PushAudio(std::move(chunk));
}

// Waits while 64 chunks are queued, which bounds memory when the sound encoder is slower than
// reading. False means that the sound thread failed; it has already logged why.
bool Transcoder::PushAudio(FramePtr chunk) {
  constexpr std::size_t kMaxChunks = 64;
  std::unique_lock<std::mutex> lock(audioMutex_);
  audioChanged_.wait(lock,
                     [this] { return audioChunks_.size() < kMaxChunks || audioFailed_ || control_.stop; });
  if (audioFailed_) return false;
  audioChunks_.push_back(std::move(chunk));
  // Unlocked before notifying, so that the woken thread can take the mutex at once.
  lock.unlock();
  audioChanged_.notify_all();
  return true;
}

// Body of the sound thread. After setup, the FIFO, its frame and audioPts_ are used here alone and
// need no lock; the queue is the only way in.
void Transcoder::AudioWork() {
  LogScope scope([this](const std::string& line) {
    if (control_.log) control_.log(line);
  });
  bool ok = true;
  // An exception leaving a thread's function would end the whole process, so it is turned into an
  // ordinary failure.
  try {
    while (ok) {
      FramePtr chunk;
      {
        std::unique_lock<std::mutex> lock(audioMutex_);
        audioChanged_.wait(lock, [this] { return !audioChunks_.empty() || audioClosed_ || audioAbort_; });
        // An abort leaves queued chunks unencoded, while closing lets them drain first.
        if (audioAbort_) return;
        if (audioChunks_.empty()) break;  // closed and drained
        chunk = std::move(audioChunks_.front());
        audioChunks_.pop_front();
      }
      // Tells a waiting PushAudio that there is room again.
      audioChanged_.notify_all();
      ok = av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(chunk->extended_data),
                               chunk->nb_samples) == chunk->nb_samples ||
           Fail("out of memory");
      ok = ok && EncodeAudioFromFifo(false);
    }
    // Encodes the incomplete last frame, then drains the encoder with a null frame.
    ok = ok && EncodeAudioFromFifo(true) && Encode(audioEncoder_.get(), audioOut_, nullptr);
  } catch (...) {
    ok = Fail("the sound encoder failed");
  }
  if (!ok) {
    {
      // Set under the lock: a picture thread between its check and its wait in PushAudio
      // would otherwise miss the wake-up and wait for ever.
      std::lock_guard<std::mutex> lock(audioMutex_);
      audioFailed_ = true;
    }
    audioChanged_.notify_all();
  }
}

// With `flush` the queue is encoded to its end; without it the thread leaves as soon as it sees
// the flag. Either way it is joined on return. A further call, as from the destructor, finds
// nothing to join and returns true.
bool Transcoder::FinishAudio(bool flush) {
  if (!audioThread_.joinable()) return true;
  {
    std::lock_guard<std::mutex> lock(audioMutex_);
    audioClosed_ = true;
    audioAbort_ = !flush;
  }
  audioChanged_.notify_all();
  audioThread_.join();
  return !audioFailed_;
}

// Places decoded sound on the source's clock, trims or pads it at the start of the range and
// passes it to ConvertAudio, which trims the end.
bool Transcoder::HandleAudio(Input* input, AVFrame* frame) {
  if (!audioEncoder_ || input->audioDone) return true;
  int rate = frame->sample_rate > 0 ? frame->sample_rate : input->audioDecoder->sample_rate;
  if (rate <= 0 || frame->nb_samples <= 0) return true;
  // Sound without a timestamp is taken to follow directly on the piece before it.
  double t0 =
      frame->pts != AV_NOPTS_VALUE ? input->source->Seconds(input->audio, frame->pts) : input->nextAudioTime;
  input->nextAudioTime = t0 + double(frame->nb_samples) / rate;
  // The piece ends before the range begins, as happens after a seek that lands early.
  if (input->nextAudioTime <= input->start) return true;
  if (t0 >= input->end) {
    input->audioDone = true;
    return true;
  }
  Progress(*input, t0);
  // Only the first sound of an input is padded. Example: a start 0.5 s late at 44100 Hz puts 22050
  // silent samples in front; a delay up to kLateSound is ignored.
  if (input->audioSamplesIn == 0 && t0 > input->start + kLateSound && !PadSilence(input, t0 - input->start))
    return false;
  // Counted in source samples, before resampling: a range from 10.00 s and a piece at 9.99 s with
  // 48000 Hz skip 480 samples.
  int skip = t0 < input->start ? static_cast<int>(std::llround((input->start - t0) * rate)) : 0;
  skip = std::clamp(skip, 0, frame->nb_samples);

  if (!resampler_.Follow(frame, rate)) return Fail("cannot set up the resampler");
  AudioResampler::InputPlanes planes;
  if (!resampler_.Slice(frame, skip, &planes)) return Fail("too many channels");
  return ConvertAudio(input, planes.data(), frame->nb_samples - skip);
}

// Feeds one packet, or null to drain the decoder, and passes on each frame that comes out.
// Decoding errors are only logged; false comes from the handlers, whose failures end the task.
bool Transcoder::Decode(Input* input, AVCodecContext* decoder, const AVPacket* packet, bool video) {
  int result = avcodec_send_packet(decoder, packet);
  if (result < 0 && result != AVERROR_EOF) {
    // A damaged packet costs its pictures or sound, not the task.
    Log("Warning: " + AvError(result));
    return true;
  }
  FramePtr frame = MakeFrame();
  while (true) {
    result = avcodec_receive_frame(decoder, frame.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      Log("Warning: " + AvError(result));
      return true;
    }
    bool ok = video ? HandleVideo(input, frame.get()) : HandleAudio(input, frame.get());
    av_frame_unref(frame.get());
    if (!ok) return false;
  }
}

// Reads one input until both streams have passed the range end or the source ends, then drains the
// decoders and moves offset_ on for the next input.
bool Transcoder::ProcessInput(Input* input) {
  covered_ = 0;
  PacketPtr packet = MakePacket();
  AVFormatContext* format = input->source->format();
  while (!(input->videoDone && input->audioDone)) {
    control_.WaitWhilePaused();
    // Checked for each packet, right after a possible pause. A failed sound thread ends the task
    // here even if no more sound would be queued.
    if (control_.stop || audioFailed_) return false;
    int result = av_read_frame(format, packet.get());
    if (result < 0) {
      if (control_.stop) return false;
      if (result != AVERROR_EOF) Log("Warning: reading stopped: " + AvError(result));
      // A read error ends this input like a normal end, so what was read so far is kept.
      break;
    }
    bool ok = true;
    if (input->video && packet->stream_index == input->video->index && !input->videoDone)
      ok = Decode(input, input->videoDecoder.get(), packet.get(), true);
    else if (input->audio && packet->stream_index == input->audio->index && !input->audioDone)
      ok = Decode(input, input->audioDecoder.get(), packet.get(), false);
    else if (input->subtitle && packet->stream_index == input->subtitle->index)
      input->subtitles.Decode(packet.get(), input->subtitle);
    av_packet_unref(packet.get());
    if (!ok) return false;
  }
  // Decoders hold frames back for reordering and threading; without this the last pictures would
  // be lost. Not needed when the range end was already passed.
  if (input->video && !input->videoDone && !Decode(input, input->videoDecoder.get(), nullptr, true))
    return false;
  if (input->audio && !input->audioDone) {
    if (!Decode(input, input->audioDecoder.get(), nullptr, false)) return false;
    // What the resampler still holds belongs to the range unless the range is full.
    if (resampler_.ready() && !input->audioDone && !ConvertAudio(input, nullptr, 0)) return false;
  }
  if (control_.stop) return false;
  // End of the last picture's slot: at 25 fps, slot 249 ends at 10 s. If the sound covers 10.02 s,
  // the next input starts at 10.02, so neither stream overlaps.
  double videoSeconds = videoEncoder_ ? (lastVideoPts_ + 1) * av_q2d(videoEncoder_->time_base) - offset_ : 0;
  offset_ += std::max(covered_, videoSeconds);
  return true;
}

// Conducts the whole task. The first failure clears `ok`, the remaining steps are skipped, and the
// clean-up at the end still runs.
bool Transcoder::Run() {
  LogScope scope([this](const std::string& line) {
    if (control_.log) control_.log(line);
  });
  settings_ = ReadSettings(request_.output.format);
  for (const std::string& piece : settings_.extra.refused) Log("Refused converter parameter: " + piece);
  if (!ReadPathField(request_.output.outputPath, &outputPath_))
    return Fail("the output path is missing or too long");
  if (request_.inputs.empty()) return Fail("no input");
  struct stat target;
  // Compares device and inode instead of the text of the paths, so links and different spellings
  // of the same file are found. A source that is no file on disk fails stat and is passed over.
  if (stat(outputPath_.c_str(), &target) == 0) {
    for (const CIInput& input : request_.inputs) {
      struct stat source;
      std::string path;
      if (ReadPathField(input.path, &path) && stat(path.c_str(), &source) == 0 &&
          source.st_dev == target.st_dev && source.st_ino == target.st_ino)
        return Fail("the output would overwrite its source " + path);
    }
  }

  bool ok = true;
  for (std::size_t i = 0; ok && i < request_.inputs.size(); ++i) {
    Input input;
    ok = OpenInput(i, &input);
    // Size, rates and formats that the task leaves open are thus taken from the first input; later
    // ones are converted to match.
    if (ok && i == 0) ok = SetUpOutput(input);
    if (ok) {
      // Streams the output does not take are not decoded, and need not reach the range end.
      if (!videoEncoder_) {
        input.video = nullptr;
        input.subtitle = nullptr;
        input.videoDone = true;
      }
      if (!audioEncoder_) {
        input.audio = nullptr;
        input.audioDone = true;
      }
    }
    // Started only now, since the thread needs the encoder and a written header, and before the
    // first sound can be queued.
    if (ok && i == 0 && audioEncoder_) audioThread_ = std::thread(&Transcoder::AudioWork, this);
    if (ok) ok = ProcessInput(&input);
  }
  // Called even after a failure, so that the thread is gone before the output is released; it
  // comes first in the expression for that reason.
  ok = FinishAudio(ok) && ok;
  // Pictures still held in the encoder must be written before the trailer.
  if (ok && videoEncoder_) ok = Encode(videoEncoder_.get(), videoOut_, nullptr);
  if (ok && !wroteFrames_) ok = Fail("nothing in the range to convert");
  if (ok) {
    int result = av_write_trailer(output_.get());
    if (result < 0) ok = Fail("cannot finish the output: " + AvError(result));
  }
  if (ok && output_ && !(output_->oformat->flags & AVFMT_NOFILE)) {
    // Closed explicitly because buffered data is written here; a full disk may show only now, and
    // the result must not replace the target then.
    int result = avio_closep(&output_->pb);
    if (result < 0) ok = Fail("cannot write the output: " + AvError(result));
  }
  output_.reset();
  if (ok && !partPath_.empty() && rename(partPath_.c_str(), outputPath_.c_str()) != 0)
    ok = Fail("cannot write " + outputPath_);
  // A failed or stopped task leaves the previous output, if there was one, as it was.
  if (!ok && !partPath_.empty()) unlink(partPath_.c_str());
  if (ok) Log("Done: " + outputPath_);
  if (!ok && control_.stop) Log("Stopped: " + outputPath_);
  return ok;
}

}  // namespace

// Blocks until the task is finished, failed or stopped; the sound thread has ended by the time it
// returns.
bool RunTask(const TaskRequest& request, TaskControl& control) {
  Transcoder transcoder(request, control);
  return transcoder.Run();
}

}  // namespace ffmedia
