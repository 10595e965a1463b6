#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "courier/jobs/convert/media_list_form.h"
#include "courier/jobs/profiles/profile_setting.h"
#include "courier/jobs/ringtone/preview_wrapper.h"
#include "courier/jobs/ringtone/ringtone_playback.h"
#include "courier/jobs/ringtone/trim_marks.h"
#include "ui/bitmap.h"

class QWidget;
class TRingtoneConvert_Form1;
class TSkinProcess;
class TssSkinButton;
namespace ui {
class TMaskEdit;
class TTimer;
}  // namespace ui

namespace courier {

// The transfer application's ringtone dialog: the user lists audio and video files or DVD
// titles, picks the audio track, sets a trim range per item, previews the whole file or the
// range, and starts; the checked items are converted to .m4r ringtones in the output folder,
// or, without conversion, the .m4r files among them are taken as they are. Main thread only.
// (The ringtone application has a window of the same name; this one is its own.)
class TRingtoneForm1 : public MediaListForm {
 public:
  explicit TRingtoneForm1(QWidget* owner);
  ~TRingtoneForm1() override;

  void SetLists(std::vector<std::u16string>* importList, std::vector<std::u16string>* tempList);

  // Actions.
  void ActAddFileExecute() override;
  void ActClearExecute() override;
  void ActPlayExecute();
  void ActLimitPlayExecute();
  void ActStopExecute();
  void ActStartExecute() override;

  // Handlers.
  void VstListFocusChanged() override;
  void ProgTimer1Timer();
  void SPPlayProcessChange(int position);
  void CutLeftMouseDown(int x);
  void CutLeftMouseMove(int x);
  void CutRightMouseDown(int x);
  void CutRightMouseMove(int x);
  void CutMouseUp();
  void ApplyTrimStartText();
  void ApplyTrimEndText();
  // Applies what was typed into a time field and not yet confirmed, as leaving it would.
  void ApplyTypedTimes();

  // Start's parts.
  void OnConvertDone(std::int32_t count, const std::int32_t* results);
  // Whether an item may go to the device as it is: an .m4r file (any letter case) whose
  // sound the device plays.
  static bool IsDeviceRingtone(const MuiItemInfo& item);

  PreviewWrapper& Preview() { return playback.Preview(); }
  const ProfileSetting& RingtoneProfile() const { return ringtoneProfile; }
  const std::vector<std::u16string>& PendingOutputs() const { return pendingOutputs; }
  int MarkStart() const { return marks.RangeStart(); }
  int MarkWidth() const { return marks.RangeLength(); }
  int PlayMode() const { return playMode; }
  int PlayState() const { return playState; }
  double PlayEnd() const { return playback.End(); }

  // The modal run of the conversion progress dialog; tests replace it.
  std::function<int(TRingtoneConvert_Form1& dialog)> RunConversionDialog;

  TSkinProcess* SPPlay = nullptr;
  TssSkinButton* ssSBCutLeft = nullptr;
  TssSkinButton* ssSBCutRight = nullptr;
  ui::TMaskEdit* edtTrimStart = nullptr;
  ui::TMaskEdit* edtTrimEnd = nullptr;
  TssSkinButton* ssSBPlay = nullptr;
  TssSkinButton* ssSBStop = nullptr;
  TssSkinButton* ssSBLimitPlay = nullptr;
  QWidget* dummyPanel1 = nullptr;
  ui::TTimer* ProgTimer1() const { return progTimer1.get(); }

 protected:
  void StopForRemovedDisc() override { ActStopExecute(); }
  JobLists Lists() override { return {importList, tempList, &pendingOutputs}; }
  const ProfileSetting* NewItemProfile() const override { return &ringtoneProfile; }
  bool PlaysOnDevice(const MuiItemInfo& item) const override { return IsDeviceRingtone(item); }
  void RunConversion(const std::u16string& folder, const std::vector<ui::PVirtualNode>& checked) override;

 private:
  // A preview that did not open: the reason, when it is known.
  void ReportPlayFailure();
  void CreateActions();
  void CreateControls();
  void ShowPlayButton(int image);
  // The marks' texts into the edits, when they changed.
  void ShowTrimTexts();
  // The marks as they stand now: texts, buttons and the slider's highlighted range.
  void ShowMarks();
  void PlaceMarkButtons();
  void ShowMarkTimes();
  void ShowMarkRange();

  std::vector<std::u16string> pendingOutputs;
  std::vector<std::u16string>* importList = nullptr;
  std::vector<std::u16string>* tempList = nullptr;
  // The marks in whole pixels, and the drag (its origin and state).
  TrimMarks marks;
  int shownTextVersion = -1;
  RingtonePlayback playback;
  int playMode = 0;
  // Values of playState.
  enum : int { kStopped = 0, kPlaying = 1, kPaused = 2 };
  int playState = kStopped;
  ProfileSetting ringtoneProfile;
  std::vector<ui::TBitmap> ImageListPlay;
  std::unique_ptr<ui::TTimer> progTimer1;
  // Last, so that it stops before anything its reports reach goes.
};

}  // namespace courier

// Shows the ringtone dialog over the application's main form. True when it closed with OK:
// the caller then imports `importList` into the device's ringtones and afterwards deletes
// the files of `tempList`; with false it imports nothing.
bool ShowRingtoneDialog(std::vector<std::u16string>& importList, std::vector<std::u16string>& tempList);
