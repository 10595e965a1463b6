/*
 * Wraps one media player and a stateless probe as a plug-in module.
 */
#pragma once

#include <memory>

#include "outside/ffmedia/media_player.h"
#include "plug/i_ff_preview.h"
#include "plug/plug_module.h"

namespace ffmedia {

// "FfPreview": probing, and playback of one source at a time.
class FfPreview : public PlugModule<I_FfPreview> {
 public:
  FfPreview() = default;
  ~FfPreview() override;

  void Reserved3() override {}
  bool Open(const PreviewOpenRecord* record) override;
  void Play() override;
  void Pause() override;
  void Close() override;
  void Seek(std::int32_t seconds) override;
  void Reserved9() override {}
  std::int32_t GetPosition(double* seconds) override;
  void Reserved11() override {}
  void Reserved12() override {}
  void Reserved13() override {}
  void Reserved14() override {}
  void Reserved15() override {}
  bool Probe(const char* path, MediaProbeInfo* info) override;

 private:
  // Null while nothing is open. Destroying the player joins its decode thread and closes its sound
  // device, so resetting this pointer is a complete stop.
  std::unique_ptr<MediaPlayer> player_;
};

}  // namespace ffmedia
