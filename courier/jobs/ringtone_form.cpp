/*
 * Runs a dialog that gathers files with sound, lets the user trim and preview them, and hands two
 * path lists back to the caller: what to import and what is temporary. The focused list entry is
 * the hub: a focus change loads its tracks and range into the controls, and trim edits are written
 * back to it. A range exists in three forms that are kept in step: slider pixels in markStart and
 * markWidth, the two time texts, and seconds in the entry. Starting either converts the checked
 * entries in a nested dialog, whose results fill the lists, or lists those the device plays as
 * they are.
 */
#include "courier/jobs/ringtone_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "courier/jobs/click_label.h"
#include "courier/jobs/common_unit1.h"
#include "courier/jobs/dvd_title_loader.h"
#include "courier/jobs/form_parts.h"
#include "courier/jobs/job_environment.h"
#include "courier/jobs/mui_item_info.h"
#include "courier/jobs/ringtone_convert_form.h"
#include "courier/jobs/time_text.h"
#include "platform/text.h"
#include "skin/skin_process.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "ui/action.h"
#include "ui/action_list.h"
#include "ui/application.h"
#include "ui/combo_box.h"
#include "ui/file_dialog.h"
#include "ui/mask_edit.h"
#include "ui/message_box.h"
#include "ui/timer.h"
#include "ui/virtual_tree_view.h"

namespace courier {

namespace {

constexpr const char* kForm = "TRingtoneForm1";
constexpr const char* kTimeMask = "!90:00:00;1;_";
constexpr int kEnter = 13;
// These two index ImageListPlay, so they must follow the order in which CreateControls loads the
// pictures.
constexpr int kPlayImage = 0;
constexpr int kPauseImage = 1;

// Lets a file name be appended directly: "/a/b" becomes "/a/b/", while "/a/b/" stays as it is. An
// empty folder stays empty, since a lone slash would mean the root.
std::u16string WithSlash(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

// The outcome is judged by whether the folder exists afterwards, because create_directories also
// returns false when there was nothing to create. The error_code overloads keep file system errors
// from being thrown into the dialog; they end as a plain false.
bool MakeFolder(const std::u16string& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  const std::filesystem::path path(platform::Utf16ToUtf8(folder));
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

std::int32_t Seconds(const ui::TMaskEdit* edit) { return TextToSeconds(edit->Text().toStdU16String()); }

}  // namespace

TRingtoneForm1::TRingtoneForm1(QWidget* owner)
    : ui::TForm(owner, Qt::Dialog | Qt::FramelessWindowHint), progTimer1(std::make_unique<ui::TTimer>()) {
  setObjectName(kForm);
  // Actions come before controls because the skin buttons and the popup menu look them up by name
  // while they are being built.
  CreateActions();
  CreateControls();
  lblTitle->setText(QString::fromStdU16String(GetJobEnvironment().productTitle));
  lblTitle->adjustSize();

  listModel.Attach(&Tree(), 3);
  // Decides which files may enter the list: one without an audio stream has nothing to make a
  // ringtone from.
  listModel.onAcceptFile = [](const std::u16string&, const MediaProbeInfo& probe) {
    return probe.audioCount > 0;
  };
  Tree().OnFocusChanged = [this](ui::TVirtualStringTree*, ui::PVirtualNode, int) { VstListFocusChanged(); };

  // The target settings handed to each added entry. FormatExt carries its dot because
  // BuildRingtoneTask compares it with the extension of the source.
  ringtoneProfile.FormatExt = u".m4r";
  ringtoneProfile.FormatName = u"ipod";
  ringtoneProfile.AudioFormat = 1;
  ringtoneProfile.AudioCodecName = u"libfaac";
  ringtoneProfile.SampleRate = 44100;
  ringtoneProfile.AudioBitRate = 64000;
  ringtoneProfile.Channel = 2;
  cbConvert->setChecked(true);
  converting = false;

  SPPlay->SetImage2(SkinPath("pprog.bmp"));
  SPPlay->SetImage3(SkinPath("slide.bmp"));
  SPPlay->SetBaseLine(9);
  // The callback is attached only after the slider has been set up and put at 0, so these first
  // settings cannot reach SPPlayProcessChange.
  SPPlay->SetExtRange(0, SPPlay->width());
  SPPlay->SetImage2Range(0, SPPlay->width());
  SPPlay->SetFreeMode(true);
  SPPlay->Setprocess(0);
  SPPlay->OnProcessChange = [this](TSkinProcess*, int position) { SPPlayProcessChange(position); };
  // With no entry yet the marks span the whole slider; this needs the slider's final width, so it
  // follows CreateControls.
  markStart = 0;
  markWidth = SliderWidth();
  PlaceMarkButtons();

  // Without a documents folder edtOutput stays empty, and a converting start then stops at
  // MakeFolder until the user has browsed to a folder.
  std::u16string documents;
  if (GetMyDocumentsPath(documents)) {
    const std::u16string folder = WithSlash(documents) + GetJobEnvironment().companyName + u"/Ringtones";
    MakeFolder(folder);
    edtOutput->setText(QString::fromStdU16String(WithSlash(folder)));
  }
  seekEnabled = true;
  playState = 0;
  dragging = false;

  // The timer ticks for as long as the form lives; ProgTimer1Timer returns at once unless
  // something is playing.
  progTimer1->SetInterval(1000);
  progTimer1->OnTimer = [this](ui::TTimer*) { ProgTimer1Timer(); };
  progTimer1->SetEnabled(true);
  // The nested dialog is run through a replaceable function, so a caller can drive the conversion
  // without a modal loop.
  RunConversionDialog = [](TRingtoneConvert_Form1& dialog) { return dialog.ShowModal(); };
  if (owner) CenterOn(owner);
}

// Playback ends first; the controls that refer to the actions go before them; the list view
// stays until the model, which lets go of its tree, has gone.
TRingtoneForm1::~TRingtoneForm1() {
  progTimer1->SetEnabled(false);
  preview.Close();
  // Guarded: a control may delete others that it owns (the slider its thumb and fill).
  std::vector<QPointer<QWidget>> children;
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child != VstList) children.emplace_back(child);
  for (const QPointer<QWidget>& child : children) delete child.data();
}

ui::TVirtualStringTree& TRingtoneForm1::Tree() const { return VstList->Tree(); }

// The lists stay the caller's and must outlive the dialog's use of them. Either may be null; the
// results then go to local scratch vectors and are dropped.
void TRingtoneForm1::SetLists(std::vector<std::u16string>* imports, std::vector<std::u16string>* temps) {
  importList = imports;
  tempList = temps;
}

ui::TAction* TRingtoneForm1::Action(const char* name) const { return TntActionList1->Find(name); }

void TRingtoneForm1::UpdateActions() { TntActionList1->UpdateActions(); }

// Looks at the top-level nodes only. A node that is neither plainly checked nor plainly unchecked
// matches neither question, so it enables neither Check All nor Uncheck All by itself.
bool TRingtoneForm1::AnyRootNode(bool checked) const {
  for (ui::PVirtualNode node = Tree().GetFirst(); node; node = ui::TVirtualStringTree::GetNextSibling(node)) {
    const bool unchecked = node->checkState == ui::csUncheckedNormal;
    if (checked ? node->checkState == ui::csCheckedNormal : unchecked) return true;
  }
  return false;
}

void TRingtoneForm1::CreateActions() {
  TntActionList1 = std::make_unique<ui::TActionList>(this);
  // Registers one action. The enabled test is asked again at each update; passing null leaves the
  // action without one, so its state is not touched by updates.
  const auto add = [this](const char* name, const char* caption, std::function<void()> execute,
                          std::function<bool()> enabled) {
    ui::TAction* action = TntActionList1->Add(name);
    action->SetCaption(caption);
    action->OnExecute = [execute](ui::TAction*) { execute(); };
    if (enabled) action->OnUpdate = [enabled](ui::TAction* self) { self->SetEnabled(enabled()); };
  };
  const auto idle = [this] { return !converting; };
  const auto hasItem = [this] { return listModel.CurrentItem() != nullptr; };
  add(
      "ActAddFile", "Add File", [this] { ActAddFileExecute(); }, idle);
  add(
      "ActLoadDVD", "Load DVD", [this] { ActLoadDVDExecute(); }, idle);
  add(
      "ActStart", "Start", [this] { ActStartExecute(); },
      [this] {
        // Unlike AnyRootNode(true), this accepts every state other than unchecked, so a partly
        // checked top node is enough to start.
        for (ui::PVirtualNode n = Tree().GetFirst(); n; n = ui::TVirtualStringTree::GetNextSibling(n))
          if (n->checkState != ui::csUncheckedNormal) return !converting;
        return false;
      });
  add(
      "ActClear", "Clear All", [this] { ActClearExecute(); },
      [this] { return !converting && Tree().GetFirst() != nullptr; });
  add(
      "ActRename", "Rename", [this] { listModel.EditName(); },
      [this] {
        const MuiItemInfo* item = listModel.CurrentItem();
        // Entries that came from a DVD chapter cannot be renamed.
        return !converting && item != nullptr && item->source != kSourceDvdChapter;
      });
  add(
      "ActCheckAll", "Check All", [this] { listModel.SetChecks(Tree().RootNode(), true); },
      [this] { return !converting && AnyRootNode(false); });
  add(
      "ActUncheckAll", "Uncheck All", [this] { listModel.SetChecks(Tree().RootNode(), false); },
      [this] { return !converting && AnyRootNode(true); });
  add(
      "ActRemove", "Remove", [this] { ActRemoveExecute(); },
      [this] { return !converting && Tree().FocusedNode() != nullptr; });
  add(
      "ActBrowse", "Browse", [this] { ActBrowseExecute(); }, nullptr);
  Action("ActBrowse")->SetHint("Select Output Folder");
  add(
      "ActOpen", "Open Folder", [this] { ActOpenExecute(); }, nullptr);
  Action("ActOpen")->SetHint("Open Output Folder");
  add(
      "ActStop", "Stop", [this] { ActStopExecute(); },
      [this, hasItem] { return hasItem() && playState != 0; });
  add(
      "ActPlay", "Play", [this] { ActPlayExecute(); }, nullptr);
  // This update also governs the four trim controls, which have no action of their own. They are
  // locked while a trimmed preview runs (playMode 1), because ActLimitPlayExecute fixed playEnd
  // when it started and would not notice a moved mark.
  Action("ActPlay")->OnUpdate = [this, hasItem](ui::TAction* self) {
    const bool on = hasItem();
    self->SetEnabled(on);
    const bool trimmable = on && playMode != 1;
    ssSBCutLeft->SetEnabled(trimmable);
    ssSBCutRight->SetEnabled(trimmable);
    edtTrimStart->setEnabled(trimmable);
    edtTrimEnd->setEnabled(trimmable);
  };
  // Trimmed play starts only from the stopped state; pausing and resuming it goes through ActPlay.
  add(
      "ActLimitPlay", "Play trimmed", [this] { ActLimitPlayExecute(); },
      [this, hasItem] { return hasItem() && playState == 0; });
  add(
      "ActClose", "Close", [this] { SetModalResult(ui::mrCancel); }, nullptr);
}

void TRingtoneForm1::CreateControls() {
  ssSkinForm1 = MakeSkinForm(this, kForm, 670, 527);
  resize(678, 554);
  lblTitle = MakeLabel(this, "lblTitle", "", 10, 4, true);
  auto* ssSBMin = MakeSkinButton(this, kForm, "ssSBMin", 626, 6, 15, 13);
  ssSBMin->OnClick = [](QWidget*) { ui::Application::Minimize(); };
  MakeSkinButton(this, kForm, "ssSBClose", 649, 6, 15, 13, QString(), Action("ActClose"));
  MakeSkinButton(this, kForm, "ssSBAddFile", 27, 35, 98, 64, "Add audio and video files",
                 Action("ActAddFile"));
  MakeSkinButton(this, kForm, "ssSBLoadDVD", 151, 35, 98, 64, QString(), Action("ActLoadDVD"));

  VstList = new ui::VirtualTreeView(this);
  VstList->setObjectName("VstList");
  VstList->setGeometry(24, 109, 620, 128);
  Tree().AddColumn("File Name", 198, 110);
  Tree().AddColumn("Original Length", 108);
  Tree().AddColumn("Trimmed Length", 108);
  Tree().AddColumn("Output Name", 198);
  ui::TVirtualTreeOptions& options = Tree().Options();
  options.showCheckBoxes = true;
  options.multiSelect = true;
  options.fullRowSelect = true;
  options.editable = true;
  options.autoDrag = true;
  options.acceptOutsideDrops = true;
  PMItem = new QMenu(this);
  PMItem->setObjectName("PMItem");
  PMItem->addAction(Action("ActRename")->Action());
  PMItem->addSeparator();
  PMItem->addAction(Action("ActRemove")->Action());
  PMItem->addAction(Action("ActClear")->Action());
  PMItem->addSeparator();
  PMItem->addAction(Action("ActCheckAll")->Action());
  PMItem->addAction(Action("ActUncheckAll")->Action());
  Tree().SetPopupMenu(PMItem);

  SPPlay = new TSkinProcess(this);
  SPPlay->setObjectName("SPPlay");
  SPPlay->setGeometry(71, 273, 526, 13);
  ssSBCutLeft = MakeSkinButton(this, kForm, "ssSBCutLeft", 54, 289, 22, 22, "Set trim start");
  ssSBCutRight = MakeSkinButton(this, kForm, "ssSBCutRight", 588, 289, 22, 22, "Set trim end");
  // The buttons report x relative to themselves, which is why the press position is kept and the
  // move handlers add the button's own position back.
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
    // Both edits start disabled; the update of ActPlay enables them once an entry is current.
    edit->setEnabled(false);
    return edit;
  };
  MakeLabel(this, "lblStartTime", "Start Time", 64, 326);
  edtTrimStart = timeEdit("edtTrimStart", 129, 320, 83, 23);
  MakeLabel(this, "lblEndTime", "End Time", 64, 358);
  edtTrimEnd = timeEdit("edtTrimEnd", 129, 352, 84, 21);
  // A typed time takes effect on leaving the field or on Enter. Enter followed by leaving applies
  // the same text twice, which gives the same range again.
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
  // Load order matters: picture 0 is shown when a click would play, picture 1 when it would pause.
  for (const char* name : {"ImageListPlay0", "ImageListPlay1"}) {
    ui::TBitmap picture;
    picture.LoadFromFile(SkinPath(QString("Forms/%1.%2.bmp").arg(kForm, name)));
    ImageListPlay.push_back(picture);
  }

  MakeLabel(this, "lblAudio", "Audio Track", 31, 421);
  cboAudio = new ui::TComboBox(this);
  cboAudio->setObjectName("cboAudio");
  cboAudio->setGeometry(112, 417, 158, 23);
  cboAudio->setEnabled(false);
  cboAudio->OnSelect = [this](ui::TComboBox*) { cboAudioSelect(); };
  MakeLabel(this, "lblOutput", "Local Folder", 31, 453);
  edtOutput = new QLineEdit(this);
  edtOutput->setObjectName("edtOutput");
  edtOutput->setGeometry(112, 449, 317, 23);
  edtOutput->setReadOnly(true);
  MakeSkinButton(this, kForm, "ssSBBrowse", 454, 449, 88, 25, "Select Output Folder", Action("ActBrowse"));
  MakeSkinButton(this, kForm, "ssSBOpen", 558, 449, 88, 25, "Open Output Folder", Action("ActOpen"));
  cbConvert = new QCheckBox(this);
  cbConvert->setObjectName("cbConvert");
  cbConvert->move(30, 493);
  lblConvert = MakeClickLabel(this, "lblConvert", "Convert files before importing", 50, 493);
  lblConvert->OnClick = [this](ClickLabel*) { lblConvertClick(); };
  MakeSkinButton(this, kForm, "ssSBStart", 440, 488, 106, 27, "Import files to device", Action("ActStart"));
  MakeSkinButton(this, kForm, "ssSBCancel", 552, 488, 106, 27, QString(), Action("ActClose"));
  // Gives the preview a parent widget and a position for its video. It is kept hidden, since only
  // the sound matters here.
  dummyPanel1 = new QWidget(this);
  dummyPanel1->setObjectName("dummyPanel1");
  dummyPanel1->setGeometry(296, 16, 36, 24);
  dummyPanel1->hide();
}

int TRingtoneForm1::SliderWidth() const { return SPPlay->width(); }
int TRingtoneForm1::SliderLeft() const { return SPPlay->x(); }

// --- List ---

void TRingtoneForm1::ActAddFileExecute() {
  const QStringList chosen = ui::OpenFileNames(this, "Select Video File",
                                               "Convertable Files(*.*)|*.*|Importable Files(*.m4r)|*.m4r");
  std::vector<std::u16string> paths;
  for (const QString& path : chosen) paths.push_back(path.toStdU16String());
  // A cancelled file dialog yields no paths and leaves the list alone.
  if (paths.empty()) return;
  if (listModel.AddFiles(paths, true, ringtoneProfile)) cboAudio->setEnabled(true);
}

void TRingtoneForm1::ActLoadDVDExecute() {
  std::u16string folder;
  if (!ChooseFolder(this, u"Please Select DVD Folder", folder)) return;
  if (LoadDvdFolder(listModel, folder, ringtoneProfile, 0)) {
    cboAudio->setEnabled(true);
  } else if (Tree().FocusedNode() == nullptr) {
    // When loading fails and no entry has the focus, the controls are reset as well, so that they
    // do not go on showing an entry that is gone.
    ActClearExecute();
  }
}

void TRingtoneForm1::ActRemoveExecute() {
  listModel.RemoveSelected();
  if (Tree().FocusedNode() == nullptr) ActClearExecute();
}

// Playback is stopped first, because the preview was opened on an entry that Tree().Clear()
// removes. The marks then go back to the full slider, 0 and 526 pixels with the present layout,
// and the time texts are emptied.
void TRingtoneForm1::ActClearExecute() {
  ActStopExecute();
  Tree().Clear();
  cboAudio->Clear();
  cboAudio->setEnabled(false);
  markStart = 0;
  markWidth = SliderWidth();
  PlaceMarkButtons();
  ShowMarkRange();
  SPPlay->Setprocess(0);
  edtTrimStart->SetText(QString());
  edtTrimEnd->SetText(QString());
}

// Moves the newly focused entry into the controls, after ending any preview of the previous one.
// With no current entry the controls are left as they are; ActClearExecute is what empties them.
void TRingtoneForm1::VstListFocusChanged() {
  ActStopExecute();
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  cboAudio->Clear();
  for (const StreamInfo& stream : item->audioStreams) cboAudio->AddItem(QString::fromStdString(stream.text));
  if (cboAudio->Count() > 0) {
    cboAudio->SetItemIndex(item->audioIndex);
    cboAudioSelect();
  }
  const double duration = item->SourceLength();
  const int width = SliderWidth();
  // Seconds become pixels, cut to whole ones. On the 526 pixel slider, a range starting at 60 with
  // length 30 in a 240 second source gives markStart 131 (from 131.5) and markWidth 65 (from
  // 65.75). A source without a known length cannot be divided by, so the marks take the whole
  // slider.
  if (duration > 0) {
    markStart = static_cast<int>(width * item->taskView.input.rangeStart / duration);
    markWidth = static_cast<int>(width * item->taskView.input.rangeLength / duration);
  } else {
    markStart = 0;
    markWidth = width;
  }
  // The marks must be set before these three calls, which derive the button positions, the texts
  // and the coloured part of the slider from them.
  PlaceMarkButtons();
  ShowMarkTimes();
  ShowMarkRange();
  SPPlay->Setprocess(0);
}

void TRingtoneForm1::cboAudioSelect() {
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  const int index = cboAudio->ItemIndex();
  item->audioIndex = index;
  // An index outside the entry's streams, such as -1 for no choice, leaves the stream id as it
  // was.
  if (index >= 0 && index < static_cast<int>(item->audioStreams.size()))
    item->taskView.input.audioStreamId = item->audioStreams[static_cast<std::size_t>(index)].id;
}

void TRingtoneForm1::lblConvertClick() { cbConvert->toggle(); }

// --- Trim marks, in whole pixels and whole seconds ---

void TRingtoneForm1::PlaceMarkButtons() {
  // The buttons sit outside the range they mark: the right edge of the left one touches the start,
  // the left edge of the right one touches the end. With the slider at x 71, 526 wide, and buttons
  // 22 wide, a full range puts them at 49 and 597.
  ssSBCutLeft->move(SliderLeft() + markStart - ssSBCutLeft->width(), ssSBCutLeft->y());
  ssSBCutRight->move(SliderLeft() + markStart + markWidth, ssSBCutRight->y());
}

// The reverse of the pixel conversion: pixel 263 of 526 in a 240 second source reads as 120
// seconds. Fractions are cut. Only the texts change here; the entry keeps its range until
// StoreTrimTextsToItem or one of the Apply methods writes it.
void TRingtoneForm1::ShowMarkTimes() {
  const MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr || SliderWidth() <= 0) return;
  const double duration = item->SourceLength();
  const double width = SliderWidth();
  edtTrimStart->SetText(
      QString::fromStdU16String(SecondsToText(static_cast<std::int32_t>(markStart * duration / width))));
  edtTrimEnd->SetText(QString::fromStdU16String(
      SecondsToText(static_cast<std::int32_t>((markStart + markWidth) * duration / width))));
}

void TRingtoneForm1::ShowMarkRange() { SPPlay->SetImage2Range(markStart, markWidth); }

// Reads the range back from the texts rather than from the pixels, so the entry holds the whole
// seconds that the user sees. The end is turned into a length: 60 to 90 is stored as start 60,
// length 30. The repaint refreshes the list, which has a column for the trimmed length.
void TRingtoneForm1::StoreTrimTextsToItem() {
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  const std::int32_t start = Seconds(edtTrimStart);
  item->taskView.input.rangeStart = start;
  item->taskView.input.rangeLength = Seconds(edtTrimEnd) - start;
  Tree().Repaint();
}

// Remembers where inside the button it was grabbed, so that the button keeps its place under the
// pointer instead of jumping to it.
void TRingtoneForm1::CutLeftMouseDown(int x) {
  dragOriginX = x;
  dragging = true;
}

void TRingtoneForm1::CutRightMouseDown(int x) {
  dragOriginX = x;
  dragging = true;
}

// A drag changes only the marks and texts; the range reaches the entry here, once, on release.
void TRingtoneForm1::CutMouseUp() {
  dragging = false;
  StoreTrimTextsToItem();
}

void TRingtoneForm1::CutLeftMouseMove(int x) {
  if (!dragging) return;
  // p is the button's right edge in form coordinates, the place of the mark. Grabbed at 10 and
  // moved to 30 with the button at 49, it gives 30 + 49 + 22 - 10 = 91, which is 20 pixels into a
  // slider at 71.
  int p = x + ssSBCutLeft->x() + ssSBCutLeft->width() - dragOriginX;
  if (p < SliderLeft()) p = SliderLeft();
  // Stops one pixel short of the right mark, so the range cannot become empty or turn round.
  if (p > ssSBCutRight->x() - 1) p = ssSBCutRight->x() - 1;
  const int s = p - SliderLeft();
  // The width gives up what the start gains, which holds the end mark still: start 0, width 526
  // becomes start 20, width 506. The old markStart is needed for this, so it is replaced only
  // afterwards.
  markWidth -= s - markStart;
  markStart = s;
  ShowMarkTimes();
  PlaceMarkButtons();
  ShowMarkRange();
}

void TRingtoneForm1::CutRightMouseMove(int x) {
  if (!dragging) return;
  // Here p is the button's left edge. It is held between one pixel past the left mark and the end
  // of the slider. From 597, grabbed at 5 and moved to -95, it becomes 497, and with markStart 0
  // and the slider at 71 the width becomes 426.
  int p = x + ssSBCutRight->x() - dragOriginX;
  const int low = ssSBCutLeft->x() + ssSBCutLeft->width() + 1;
  if (p < low) p = low;
  if (p > SliderLeft() + SliderWidth()) p = SliderLeft() + SliderWidth();
  markWidth = p - SliderLeft() - markStart;
  ShowMarkTimes();
  PlaceMarkButtons();
  ShowMarkRange();
}

void TRingtoneForm1::ApplyTrimStartText() {
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  const std::int32_t a = Seconds(edtTrimStart);
  const std::int32_t b = Seconds(edtTrimEnd);
  const double duration = item->SourceLength();
  // An end before the start, or a source without a length, is refused by restoring the texts from
  // the unchanged marks. Equal times pass and give a range of length 0.
  if (b < a || duration <= 0) {
    ShowMarkTimes();
  } else {
    item->taskView.input.rangeStart = a;
    item->taskView.input.rangeLength = b - a;
    markStart = static_cast<int>(a * SliderWidth() / duration);
    markWidth = static_cast<int>((b - a) * SliderWidth() / duration);
    PlaceMarkButtons();
    ShowMarkRange();
    // The texts are written again from the seconds that were read, so they show the same range as
    // the entry.
    edtTrimStart->SetText(QString::fromStdU16String(SecondsToText(a)));
    edtTrimEnd->SetText(QString::fromStdU16String(SecondsToText(b)));
  }
  Tree().Repaint();
}

void TRingtoneForm1::ApplyTrimEndText() {
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  const std::int32_t a = Seconds(edtTrimStart);
  std::int32_t b = Seconds(edtTrimEnd);
  const double duration = item->SourceLength();
  // The end is held to the whole seconds of the source before it is compared with the start: for a
  // source of 200.7 seconds, a typed end of 240 becomes 200.
  if (b > static_cast<std::int32_t>(duration)) {
    b = static_cast<std::int32_t>(duration);
    edtTrimEnd->SetText(QString::fromStdU16String(SecondsToText(b)));
  }
  if (b < a || duration <= 0) {
    ShowMarkTimes();
  } else {
    // Only the length is stored; the entry's start and markStart stay as they are.
    item->taskView.input.rangeLength = b - a;
    markWidth = static_cast<int>((b - a) * SliderWidth() / duration);
    PlaceMarkButtons();
    ShowMarkRange();
    edtTrimStart->SetText(QString::fromStdU16String(SecondsToText(a)));
    edtTrimEnd->SetText(QString::fromStdU16String(SecondsToText(b)));
  }
  Tree().Repaint();
}

// --- Playback ---

bool TRingtoneForm1::OpenPreview(MuiItemInfo* item, bool trimmed) {
  PreviewRequest request;
  request.item = item;
  request.aspectWidth = 32;
  request.aspectHeight = 24;
  // Left, top, right and bottom in form coordinates: with the panel at 296, 16 this is 296, 16,
  // 328, 40.
  request.area = {dummyPanel1->x(), dummyPanel1->y(), dummyPanel1->x() + 32, dummyPanel1->y() + 24};
  request.videoParent = dummyPanel1;
  request.trimmed = trimmed;
  if (!preview.Open(request)) return false;
  dummyPanel1->hide();
  return true;
}

void TRingtoneForm1::ShowPlayButton(int image) {
  SetButtonSkinFromImageList(ImageListPlay, image, ssSBPlay);
  ssSBPlay->setToolTip(image == kPauseImage ? "Pause" : "Play");
}

// One button covers three states of playState: 0 stopped, 1 playing, 2 paused. Playing and paused
// swap without reopening the preview; from stopped, the entry is opened untrimmed. If opening
// fails the state stays 0 and the picture does not change.
void TRingtoneForm1::ActPlayExecute() {
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  if (playState == 1) {
    playState = 2;
    if (I_FfPreview* module = preview.GetModule()) module->Pause();
  } else if (playState == 2) {
    playState = 1;
    if (I_FfPreview* module = preview.GetModule()) module->Play();
  } else {
    playDuration = item->SourceLength();
    playEnd = playDuration;
    if (!OpenPreview(item, false)) return;
    playMode = 0;
    playState = 1;
    SPPlay->Setprocess(0);
    preview.GetModule()->Play();
  }
  // The picture shows what the next click will do, so a paused preview gets the play picture.
  ShowPlayButton(playState == 2 ? kPlayImage : kPauseImage);
}

void TRingtoneForm1::ActLimitPlayExecute() {
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr || playState != 0) return;
  playDuration = item->SourceLength();
  // playEnd is a position in the source, not a length: start 60 with length 30 ends at 90.
  // playDuration stays the full length, so the slider keeps showing positions within the whole
  // source.
  playEnd = item->taskView.input.rangeStart + item->taskView.input.rangeLength;
  if (!OpenPreview(item, true)) return;
  playMode = 1;
  playState = 1;
  SPPlay->Setprocess(0);
  preview.GetModule()->Play();
  ShowPlayButton(kPauseImage);
}

void TRingtoneForm1::ActStopExecute() {
  // Makes a stop without playback harmless, so other methods can call this first without asking
  // for the state.
  if (playState == 0) return;
  playState = 0;
  preview.Close();
  SPPlay->Setprocess(0);
  playMode = 0;
  ssSBPlay->SetEnabled(true);
  ssSBLimitPlay->SetEnabled(true);
  ShowPlayButton(kPlayImage);
}

void TRingtoneForm1::ProgTimer1Timer() {
  I_FfPreview* module = preview.GetModule();
  if (playState != 1 || module == nullptr) return;
  double position = 0.0;
  const std::int32_t result = module->GetPosition(&position);
  // Moving the slider from here must not count as the user moving it: SPPlayProcessChange would
  // seek back to the rounded position at each tick. The flag is raised again on every path out.
  seekEnabled = false;
  // A failed position query ends playback just as reaching playEnd does.
  if (result != 0 || position >= playEnd) {
    ActStopExecute();
  } else if (playDuration > 0) {
    // The slider counts in percent of the whole source: second 60 of 240 gives 25.
    SPPlay->Setprocess(static_cast<int>(position * 100 / playDuration));
  }
  seekEnabled = true;
}

void TRingtoneForm1::SPPlayProcessChange(int position) {
  I_FfPreview* module = preview.GetModule();
  // Turns percent back into whole seconds: 25 of a 240 second source seeks to 60. Without an open
  // preview a moved slider has no effect.
  if (module && seekEnabled) module->Seek(static_cast<std::int32_t>(position * playDuration * 0.01));
}

// --- Folders ---

void TRingtoneForm1::ActBrowseExecute() {
  std::u16string folder;
  if (ChooseFolder(this, u"Select Temporary Folder for Conversion", folder))
    edtOutput->setText(QString::fromStdU16String(WithSlash(folder)));
}

void TRingtoneForm1::ActOpenExecute() { ShellOpen(edtOutput->text().toStdU16String()); }

// --- Start ---

bool TRingtoneForm1::IsDeviceRingtone(const MuiItemInfo& item) {
  // The extension is compared with its dot, and its length is then cut from the path, so
  // "song.m4r" is tested as "song.m4a". Only the name given to the test changes; no file is
  // renamed.
  const std::u16string ext = GetLowerFileExt(item.sourcePath);
  if (ext != u".m4r") return false;
  // A ringtone is an MPEG-4 audio file under its own extension: the device test reads it as
  // one.
  const std::u16string asAudio = item.sourcePath.substr(0, item.sourcePath.size() - ext.size()) + u".m4a";
  return IsPlayableOnDevice(item.taskView.input.probe, false, asAudio);
}

void TRingtoneForm1::ActStartExecute() {
  ActStopExecute();
  // An open name edit is ended before the output names are used below.
  Tree().EndEditNode();
  std::vector<ui::PVirtualNode> checked;
  listModel.CollectChecked(Tree().GetFirst(), checked);
  if (checked.empty()) return;
  std::vector<std::u16string> scratchImport, scratchTemp;
  std::vector<std::u16string>& imports = importList ? *importList : scratchImport;
  std::vector<std::u16string>& temps = tempList ? *tempList : scratchTemp;

  if (cbConvert->isChecked()) {
    const std::u16string folder = edtOutput->text().toStdU16String();
    // If the folder cannot be made the dialog stays open, with nothing converted and the lists
    // untouched.
    if (!MakeFolder(folder)) return;
    // Disables the actions that ask for this flag; UpdateActions below makes that show before the
    // nested dialog opens.
    converting = true;
    cboAudio->setEnabled(false);
    UpdateActions();
    pendingOutputs.clear();
    {
      TRingtoneConvert_Form1 conversion(this);
      conversion.OnFinished = [this](std::int32_t count, const std::int32_t* results) {
        OnConvertDone(count, results);
      };
      conversion.SetConverterSetup(ConverterSetup{});
      // No task writes over a source of the run or over another task's output.
      OutputPathBatch batch;
      // This needs a pass of its own: the first task must already know the sources of the later
      // ones when its output path is resolved.
      for (ui::PVirtualNode node : checked)
        if (const MuiItemInfo* item = listModel.ItemOfNode(node)) batch.sources.insert(item->sourcePath);
      for (ui::PVirtualNode node : checked) BuildRingtoneTask(conversion, WithSlash(folder), node, batch);
      // The import and temporary lists are filled by OnConvertDone through OnFinished, not from
      // this call's return value.
      RunConversionDialog(conversion);
      if (conversion.IsOpenFolderChecked()) ActOpenExecute();
    }
    converting = false;
    cboAudio->setEnabled(true);
  } else {
    imports.clear();
    temps.clear();
    std::vector<MuiItemInfo*> unsupported;
    for (ui::PVirtualNode node : checked) {
      MuiItemInfo* item = listModel.ItemOfNode(node);
      if (item == nullptr) continue;
      // Without conversion only files the device takes as ringtones are listed for import, under
      // their own paths, and nothing is temporary. The user is asked about the rest, and any
      // answer but Yes keeps the dialog open.
      if (IsDeviceRingtone(*item))
        imports.push_back(item->sourcePath);
      else
        unsupported.push_back(item);
    }
    if (!unsupported.empty() && ConfirmUnsupportedFiles(listModel, unsupported) != ui::IDYES) return;
  }
  SetModalResult(ui::mrOk);
}

// Adds at most one task for a node. Both early returns come before AddTask and push_back, so
// pendingOutputs keeps one path per task in the same order, which OnConvertDone relies on.
void TRingtoneForm1::BuildRingtoneTask(TRingtoneConvert_Form1& conversion, const std::u16string& folder,
                                       ui::PVirtualNode node, OutputPathBatch& batch) {
  MuiItemInfo* item = listModel.ItemOfNode(node);
  if (item == nullptr) return;
  FillTaskFormat(item->profile, item->taskOutput.format);
  const std::u16string path = ResolveOutputPath(folder, item->outputName, &batch);
  // A path longer than the field is refused, never cut: the entry is left out of the run.
  std::memset(item->taskOutput.outputPath, 0, sizeof item->taskOutput.outputPath);
  if (!platform::WriteFixed(item->taskOutput.outputPath, platform::Utf16ToUtf8(path))) return;
  RescaleRect(item->taskView.input.picture, item->taskView.watermark.refWidth,
              item->taskView.watermark.refHeight, item->profile.Width, item->profile.Height);
  const CIInput options = item->taskView.input;
  const bool copy = IsDeviceRingtone(*item) && GetLowerFileExt(item->sourcePath) == item->profile.FormatExt;
  conversion.AddTask(item->taskOutput, options, copy);
  // A copied entry is represented by its source path, a converted one by the path resolved for its
  // output.
  pendingOutputs.push_back(copy ? item->sourcePath : path);
}

void TRingtoneForm1::OnConvertDone(std::int32_t count, const std::int32_t* results) {
  std::vector<std::u16string> scratchImport, scratchTemp;
  std::vector<std::u16string>& imports = importList ? *importList : scratchImport;
  std::vector<std::u16string>& temps = tempList ? *tempList : scratchTemp;
  imports.clear();
  temps.clear();
  // Result i belongs to path i, and the loop stops at the shorter of the two. A converted task's
  // path goes into both lists, that of a passed through one only into the imports, and that of a
  // failed one only into the temporaries.
  for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(pendingOutputs.size()); ++i) {
    const std::u16string& path = pendingOutputs[static_cast<std::size_t>(i)];
    if (results[i] != kTaskPassedThrough) temps.push_back(path);
    if (results[i] != kTaskFailed) imports.push_back(path);
  }
}

}  // namespace courier

// Returns true only when the dialog ended through ActStartExecute; closing it gives false. Both
// lists are the caller's own and are filled while the dialog runs.
bool ShowRingtoneDialog(std::vector<std::u16string>& importList, std::vector<std::u16string>& tempList) {
  courier::TRingtoneForm1 dialog(ui::Application::MainForm());
  dialog.SetLists(&importList, &tempList);
  return dialog.ShowModal() == ui::mrOk;
}
