#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "courier/jobs/profiles/profile_setting.h"
#include "courier/jobs/ringtone/preview_wrapper.h"
#include "courier/jobs/ringtone/ringtone_playback.h"
#include "courier/jobs/ringtone/trim_marks.h"
#include "plug/i_ff_converter.h"
#include "plug/plug_auto_ptr.h"
#include "tone/app/iphone_listener_imp.h"
#include "tone/app/output_info.h"
#include "tone/medialist/virtual_string_tree_helper.h"
#include "tone/spectrum/i_audio_spectrum.h"
#include "ui/form.h"
#include "ui/volume_watcher.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class TSkinProcess;
class TssSkinButton;
class TssSkinForm;
struct MuiItemInfo;
namespace ui {
class TAction;
class TActionList;
class TMaskEdit;
class TTimer;
class VirtualTreeView;
}  // namespace ui

// The message a window gets when a volume goes: the broadcast's event and its volume record.
inline constexpr std::uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr std::uint32_t DBT_DEVTYP_VOLUME = 2;
inline constexpr std::uint16_t DBTF_MEDIA = 0x0001;
struct DeviceChangeMessage {
  std::uint32_t event = 0;
  std::uint32_t deviceType = 0;
  std::uint32_t unitMask = 0;  // bit n: drive n
  std::uint16_t flags = 0;
};

// The ringtone maker's main window: the list of sources, the trim marks and time fields, the
// preview and conversion controls, the output folder and the phone controls.
class TRingtoneForm1 : public ui::TForm, private FfConvertEvent {
 public:
  explicit TRingtoneForm1(QWidget* owner = nullptr);
  ~TRingtoneForm1() override;

  // Once, right after creation: the listener registers with the medium and follows its phones.
  void AttachMedium(IIPhoneMedium* medium);

  // The list's side of the window.
  void ActInputExecute();
  void LoadDVDActExecute();
  void LoadDVDFolderActExecute();
  // Lists the titles of a DVD folder with the ringtone profile; true on success. The hook where
  // the shared model's disc loading goes in.
  bool LoadDvdFolder(const std::u16string& folder);
  void ActRemoveExecute();
  void ActClearAllExecute();
  void ActRenameExecute();
  void ActCheckAllExecute() { SetAllChecks(true); }
  void ActUnCheckAllExecute() { SetAllChecks(false); }
  void VstListFocusChanged(ui::PVirtualNode node);
  QMenu* VstListGetPopupMenu();
  void WMDeviceChange(const DeviceChangeMessage& message);
  // This platform's form of a disc taken out: volumes that left the mount table. Main thread.
  void VolumesRemoved(const std::vector<std::string>& mountPoints);
  // Follows the mount table at `tablePath` for removed volumes (the window starts with the
  // system's); false when it cannot be read.
  bool WatchVolumes(const std::string& tablePath);
  bool AcceptNewItem(const std::u16string& path, const MediaProbeInfo& probe);
  // Adds files as the open dialog would hand them over; true when at least one was added.
  bool AddInputFiles(const std::vector<std::u16string>& paths);

  // Trim marks and time fields.
  void StoreMarksToItem();
  void ShowMarkTimes();
  void ShowMarkRange();
  void PlaceMarkButtons();
  void ApplyTrimStartText();
  void ApplyTrimEndText();
  // Applies what was typed into a time field and not yet confirmed, as leaving it would.
  void ApplyTypedTimes();

  // Control groups.
  void EnableAfterAdd();
  void EnableAfterDvdLoad();
  void DisableEditing();
  void BeginConverting();
  void EndConverting();

  // Preview playback and the spectrum.
  void ActPlayExecute();
  void ActPlayPauseExecute();
  void ActLimitPlayExecute();
  void ActLimitPlayPauseExecute();
  void ActStopExecute();
  void ShowPlayPause();
  void ShowLimitPlayPause();
  bool StartSpectrum();
  void ProgTimer1Timer();
  void SpectrumTimerTimer();
  void SPPlayProcessChange(int position);

  // Conversion and output.
  void ActOutputExecute();
  void ActConvertExecute();
  void ActConvertCancelExecute();
  void ConvertTimer1Timer();

  // The phone's ringtone list.
  void ActCheckListExecute();

  // Small actions.
  void ActMenuExecute();
  void ActHelpExecute();
  void ActAboutExecute();
  void ActHomeExecute();
  void ActSupportExecute();
  void ActMinExecute();
  void ActCloseExecute();
  void lblExportClick();

  // For tests and the other parts of the window.
  tone::TVirtualStringTreeHelper& ListModel() { return listModel; }
  ui::TVirtualStringTree& Tree();
  IPhoneListenerImp& Listener() { return listener; }
  ui::VolumeWatcher& Volumes() { return volumeWatcher; }
  TrimMarks& Marks() { return marks; }
  MuiItemInfo* CurrentItem() const { return currentItem; }
  const ProfileSetting& RingtoneProfile() const { return ringtoneProfile; }
  std::int32_t PlayState() const { return playState; }
  std::int32_t PlayMode() const { return playMode; }
  double PlayEnd() const { return playback.End(); }
  PreviewWrapper& Preview() { return playback.Preview(); }
  bool HasSpectrum() const { return spectrum != nullptr; }
  bool SpectrumTried() const { return spectrumTried; }
  // The spectrum panel's picture: its background, or the bars last drawn over it.
  QImage SpectrumPicture() const;
  I_FfConverter* Converter() const { return converter.get(); }
  const std::vector<OutputInfo>& Outputs() const { return outputs; }
  std::int32_t CurrentOutputSeconds() const { return currentOutputSeconds; }
  ui::TTimer* Timer(const QString& name) const;
  TSkinProcess* ConvertBar() const { return SPConvert; }
  QString OutputFolder() const;
  const std::string& ConvertLog() const { return convertLog; }
  ui::TAction* FindAction(const QString& name) const;
  QWidget* Control(const QString& name) const;
  ui::TMaskEdit* TrimStartEdit() const { return edtTrimStart; }
  ui::TMaskEdit* TrimEndEdit() const { return edtTrimEnd; }
  TssSkinButton* CutLeft() const { return ssSBCutLeft; }
  TssSkinButton* CutRight() const { return ssSBCutRight; }
  TSkinProcess* PlaySlider() const { return SPPlay; }
  QCheckBox* ExportBox() const { return cbExport; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnFrame(const std::uint8_t* pixels, std::int32_t bytes) override;
  void OnLog(const char* text) override;

  void CreateControls();
  void CreateActions();
  void InitControls();
  void FormDestroy();
  void SetAllChecks(bool checked);
  void ApplyTrimTexts();
  // The marks as they stand now: texts, buttons, the slider's range and the list's lengths.
  void ShowMarks();
  void SetEditingControls(bool enabled);
  // Stopped look of the play controls: trim, play and convert usable, pause buttons hidden.
  void ShowStoppedControls();
  // A preview that did not open: the stopped look, and the reason when it is known.
  void ReportPlayFailure();
  // After a conversion: the list's buttons again, and editing while the list has items.
  void ReenableAfterRun();
  // Starts the current item (trimmed: its range); false when its preview cannot be opened.
  bool StartPreview(bool trimmed);
  // The shared halves of the two play-and-pause pairs: the pair's pause button shows in the
  // place of its play button, or back.
  void ShowPauseOf(TssSkinButton* play, TssSkinButton* pause);
  void PauseInto(std::int32_t pausedState, TssSkinButton* play, TssSkinButton* pause);
  void ShowSpectrumBackground();
  // The results of the ended run, one per entry of `outputs`.
  std::vector<std::int32_t> ReadResults();
  // Hands the made ringtones to the listener for the current phone; false when that fails.
  bool ExportOutputs();
  // The window's buttons answer their actions' clicks only: the handlers set their states.
  TssSkinButton* MakeButton(const char* name, int left, int top, int width, int height, const QString& hint,
                            ui::TAction* action);
  QLabel* MakeLabel(const char* name, const QString& text, int left, int top, bool link);
  QString SkinPath(const QString& name) const;

  // Controls, by their names in the stored layout.
  TssSkinForm* ssSkinForm1 = nullptr;
  QLabel* lblTitle = nullptr;
  TssSkinButton* ssSBMenu = nullptr;
  TssSkinButton* ssSBMin = nullptr;
  TssSkinButton* ssSBClose = nullptr;
  TssSkinButton* ssSBInput = nullptr;
  TssSkinButton* btnLoadCVD = nullptr;
  TssSkinButton* btnRename = nullptr;
  TssSkinButton* btnClearAll = nullptr;
  ui::VirtualTreeView* VstList = nullptr;
  TSkinProcess* SPPlay = nullptr;
  TssSkinButton* ssSBCutLeft = nullptr;
  TssSkinButton* ssSBCutRight = nullptr;
  QWidget* TntPanel1 = nullptr;
  QLabel* TntImage1 = nullptr;
  ui::TMaskEdit* edtTrimStart = nullptr;
  ui::TMaskEdit* edtTrimEnd = nullptr;
  TssSkinButton* ssSBPlay = nullptr;
  TssSkinButton* ssSBPlayPause = nullptr;
  TssSkinButton* ssSBMyStop = nullptr;
  TssSkinButton* ssSBLimitPlay = nullptr;
  TssSkinButton* ssSBLimitPlayPause = nullptr;
  QLineEdit* edtOutput = nullptr;
  TssSkinButton* ssSBOutput = nullptr;
  TssSkinButton* CheckList = nullptr;
  TssSkinButton* ssSBConvert = nullptr;
  TssSkinButton* ssSBCancel = nullptr;
  QCheckBox* cbExport = nullptr;
  QLabel* lblExport = nullptr;
  QLabel* lblHelp = nullptr;
  QLabel* lblAbout = nullptr;
  QLabel* lblHome = nullptr;
  TSkinProcess* SPConvert = nullptr;
  QWidget* dummyPanel1 = nullptr;
  std::unique_ptr<ui::TTimer> ProgTimer1;
  std::unique_ptr<ui::TTimer> ConvertTimer1;
  std::unique_ptr<ui::TTimer> SpectrumTimer;
  QMenu* Menu1 = nullptr;
  QMenu* TntPopupMenu1 = nullptr;
  std::unique_ptr<ui::TActionList> TntActionList1;

  // Own state.
  IIPhoneMedium* medium = nullptr;
  IPhoneListenerImp listener;
  RingtonePlayback playback;  // the preview and its position and seek
  PlugPtr<I_FfConverter> converter;
  struct SpectrumDeleter {
    void operator()(IAudioSpectrum* object) const;
  };
  std::unique_ptr<IAudioSpectrum, SpectrumDeleter> spectrum;  // of the running playback
  bool spectrumTried = false;
  QImage spectrumBackground;
  bool exportingToPhone = false;  // the listener is writing the made ringtones
  std::int32_t playMode = 0;
  // Values of playState.
  enum : std::int32_t {
    kStopped = 0,
    kPlayingWhole = 1,
    kWholePaused = 2,
    kPlayingTrimmed = 3,
    kTrimmedPaused = 4
  };
  std::int32_t playState = kStopped;
  double playStart = 0;
  std::int32_t currentOutputSeconds = 1;
  std::vector<OutputInfo> outputs;
  MuiItemInfo* currentItem = nullptr;
  tone::TVirtualStringTreeHelper listModel;
  ProfileSetting ringtoneProfile;
  TrimMarks marks;
  int shownTextVersion = -1;
  std::mutex convertLogMutex;  // guards convertLog: the converter may log from its thread
  std::string convertLog;
  bool destroyed = false;
  // Last, so that it stops before anything its reports reach goes.
  ui::VolumeWatcher volumeWatcher;
};
