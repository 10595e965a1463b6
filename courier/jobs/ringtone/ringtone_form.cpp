/*
 * Runs the window that collects media files, trims them, plays them and converts them to
 * ringtones. Focusing a list item loads its range into the trim marks, which drive the two cut
 * buttons, the slider's range and the time edits; changes go back through the marks to the item.
 * Playback moves between stopped, playing and paused in playState, while playMode tells whether
 * only the trimmed range is played. Both are reset by ActStopExecute, which also runs before the
 * list is cleared, the focus moves or a conversion starts. Typed times are applied before playback
 * or conversion uses the item.
 */
#include "courier/jobs/ringtone/ringtone_form.h"

#include <QCheckBox>
#include <QLineEdit>

#include "courier/jobs/convert/ringtone_convert_form.h"
#include "courier/jobs/helpers/form_parts.h"
#include "courier/jobs/helpers/skin_button_picture.h"
#include "courier/jobs/medialist/common_unit1.h"
#include "courier/jobs/medialist/mui_item_info.h"
#include "platform/text.h"
#include "skin/skin_process.h"
#include "skin/ss_button.h"
#include "ui/action.h"
#include "ui/application.h"
#include "ui/combo_box.h"
#include "ui/mask_edit.h"
#include "ui/message_box.h"
#include "ui/timer.h"
#include "ui/virtual_tree_view.h"

namespace courier {

namespace {

constexpr const char* kForm = "TRingtoneForm1";
constexpr const char* kTimeMask = "!90:00:00;1;_";
constexpr int kEnter = 13;
constexpr int kPlayImage = 0;
constexpr int kPauseImage = 1;
// The stored layout: bounds of the slider and the width of the left cut button.
constexpr int kSliderLeft = 71;
// The marks are built with the slider's left edge and width, so the slider must be placed with
// these same constants or the cut buttons no longer line up with it.
constexpr int kSliderTop = 273;
constexpr int kSliderWidth = 526;
constexpr int kSliderHeight = 13;
constexpr int kCutLeftWidth = 22;

std::u16string TextOf(const ui::TMaskEdit* edit) { return edit->Text().toStdU16String(); }

bool IsChecked(ui::TCheckState state) { return state == ui::csCheckedNormal; }

}  // namespace

TRingtoneForm1::TRingtoneForm1(QWidget* owner)
    : MediaListForm(owner, kForm),
      marks(kSliderLeft, kSliderWidth, kCutLeftWidth, TrimPrecision::kWhole),
      progTimer1(std::make_unique<ui::TTimer>()) {
  // Actions come before controls because the play buttons look theirs up by name. The update
  // handlers set up here use cut buttons and edits that CreateControls makes, so none may run in
  // between.
  CreateActions();
  CreateControls();
  AttachList(3);
  listModel.onAcceptFile = [](const std::u16string&, const MediaProbeInfo& probe) {
    // A file without an audio stream is refused, as there would be nothing to make a ringtone
    // from.
    return probe.audioCount > 0;
  };

  ringtoneProfile = RingtoneProfileSetting();
  cbConvert->setChecked(true);
  converting = false;

  SPPlay->SetImage2(SkinPath("pprog.bmp"));
  SPPlay->SetImage3(SkinPath("slide.bmp"));
  SPPlay->SetBaseLine(9);
  SPPlay->SetExtRange(0, SPPlay->width());
  SPPlay->SetImage2Range(0, SPPlay->width());
  SPPlay->SetFreeMode(true);
  SPPlay->Setprocess(0);
  // Connected after the first Setprocess(0), so that call cannot reach playback.Seek.
  SPPlay->OnProcessChange = [this](TSkinProcess*, int position) { SPPlayProcessChange(position); };
  // The marks ask for the item each time instead of keeping a pointer, so they follow the list as
  // its focus changes.
  marks.currentItem = [this] { return listModel.CurrentItem(); };
  // Until an item is loaded the marks span the whole slider, 0 to 526.
  marks.SetMarks(0, kSliderWidth);
  PlaceMarkButtons();

  SetDefaultOutputFolder(u"/Ringtones");
  playState = kStopped;

  progTimer1->SetInterval(1000);
  progTimer1->OnTimer = [this](ui::TTimer*) { ProgTimer1Timer(); };
  progTimer1->SetEnabled(true);
  RunConversionDialog = [](TRingtoneConvert_Form1& dialog) { return dialog.ShowModal(); };
  if (owner) CenterOn(owner);
  // On Linux this file lists the mounts the process sees.
  WatchVolumes("/proc/self/mounts");
}

// Playback ends first, then the controls go.
TRingtoneForm1::~TRingtoneForm1() {
  // Watcher and timer stop before anything is torn down; a late tick would use playback and the
  // slider.
  volumeWatcher.Stop();
  progTimer1->SetEnabled(false);
  playback.Close();
  DeleteControls();
}

// Both lists are borrowed, not copied, and must outlive the dialog.
void TRingtoneForm1::SetLists(std::vector<std::u16string>* imports, std::vector<std::u16string>* temps) {
  importList = imports;
  tempList = temps;
}

void TRingtoneForm1::CreateActions() {
  // Comes first, because the rename and uncheck actions looked up below must already exist.
  AddListActions();
  // Unlike the conversion dialog's, a DVD chapter keeps its name, and Uncheck All looks for
  // a checked root node (a partly checked title does not count).
  Action("ActRename")->OnUpdate = [this](ui::TAction* self) {
    const MuiItemInfo* item = listModel.CurrentItem();
    self->SetEnabled(!converting && item != nullptr && item->source != kSourceDvdChapter);
  };
  Action("ActUncheckAll")->OnUpdate = [this](ui::TAction* self) {
    self->SetEnabled(!converting && AnyRootNode(&IsChecked));
  };
  AddFolderActions();
  // A local object, so the handlers below capture it by value; they run long after this method has
  // returned.
  const auto hasItem = [this] { return listModel.CurrentItem() != nullptr; };
  AddAction(
      "ActStop", "Stop", [this] { ActStopExecute(); },
      [this, hasItem] { return hasItem() && playState != kStopped; });
  AddAction(
      "ActPlay", "Play", [this] { ActPlayExecute(); }, nullptr);
  // The play action's update also governs the trim controls. They are usable with a current item,
  // except in playMode 1, so the range cannot change while it is being played, even when paused.
  // Playing the whole file leaves them enabled.
  Action("ActPlay")->OnUpdate = [this, hasItem](ui::TAction* self) {
    const bool on = hasItem();
    self->SetEnabled(on);
    const bool trimmable = on && playMode != 1;
    ssSBCutLeft->SetEnabled(trimmable);
    ssSBCutRight->SetEnabled(trimmable);
    edtTrimStart->setEnabled(trimmable);
    edtTrimEnd->setEnabled(trimmable);
  };
  AddAction(
      "ActLimitPlay", "Play trimmed", [this] { ActLimitPlayExecute(); },
      [this, hasItem] { return hasItem() && playState == kStopped; });
  AddCloseAction();
}

void TRingtoneForm1::CreateControls() {
  CreateListControls(128, {{"File Name", 198, 110},
                           {"Original Length", 108, 10},
                           {"Trimmed Length", 108, 10},
                           {"Output Name", 198, 10}});
  resize(678, 554);
  Tree().Options().acceptOutsideDrops = true;

  SPPlay = new TSkinProcess(this);
  SPPlay->setObjectName("SPPlay");
  SPPlay->setGeometry(kSliderLeft, kSliderTop, kSliderWidth, kSliderHeight);
  ssSBCutLeft = MakeSkinButton(this, kForm, "ssSBCutLeft", 54, 289, kCutLeftWidth, 22, "Set trim start");
  ssSBCutRight = MakeSkinButton(this, kForm, "ssSBCutRight", 588, 289, 22, 22, "Set trim end");
  ssSBCutLeft->OnMouseDown = [this](QWidget*, ui::TMouseButton, ui::TShiftState, int x, int) {
    CutLeftMouseDown(x);
  };
  ssSBCutLeft->OnMouseMove = [this](QWidget*, ui::TShiftState, int x, int) { CutLeftMouseMove(x); };
  ssSBCutLeft->OnMouseUp = [this](QWidget*, ui::TMouseButton, ui::TShiftState, int, int) { CutMouseUp(); };
  ssSBCutRight->OnMouseDown = [this](QWidget*, ui::TMouseButton, ui::TShiftState, int x, int) {
    CutRightMouseDown(x);
  };
  ssSBCutRight->OnMouseMove = [this](QWidget*, ui::TShiftState, int x, int) { CutRightMouseMove(x); };
  ssSBCutRight->OnMouseUp = [this](QWidget*, ui::TMouseButton, ui::TShiftState, int, int) { CutMouseUp(); };

  const auto timeEdit = [this](const char* name, int left, int top, int width, int height) {
    auto* edit = new ui::TMaskEdit(this);
    edit->setObjectName(name);
    edit->setGeometry(left, top, width, height);
    edit->SetEditMask(kTimeMask);
    // Stays disabled until the play action's update finds a current item.
    edit->setEnabled(false);
    return edit;
  };
  MakeLabel(this, "lblStartTime", "Start Time", 64, 326);
  edtTrimStart = timeEdit("edtTrimStart", 129, 320, 83, 23);
  MakeLabel(this, "lblEndTime", "End Time", 64, 358);
  edtTrimEnd = timeEdit("edtTrimEnd", 129, 352, 84, 21);
  // A typed time is applied on leaving the edit or on Enter; ApplyTypedTimes covers the case where
  // neither has happened.
  edtTrimStart->OnExit = [this](ui::TMaskEdit*) { ApplyTrimStartText(); };
  edtTrimEnd->OnExit = [this](ui::TMaskEdit*) { ApplyTrimEndText(); };
  edtTrimStart->OnKeyDown = [this](ui::TMaskEdit*, int& key, ui::TShiftState) {
    if (key == kEnter) ApplyTrimStartText();
  };
  edtTrimEnd->OnKeyDown = [this](ui::TMaskEdit*, int& key, ui::TShiftState) {
    if (key == kEnter) ApplyTrimEndText();
  };

  ssSBPlay = MakeSkinButton(this, kForm, "ssSBPlay", 315, 318, 59, 62, "Play", Action("ActPlay"));
  ssSBStop = MakeSkinButton(this, kForm, "ssSBStop", 373, 318, 59, 62, "Stop", Action("ActStop"));
  ssSBLimitPlay =
      MakeSkinButton(this, kForm, "ssSBLimitPlay", 453, 318, 59, 62, "Play trimmed", Action("ActLimitPlay"));
  // The order matters: kPlayImage and kPauseImage are indexes into this list.
  for (const char* name : {"ImageListPlay0", "ImageListPlay1"}) {
    ui::TBitmap picture;
    picture.LoadFromFile(SkinPath(QString("Forms/%1.%2.bmp").arg(kForm, name)));
    ImageListPlay.push_back(picture);
  }

  CreateAudioControls("Audio Track", 421, 158);
  CreateOutputControls("Local Folder", 453);
  edtOutput->setReadOnly(true);
  CreateStartControls(493, "Import files to device");
  dummyPanel1 = new QWidget(this);
  dummyPanel1->setObjectName("dummyPanel1");
  // Starts hidden; both play actions hand it to playback.Start.
  dummyPanel1->setGeometry(296, 16, 36, 24);
  dummyPanel1->hide();
}

// --- List ---

void TRingtoneForm1::ActAddFileExecute() {
  AddChosenFiles("Select Video File", "Convertable Files(*.*)|*.*|Importable Files(*.m4r)|*.m4r");
}

void TRingtoneForm1::ActClearExecute() {
  // Playback has to end before its item leaves the list.
  ActStopExecute();
  MediaListForm::ActClearExecute();
  marks.SetMarks(0, kSliderWidth);
  PlaceMarkButtons();
  ShowMarkRange();
  SPPlay->Setprocess(0);
  // The edits are emptied directly, since no item is left whose times the marks could show.
  edtTrimStart->SetText(QString());
  edtTrimEnd->SetText(QString());
}

void TRingtoneForm1::VstListFocusChanged() {
  // What is playing belongs to the item that had the focus before, so it stops even when no item
  // has the focus now.
  ActStopExecute();
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  if (ShowStreams(cboAudio, item->audioStreams, item->audioIndex)) cboAudioSelect();
  // The marks must take the item's range first; the calls below only display what they hold.
  marks.LoadFromItem();
  PlaceMarkButtons();
  ShowMarkTimes();
  ShowMarkRange();
  SPPlay->Setprocess(0);
}

// --- Trim marks, in whole pixels and whole seconds ---

void TRingtoneForm1::ShowTrimTexts() {
  // The edits are rewritten only when the marks have produced new texts, so a mere redraw does not
  // wipe out a time being typed.
  if (marks.TextVersion() == shownTextVersion) return;
  shownTextVersion = marks.TextVersion();
  edtTrimStart->SetText(QString::fromStdU16String(marks.StartText()));
  edtTrimEnd->SetText(QString::fromStdU16String(marks.EndText()));
}

void TRingtoneForm1::ShowMarks() {
  ShowTrimTexts();
  PlaceMarkButtons();
  ShowMarkRange();
}

void TRingtoneForm1::PlaceMarkButtons() {
  marks.PlaceMarkButtons();
  // Only the horizontal position comes from the marks; the buttons keep their height in the
  // window.
  ssSBCutLeft->move(marks.CutLeftLeft(), ssSBCutLeft->y());
  ssSBCutRight->move(marks.CutRightLeft(), ssSBCutRight->y());
}

void TRingtoneForm1::ShowMarkTimes() {
  // The marks work out the texts first; the edits are then filled from them.
  marks.ShowMarkTimes();
  ShowTrimTexts();
}

void TRingtoneForm1::ShowMarkRange() { SPPlay->SetImage2Range(marks.RangeStart(), marks.RangeLength()); }

// Both buttons begin a drag the same way; which mark moves is decided by the move handler of the
// pressed button.
void TRingtoneForm1::CutLeftMouseDown(int x) { marks.MouseDown(x); }

void TRingtoneForm1::CutRightMouseDown(int x) { marks.MouseDown(x); }

// The item's range follows the drag only now, from the edits, in whole seconds.
void TRingtoneForm1::CutMouseUp() {
  // Ends the drag before the item check, so the marks do not stay in dragging state when there is
  // no item.
  marks.MouseUp();
  if (listModel.CurrentItem() == nullptr) return;
  marks.StoreTextsToItem(TextOf(edtTrimStart), TextOf(edtTrimEnd));
  ShowMarks();  // a refused range puts the marks back
  Tree().Repaint();
}

void TRingtoneForm1::CutLeftMouseMove(int x) {
  // Moves can also arrive with no drag under way and must not shift the mark.
  if (!marks.Dragging()) return;
  marks.MoveCutLeft(x);
  ShowMarks();
}

void TRingtoneForm1::CutRightMouseMove(int x) {
  if (!marks.Dragging()) return;
  marks.MoveCutRight(x);
  ShowMarks();
}

void TRingtoneForm1::ApplyTrimStartText() {
  if (listModel.CurrentItem() == nullptr) return;
  marks.ApplyTrimStartText(TextOf(edtTrimStart), TextOf(edtTrimEnd));
  ShowMarks();
  // The list has a column for the trimmed length, so it is redrawn after a change of range.
  Tree().Repaint();
}

void TRingtoneForm1::ApplyTrimEndText() {
  if (listModel.CurrentItem() == nullptr) return;
  marks.ApplyTrimEndText(TextOf(edtTrimStart), TextOf(edtTrimEnd));
  ShowMarks();
  Tree().Repaint();
}

// Takes over edits that were changed but not yet applied. Disabled edits are skipped, as during
// trimmed playback.
void TRingtoneForm1::ApplyTypedTimes() {
  // The skin buttons take no focus, so a typed time may not have left its edit yet.
  const bool start = edtTrimStart->isEnabled() && edtTrimStart->isModified();
  // Both flags are read before either time is applied, because applying the start can rewrite both
  // edits.
  const bool end = edtTrimEnd->isEnabled() && edtTrimEnd->isModified();
  if (start) ApplyTrimStartText();
  if (end) ApplyTrimEndText();
}

// --- Playback ---

void TRingtoneForm1::ShowPlayButton(int image) {
  // The picture shows what the next press does, not the current state.
  SetButtonSkinFromImageList(ImageListPlay, image, ssSBPlay);
  ssSBPlay->setToolTip(image == kPauseImage ? "Pause" : "Play");
}

// One button steps through the states: stopped to playing, playing to paused, paused to playing.
// Pausing and resuming leave playMode alone, so a trimmed playback stays trimmed and its range
// stays locked.
void TRingtoneForm1::ActPlayExecute() {
  if (playState == kStopped) ApplyTypedTimes();
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  if (playState == kPlaying) {
    playState = kPaused;
    playback.Pause();
  } else if (playState == kPaused) {
    playState = kPlaying;
    playback.Resume();
  } else {
    // A failed start returns with playState still kStopped, so the button keeps its play picture
    // and the next press tries again.
    if (!playback.Start(item, false, dummyPanel1, SPPlay)) return ReportPlayFailure();
    playMode = 0;
    playState = kPlaying;
  }
  // After a pause the state is kPaused and the play picture appears; after a start or resume it is
  // the pause picture.
  ShowPlayButton(playState == kPaused ? kPlayImage : kPauseImage);
}

void TRingtoneForm1::ActLimitPlayExecute() {
  if (playState == kStopped) ApplyTypedTimes();
  MuiItemInfo* item = listModel.CurrentItem();
  // A running or paused playback must be stopped first; this action never switches it to the
  // trimmed range.
  if (item == nullptr || playState != kStopped) return;
  if (!playback.Start(item, true, dummyPanel1, SPPlay)) return ReportPlayFailure();
  playMode = 1;
  playState = kPlaying;
  ShowPlayButton(kPauseImage);
}

void TRingtoneForm1::ActStopExecute() {
  // Returning early when stopped lets other methods call this without checking the state.
  if (playState == kStopped) return;
  // Set before playback closes, so a timer tick from here on does nothing.
  playState = kStopped;
  playback.Close();
  // The slider goes back only after the close, so a position change it reports cannot seek in the
  // playback just ended.
  SPPlay->Setprocess(0);
  playMode = 0;
  ssSBPlay->SetEnabled(true);
  ssSBLimitPlay->SetEnabled(true);
  ShowPlayButton(kPlayImage);
}

// Not while paused.
void TRingtoneForm1::ProgTimer1Timer() {
  if (playState != kPlaying) return;
  // Passing ActStopExecute means that a stop asked for by ShowPosition resets state, slider and
  // buttons just as the Stop button does.
  playback.ShowPosition(SPPlay, [this] { ActStopExecute(); });
}

void TRingtoneForm1::SPPlayProcessChange(int position) { playback.Seek(position); }

// --- Start ---

bool TRingtoneForm1::IsDeviceRingtone(const MuiItemInfo& item) {
  // The extension is compared in lower case, but the path is cut by length: "/a/Tone.M4R" loses
  // four characters and becomes "/a/Tone.m4a". Only the text passed to the test changes, not the
  // file.
  const std::u16string ext = GetLowerFileExt(item.sourcePath);
  if (ext != u".m4r") return false;
  // A ringtone is an MPEG-4 audio file under its own extension: the device test reads it as
  // one.
  const std::u16string asAudio = item.sourcePath.substr(0, item.sourcePath.size() - ext.size()) + u".m4a";
  return IsPlayableOnDevice(item.taskView.input.probe, false, asAudio);
}

void TRingtoneForm1::ReportPlayFailure() {
  // Other failures give no message; the window just stays stopped.
  if (playback.NoSoundOutput())
    ui::MessageBox(kNoSoundOutputText, "Play", ui::MB_OK | ui::MB_ICONERROR, this);
}

void TRingtoneForm1::ActStartExecute() {
  // Stopping comes first, then the typed times go into the items, so the base class starts with
  // the ranges the user sees.
  ActStopExecute();
  ApplyTypedTimes();
  MediaListForm::ActStartExecute();
}

void TRingtoneForm1::RunConversion(const std::u16string& folder,
                                   const std::vector<ui::PVirtualNode>& checked) {
  // The dialog lives only in this call, so RunConversionDialog must not return before the dialog
  // has finished.
  TRingtoneConvert_Form1 conversion(this);
  // Set before the dialog runs, so the results cannot be missed.
  conversion.OnFinished = [this](std::int32_t count, const std::int32_t* results) {
    OnConvertDone(count, results);
  };
  AddConversionTasks(conversion, folder, checked);
  RunConversionDialog(conversion);
  // Read after the run, while the dialog object still exists.
  if (conversion.IsOpenFolderChecked()) ActOpenExecute();
}

void TRingtoneForm1::OnConvertDone(std::int32_t count, const std::int32_t* results) {
  SortConversionResults(count, results);
}

}  // namespace courier

bool ShowRingtoneDialog(std::vector<std::u16string>& importList, std::vector<std::u16string>& tempList) {
  courier::TRingtoneForm1 dialog(ui::Application::MainForm());
  // The lists have to be set before the dialog is shown. They belong to the caller, and the dialog
  // is gone when this function returns.
  dialog.SetLists(&importList, &tempList);
  return dialog.ShowModal() == ui::mrOk;
}
