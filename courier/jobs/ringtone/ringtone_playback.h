#pragma once

#include <functional>

#include "courier/jobs/ringtone/preview_wrapper.h"

class QWidget;
class TSkinProcess;
struct MuiItemInfo;

// The preview of the two ringtone windows: the current item plays through "FfPreview" with its
// picture hidden, the position timer moves the slider over the whole file and ends playback at
// the end of the file or of the trimmed range, and moving the slider seeks in whole seconds.
// Each window keeps its own play states and buttons. Main thread.
// What a window tells when a Start failed for want of a sound output.
inline constexpr const char* kNoSoundOutputText =
    "No sound output can be opened on this computer, so the sound cannot be played.";

class RingtonePlayback {
 public:
  // Opens the item (trimmed: its range, else the whole file) with a small video area at
  // `videoArea`, hides that area, sets the slider to 0 and plays. False when the preview
  // cannot be opened; nothing plays then, and the module's reason is in the product's log.
  bool Start(MuiItemInfo* item, bool trimmed, QWidget* videoArea, TSkinProcess* slider);
  // After a Start that failed: whether no sound output could be opened for it.
  bool NoSoundOutput() const;
  // Pause and resume the open preview; without one nothing happens.
  void Pause();
  void Resume();
  // Stops and releases the preview module.
  void Close();

  // One tick of the position timer while something plays: the slider shows the position as a
  // percentage of the whole file (also during trimmed play), or `stop` runs when the module
  // reports the end or an error, or the position reached the end of this playback. Slider
  // moves made here, `stop`'s included, never seek.
  void ShowPosition(TSkinProcess* slider, const std::function<void()>& stop);
  // The slider moved to `position` (0 to 100): the preview seeks there in whole seconds.
  void Seek(int position);

  PreviewWrapper& Preview() { return preview; }
  I_FfPreview* Module() const { return preview.GetModule(); }
  // The length of the playing item and the position at which its playback stops, in seconds.
  double Duration() const { return playDuration; }
  double End() const { return playEnd; }

 private:
  PreviewWrapper preview;
  double playDuration = 0;
  double playEnd = 0;
  bool seekEnabled = true;  // false while ShowPosition moves the slider
};
