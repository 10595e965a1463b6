/*
 * Plays one list item through the preview module and keeps a slider in step with it. Start fixes
 * the file's length and the stop position in seconds. ShowPosition compares the module's position
 * with them on a tick, and Seek turns a slider percentage back into seconds with the same length.
 * The two share seekEnabled, which is down while ShowPosition moves the slider, so that move does
 * not come back as a seek.
 */
#include "courier/jobs/ringtone/ringtone_playback.h"

#include <QWidget>

#include "courier/jobs/medialist/mui_item_info.h"
#include "platform/product_log.h"
#include "skin/skin_process.h"

namespace {

// The preview's video area: small and hidden, since a ringtone needs no picture.
constexpr int kVideoAreaWidth = 32;
constexpr int kVideoAreaHeight = 24;

}  // namespace

bool RingtonePlayback::Start(MuiItemInfo* item, bool trimmed, QWidget* videoArea, TSkinProcess* slider) {
  if (item == nullptr) return false;
  playDuration = item->SourceLength();
  // With a start of 30 and a trimmed length of 10, playback ends at 40; playDuration stays the
  // whole file's length.
  playEnd = trimmed ? item->taskView.input.rangeStart + item->TrimmedLength() : item->SourceLength();
  PreviewRequest request;
  request.item = item;
  request.aspectWidth = kVideoAreaWidth;
  request.aspectHeight = kVideoAreaHeight;
  request.area = {videoArea->x(), videoArea->y(), videoArea->x() + kVideoAreaWidth,
                  videoArea->y() + kVideoAreaHeight};
  request.videoParent = videoArea;
  request.trimmed = trimmed;
  if (!preview.Open(request) || !preview.GetModule()) {
    platform::ProductLog("the preview did not open: " + preview.LogText());
    preview.Close();  // writes the module's reason to the conversion log too
    return false;
  }
  videoArea->hide();
  slider->Setprocess(0);
  preview.GetModule()->Play();
  return true;
}

bool RingtonePlayback::NoSoundOutput() const {
  // The preview module's own words for an audio device that does not open.
  return preview.LogText().find("no sound output") != std::string::npos;
}

void RingtonePlayback::Pause() {
  if (I_FfPreview* module = preview.GetModule()) module->Pause();
}

void RingtonePlayback::Resume() {
  if (I_FfPreview* module = preview.GetModule()) module->Play();
}

void RingtonePlayback::Close() { preview.Close(); }

void RingtonePlayback::ShowPosition(TSkinProcess* slider, const std::function<void()>& stop) {
  I_FfPreview* module = preview.GetModule();
  if (module == nullptr) return;
  double position = 0.0;
  const std::int32_t result = module->GetPosition(&position);
  seekEnabled = false;
  if (result != 0 || position >= playEnd) {
    // A failing module ends playback like a reached end. `module` is not used after this call, so
    // `stop` may close the preview.
    stop();
  } else if (playDuration > 0) {
    // 60 seconds into a 240-second file shows as 25.
    slider->Setprocess(static_cast<int>(position * 100 / playDuration));
  }
  seekEnabled = true;
}

void RingtonePlayback::Seek(int position) {
  I_FfPreview* module = preview.GetModule();
  // The cast cuts the fraction: 25 percent of 250 seconds is 62.5 and seeks to 62.
  if (module && seekEnabled) module->Seek(static_cast<std::int32_t>(position * playDuration * 0.01));
}
