/*
 * Forwards playback calls to a MediaPlayer that exists between a successful Open and Close, and
 * probes files independently of it. With no player the controls do nothing and the position reads
 * as ended.
 */
#include "outside/ffmedia/ff_preview.h"

#include <cstring>

#include "outside/ffmedia/media_check.h"
#include "outside/ffmedia/media_probe.h"
#include "plug/dvd_address.h"

namespace ffmedia {

FfPreview::~FfPreview() { Close(); }

bool FfPreview::Open(const PreviewOpenRecord* record) {
  // The old player is gone before the new one opens, even if the record turns out to be null.
  Close();
  if (!record) return false;
  std::string log;
  try {
    player_ = MediaPlayer::Open(*record, &log);
  } catch (...) {
    // Exceptions stop here and become a failed open with a log line.
    player_.reset();
    log += "cannot open the preview\n";
  }
  if (!log.empty() && record->events) record->events->OnLog(log.c_str());
  return player_ != nullptr;
}

void FfPreview::Play() {
  if (player_) player_->Play();
}

void FfPreview::Pause() {
  if (player_) player_->Pause();
}

void FfPreview::Close() { player_.reset(); }

void FfPreview::Seek(std::int32_t seconds) {
  if (player_) player_->Seek(seconds);
}

std::int32_t FfPreview::GetPosition(double* seconds) {
  if (!player_) {
    if (seconds) *seconds = 0;
    // The same code the player returns at the end of playback.
    return 1;
  }
  return player_->Position(seconds);
}

bool FfPreview::Probe(const char* path, MediaProbeInfo* info) {
  if (!info) return false;
  std::memset(info, 0, sizeof(*info));
  if (!path || !*path) return false;
  std::string log;
  try {
    // A user's file is read in a child with a memory limit first; a disc has its own check.
    if (!IsDvdAddress(path) && !MediaPassesCheck(path, &log)) return false;
    return ProbeMedia(path, info, &log);
  } catch (...) {
    // Wipes whatever a probe had filled in before it threw.
    std::memset(info, 0, sizeof(*info));
    return false;
  }
}

}  // namespace ffmedia
