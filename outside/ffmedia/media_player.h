#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "outside/ffmedia/audio_resampler.h"
#include "outside/ffmedia/av_handles.h"
#include "outside/ffmedia/media_source.h"
#include "plug/i_ff_preview.h"

namespace ffmedia {

// Plays the range of one source: a decoder thread fills a sound buffer that SDL's audio
// thread drains; the samples played also go to the events, and pictures are handed out when
// the sound clock reaches them. Sources without sound run on the wall clock.
class MediaPlayer {
 public:
  ~MediaPlayer();
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  // Null when the source cannot be opened or played; the reason goes to `log`.
  static std::unique_ptr<MediaPlayer> Open(const PreviewOpenRecord& record, std::string* log);

  void Play();
  void Pause();
  void Seek(double seconds);  // absolute source seconds, kept within the range
  // Absolute source seconds; non-zero result when playback has ended or failed.
  std::int32_t Position(double* seconds);
  // Stops both threads; no event follows once it returns.
  void Close();

 private:
  // One picture size that the events want, with the slot that takes it.
  struct FrameTarget {
    int width = 0;
    int height = 0;
    void (FfPreviewEvent::*deliver)(const std::uint8_t*, std::int32_t) = nullptr;
    SwsPtr scaler;
    std::vector<std::uint8_t> pixels;
  };
  struct QueuedFrame {
    double seconds;
    FramePtr frame;
  };

  MediaPlayer() = default;
  bool Init(const PreviewOpenRecord& record, std::string* log);
  void Run();
  bool DecodePacket(AVCodecContext* decoder, const AVPacket* packet, bool video);
  void TakeAudio(AVFrame* frame);
  void TakeVideo(AVFrame* frame);
  void DeliverDueFrames();
  void DeliverFrame(AVFrame* frame);
  void Restart(double seconds);
  double ClockLocked() const;
  static void AudioCallback(void* self, Uint8* stream, int length);
  void Log(const std::string& line);

  FfPreviewEvent* events_ = nullptr;
  std::unique_ptr<MediaSource> source_;
  AVStream* audio_ = nullptr;
  AVStream* video_ = nullptr;
  CodecContextPtr audioDecoder_;
  CodecContextPtr videoDecoder_;
  AudioResampler resampler_;  // into the device's format
  std::vector<FrameTarget> targets_;
  double rangeStart_ = 0;
  double rangeEnd_ = 0;
  double nextAudioTime_ = 0;
  double trimStart_ = 0;  // source seconds where the current playback begins

  bool sdlAudio_ = false;  // the audio subsystem was initialised by this player
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  int channels_ = 0;
  std::size_t capacity_ = 0;  // bytes of sound buffered ahead

  std::atomic<bool> stop_{false};
  std::thread thread_;

  mutable std::mutex mutex_;  // guards everything below, shared by the three threads
  std::condition_variable changed_;
  std::deque<std::uint8_t> sound_;
  std::int64_t playedFrames_ = 0;
  double base_ = 0;  // source seconds of the first sample after the last restart
  bool baseSet_ = false;
  bool playing_ = false;
  std::chrono::steady_clock::time_point wallStart_;  // sources without sound
  double wallPlayed_ = 0;
  bool decodeEnded_ = false;
  bool failed_ = false;
  std::optional<double> seekRequest_;
  std::deque<QueuedFrame> frames_;
};

}  // namespace ffmedia
