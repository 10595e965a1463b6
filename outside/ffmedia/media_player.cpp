/*
 * Plays one source: a decode thread fills a sound queue and a picture queue, SDL's audio callback
 * empties the first, and the decode thread delivers pictures as they fall due. Sound, when
 * present, drives the clock; otherwise wall time does. The queues, clock fields and state flags
 * are shared under mutex_, while the source and the decoders belong to the decode thread once Open
 * has started it. A seek is therefore just a request that this thread picks up. Close stops the
 * sound device and the thread before the members they use are destroyed.
 */
#include "outside/ffmedia/media_player.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "outside/ffmedia/fixed_text.h"
#include "outside/ffmedia/media_log.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace ffmedia {
namespace {

constexpr double kSoundAhead = 0.5;     // seconds of sound decoded ahead of the speaker
constexpr std::size_t kMaxFrames = 48;  // pictures decoded ahead, at most
// Upper limit on how long the decode thread sleeps, and so on how late it notices a picture that
// has fallen due.
constexpr auto kIdleWait = std::chrono::milliseconds(10);
// About 23 ms of sound per callback at 44100 Hz.
constexpr int kDeviceSamples = 1024;

}  // namespace

MediaPlayer::~MediaPlayer() { Close(); }

void MediaPlayer::Log(const std::string& line) {
  if (events_) events_->OnLog((line + "\n").c_str());
}

// The thread starts after Init has finished, so it finds the members Init sets complete. If either
// step fails, the destructor runs Close, which copes with a half-built player.
std::unique_ptr<MediaPlayer> MediaPlayer::Open(const PreviewOpenRecord& record, std::string* log) {
  std::unique_ptr<MediaPlayer> player(new MediaPlayer);
  if (!player->Init(record, log)) return nullptr;
  try {
    player->thread_ = std::thread(&MediaPlayer::Run, player.get());
  } catch (...) {
    *log += "cannot start the player\n";
    return nullptr;
  }
  return player;
}

bool MediaPlayer::Init(const PreviewOpenRecord& record, std::string* log) {
  // While Init runs, FFmpeg's messages on this thread go into the caller's log.
  LogScope scope([log](const std::string& line) { *log += line; });
  events_ = record.events;
  std::string path;
  if (!ReadPathField(record.input.path, &path)) {
    *log += "the source path is missing or too long\n";
    return false;
  }
  std::string error;
  source_ = MediaSource::Open(path, &stop_, &error);
  if (!source_) {
    *log += error + "\n";
    return false;
  }
  // A stream id of -1 asks for playback without sound.
  if (record.input.audioStreamId != -1)
    audio_ = source_->FindStream(record.input.audioStreamId, AVMEDIA_TYPE_AUDIO, true);
  auto addTarget = [this](int width, int height,
                          void (FfPreviewEvent::*deliver)(const std::uint8_t*, std::int32_t)) {
    // A size of zero or less, or above 4096, drops that target without failing the open.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return;
    FrameTarget target;
    target.width = width;
    target.height = height;
    target.deliver = deliver;
    targets_.push_back(std::move(target));
  };
  addTarget(record.mainWidth, record.mainHeight, &FfPreviewEvent::OnFrame);
  if (record.crop) addTarget(record.cropWidth, record.cropHeight, &FfPreviewEvent::OnCropFrame);
  if (record.mark) addTarget(record.displayWidth, record.displayHeight, &FfPreviewEvent::OnMarkFrame);
  // Pictures are not decoded when there is no target to scale them for or no receiver to take
  // them.
  if (!targets_.empty() && events_)
    video_ = source_->FindStream(record.input.videoStreamId, AVMEDIA_TYPE_VIDEO, true);
  if (!audio_ && !video_) {
    *log += "nothing to play in " + path + "\n";
    return false;
  }
  if (audio_ && !(audioDecoder_ = OpenDecoder(audio_, &error))) {
    *log += error + "\n";
    return false;
  }
  if (video_ && !(videoDecoder_ = OpenDecoder(video_, &error))) {
    *log += error + "\n";
    return false;
  }
  double duration = source_->Duration();
  // Copies: the packed record's doubles may lie off their natural alignment.
  const double start = record.input.rangeStart, length = record.input.rangeLength;
  rangeStart_ = std::max(0.0, start);
  // A given length wins over the duration: start 10 and length 5 end at 15. With length 0 a
  // 60-second source ends at 60, and an unknown duration leaves the end open.
  rangeEnd_ = length > 0     ? rangeStart_ + length
              : duration > 0 ? duration
                             : std::numeric_limits<double>::infinity();

  if (audio_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      *log += std::string("no sound output: ") + SDL_GetError() + "\n";
      return false;
    }
    sdlAudio_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = audioDecoder_->sample_rate > 0 ? audioDecoder_->sample_rate : 44100;
    want.format = AUDIO_S16SYS;
    // Mono stays mono and anything wider is played as stereo: six channels become 2, and the
    // resampler mixes them down.
    want.channels = static_cast<Uint8>(std::clamp(audioDecoder_->ch_layout.nb_channels, 1, 2));
    want.samples = kDeviceSamples;
    want.callback = &MediaPlayer::AudioCallback;
    want.userdata = this;
    // With no changes allowed, SDL converts for the hardware itself and the callback gets the
    // requested format. The device opens paused, so no sound is taken before Play.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      *log += std::string("no sound output: ") + SDL_GetError() + "\n";
      return false;
    }
    rate_ = have.freq;
    channels_ = have.channels;
    // Bytes for half a second: 44100 Hz stereo gives 22050 frames * 2 channels * 2 bytes = 88200.
    capacity_ = static_cast<std::size_t>(rate_ * kSoundAhead) * static_cast<std::size_t>(channels_) * 2;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels_);
    resampler_.SetOutput(layout, AV_SAMPLE_FMT_S16, rate_);
    av_channel_layout_uninit(&layout);
  }
  Restart(rangeStart_);
  // Sent while the device is still paused, so the receiver knows the format before the first
  // samples arrive.
  if (audio_ && events_) events_->OnAudioFormat(rate_, channels_, 16);
  return true;
}

// Moves to a new time and forgets what was decoded for the old one. It runs in Init before the
// thread exists and afterwards on the decode thread, which is why the source and decoders need no
// lock here. failed_ is not reset, so a resampler failure outlasts a seek.
void MediaPlayer::Restart(double seconds) {
  if (seconds > 0 || source_->fromDisc())
    source_->SeekTo(seconds);
  else
    source_->SeekTo(0);
  // Drops frames the decoders still hold from the old position; it also lets a decoder that was
  // drained at the end accept packets again.
  if (audioDecoder_) avcodec_flush_buffers(audioDecoder_.get());
  if (videoDecoder_) avcodec_flush_buffers(videoDecoder_.get());
  std::lock_guard<std::mutex> lock(mutex_);
  sound_.clear();
  playedFrames_ = 0;
  // The target serves as the position until the first decoded sound or picture supplies its real
  // time.
  base_ = seconds;
  baseSet_ = false;
  wallPlayed_ = 0;
  wallStart_ = std::chrono::steady_clock::now();
  decodeEnded_ = false;
  frames_.clear();
  nextAudioTime_ = seconds;
  trimStart_ = seconds;
}

// Needs mutex_ held by the caller. With sound it counts sample frames handed to the device: base
// 10 and 22050 frames at 44100 Hz give 10.5. Missing sound thus holds the clock still. Without
// sound it adds up the time spent playing.
double MediaPlayer::ClockLocked() const {
  if (audio_) return base_ + (rate_ > 0 ? double(playedFrames_) / rate_ : 0);
  double running =
      playing_ ? std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count() : 0;
  return base_ + wallPlayed_ + running;
}

// Runs on SDL's audio thread, which must get its whole buffer filled.
void MediaPlayer::AudioCallback(void* self, Uint8* stream, int length) {
  auto* player = static_cast<MediaPlayer*>(self);
  std::size_t frameBytes = static_cast<std::size_t>(player->channels_) * 2;
  std::size_t copied = 0;
  {
    std::lock_guard<std::mutex> lock(player->mutex_);
    copied = std::min(static_cast<std::size_t>(length), player->sound_.size());
    // Cuts to whole sample frames so the channels stay in step: 1002 queued stereo bytes give
    // 1000, which is 250 frames.
    copied -= copied % frameBytes;
    std::copy_n(player->sound_.begin(), copied, stream);
    player->sound_.erase(player->sound_.begin(),
                         player->sound_.begin() + static_cast<std::ptrdiff_t>(copied));
    player->playedFrames_ += static_cast<std::int64_t>(copied / frameBytes);
  }
  // The rest becomes silence, which is not counted in playedFrames_.
  std::fill(stream + copied, stream + length, 0);
  player->changed_.notify_all();
  // Called after mutex_ is released, so a receiver may ask for the position from here.
  if (copied > 0 && player->events_)
    player->events_->OnAudioSamples(stream, static_cast<std::int32_t>(copied));
}

// Trims a decoded frame to the range being played, converts it to the device format and queues it.
void MediaPlayer::TakeAudio(AVFrame* frame) {
  int rate = frame->sample_rate > 0 ? frame->sample_rate : audioDecoder_->sample_rate;
  if (rate <= 0 || frame->nb_samples <= 0) return;
  // A frame without a timestamp is taken to follow directly on the previous one.
  double t0 = frame->pts != AV_NOPTS_VALUE ? source_->Seconds(audio_, frame->pts) : nextAudioTime_;
  nextAudioTime_ = t0 + double(frame->nb_samples) / rate;
  // A seek may land before the target; frames that end before it are dropped whole.
  if (nextAudioTime_ <= trimStart_) return;
  if (t0 >= rangeEnd_) {
    std::lock_guard<std::mutex> lock(mutex_);
    decodeEnded_ = true;
    return;
  }
  // Cuts the part before the start: at 48000 Hz, a 1024-sample frame at 9.99 with the start at 10
  // skips 480 samples and keeps 544.
  int skip = t0 < trimStart_ ? static_cast<int>(std::llround((trimStart_ - t0) * rate)) : 0;
  skip = std::clamp(skip, 0, frame->nb_samples);
  int keep = frame->nb_samples - skip;
  if (rangeEnd_ < std::numeric_limits<double>::infinity())
    keep = std::min<int>(keep, static_cast<int>(std::llround((rangeEnd_ - std::max(t0, trimStart_)) * rate)));
  if (keep <= 0) return;

  if (!resampler_.Follow(frame, rate)) {
    Log("Error: cannot set up the resampler");
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
    return;
  }
  AudioResampler::InputPlanes planes;
  if (!resampler_.Slice(frame, skip, &planes)) return;
  int got = resampler_.Convert(planes.data(), keep);
  if (got <= 0) return;
  const std::uint8_t* out = resampler_.output()[0];
  std::lock_guard<std::mutex> lock(mutex_);
  if (!baseSet_) {
    // The clock starts at the time of the first sound really queued, which may lie after the
    // requested one.
    base_ = std::max(t0, trimStart_);
    baseSet_ = true;
  }
  sound_.insert(sound_.end(), out, out + static_cast<std::ptrdiff_t>(got) * channels_ * 2);
}

// Queues a picture with its time for DeliverDueFrames.
void MediaPlayer::TakeVideo(AVFrame* frame) {
  std::int64_t timestamp =
      frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
  if (timestamp == AV_NOPTS_VALUE) return;
  double t = source_->Seconds(video_, timestamp);
  if (t >= rangeEnd_) {
    // With sound, a picture past the end does not stop decoding, since sound from before the end
    // may still follow in the file.
    if (!audio_) {
      std::lock_guard<std::mutex> lock(mutex_);
      decodeEnded_ = true;
    }
    return;
  }
  if (t < trimStart_ - 0.5) return;  // a picture shortly before the start still shows at it
  // A new reference to the same picture data, so DecodePacket can unref its own frame and reuse
  // it.
  FramePtr copy(av_frame_clone(frame));
  if (!copy) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!audio_ && !baseSet_) {
    base_ = std::max(t, trimStart_);
    baseSet_ = true;
  }
  // Pictures far ahead of the sound must not stall it: the oldest goes.
  if (frames_.size() >= kMaxFrames) frames_.pop_front();
  frames_.push_back({t, std::move(copy)});
}

void MediaPlayer::DeliverFrame(AVFrame* frame) {
  if (!events_) return;
  for (FrameTarget& target : targets_) {
    // sws_getCachedContext either returns the old context or frees it and makes another, so
    // ownership is released to it first.
    target.scaler.reset(sws_getCachedContext(
        target.scaler.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        target.width, target.height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!target.scaler) continue;
    int stride = target.width * 3;
    target.pixels.resize(static_cast<std::size_t>(stride) * target.height);
    // Bottom-up rows: start at the last row and step backwards.
    std::uint8_t* planes[4] = {target.pixels.data() + static_cast<std::size_t>(stride) * (target.height - 1),
                               nullptr, nullptr, nullptr};
    int strides[4] = {-stride, 0, 0, 0};
    sws_scale(target.scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    (events_->*target.deliver)(target.pixels.data(), static_cast<std::int32_t>(target.pixels.size()));
  }
}

void MediaPlayer::DeliverDueFrames() {
  FramePtr due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    double clock = ClockLocked();
    // Takes every picture already due and keeps the last: at clock 2.0, pictures at 1.92, 1.96 and
    // 2.0 leave just the one at 2.0. Late pictures are skipped this way instead of piling up.
    while (!frames_.empty() && frames_.front().seconds <= clock + 0.005) {
      due = std::move(frames_.front().frame);
      frames_.pop_front();
    }
  }
  // Scaling and the event run outside mutex_, so the audio callback is not held up by them.
  if (due) DeliverFrame(due.get());
}

// Sends one packet and takes out the frames that are ready, as one packet may yield none or
// several. A null packet drains the decoder at the end of the source.
bool MediaPlayer::DecodePacket(AVCodecContext* decoder, const AVPacket* packet, bool video) {
  if (avcodec_send_packet(decoder, packet) < 0 && packet) return true;  // a damaged packet is skipped
  FramePtr frame = MakeFrame();
  while (avcodec_receive_frame(decoder, frame.get()) >= 0) {
    if (video)
      TakeVideo(frame.get());
    else
      TakeAudio(frame.get());
    av_frame_unref(frame.get());
  }
  return true;
}

void MediaPlayer::Run() {
  LogScope scope([this](const std::string& line) {
    if (events_) events_->OnLog(line.c_str());
  });
  PacketPtr packet = MakePacket();
  while (!stop_) {
    std::optional<double> seek;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Taking the request empties it, so it is carried out once; of several seeks made in the
      // meantime the last one counts.
      seek.swap(seekRequest_);
    }
    if (seek) Restart(*seek);
    DeliverDueFrames();
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Sound sets the pace when there is any. Without it, four waiting pictures are enough.
      bool wantMore = !decodeEnded_ && !failed_ && (audio_ ? sound_.size() < capacity_ : frames_.size() < 4);
      if (!wantMore) {
        // Stop and seek end the wait early; otherwise it times out, and the loop looks for due
        // pictures and queue space again.
        changed_.wait_for(lock, kIdleWait, [this] { return stop_ || seekRequest_.has_value(); });
        continue;
      }
    }
    // Read without mutex_, so a slow source does not block the audio callback or Position.
    int result = av_read_frame(source_->format(), packet.get());
    if (result < 0) {
      if (stop_) break;
      // Any failed read other than a stop counts as the end: the decoders give up their delayed
      // frames, and decodeEnded_ then holds until Restart clears it.
      if (audioDecoder_) DecodePacket(audioDecoder_.get(), nullptr, false);
      if (videoDecoder_) DecodePacket(videoDecoder_.get(), nullptr, true);
      std::lock_guard<std::mutex> lock(mutex_);
      decodeEnded_ = true;
      continue;
    }
    if (audio_ && packet->stream_index == audio_->index)
      DecodePacket(audioDecoder_.get(), packet.get(), false);
    else if (video_ && packet->stream_index == video_->index)
      DecodePacket(videoDecoder_.get(), packet.get(), true);
    av_packet_unref(packet.get());
  }
}

void MediaPlayer::Play() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second Play must not move wallStart_, or the time run since the first would be lost from
    // the clock.
    if (!playing_) wallStart_ = std::chrono::steady_clock::now();
    playing_ = true;
  }
  if (device_) SDL_PauseAudioDevice(device_, 0);
  changed_.notify_all();
}

void MediaPlayer::Pause() {
  // Done before taking mutex_: SDL waits here for a running callback, which itself needs mutex_,
  // so holding it could deadlock.
  if (device_) SDL_PauseAudioDevice(device_, 1);
  std::lock_guard<std::mutex> lock(mutex_);
  if (playing_)
    wallPlayed_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
  playing_ = false;
}

void MediaPlayer::Seek(double seconds) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires,
    // for instance with a start of 70 in a 60-second source.
    seekRequest_ = std::clamp(seconds, rangeStart_, std::max(rangeStart_, rangeEnd_));
  }
  changed_.notify_all();
}

// Returns 2 after a decoding failure, 1 at the end and 0 otherwise, paused or playing.
std::int32_t MediaPlayer::Position(double* seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  double clock = ClockLocked();
  if (seconds) *seconds = clock;
  if (failed_) return 2;
  bool drained = audio_ ? sound_.empty() : frames_.empty();
  // The end needs the queue to be empty as well, because decoding runs ahead of playback. A
  // pending seek is about to refill the queue, so it holds this off.
  if ((decodeEnded_ && drained && !seekRequest_) || clock >= rangeEnd_) return 1;
  return 0;
}

// May be called on a player that is partly set up or already closed, since each step tests its own
// state. The stop flag comes first so that the decode thread can leave its loop and the join
// returns.
void MediaPlayer::Close() {
  stop_ = true;
  changed_.notify_all();
  if (device_) {
    SDL_CloseAudioDevice(device_);  // waits for the audio thread: no sound event follows
    device_ = 0;
  }
  if (thread_.joinable()) thread_.join();
  if (sdlAudio_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudio_ = false;
  }
}

}  // namespace ffmedia
