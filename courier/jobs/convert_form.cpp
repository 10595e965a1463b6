/*
 * Builds the conversion dialog and carries its commands from the list of entries to the caller's
 * import and cleanup lists. Focusing an entry loads its streams and profile into the combo boxes,
 * and a choice in a box is written back into that entry. Start either hands the checked entries to
 * the progress dialog or sorts the checked files directly into the import list. Task statuses come
 * back by position, so outputPaths must stay in step with the tasks added. The converting flag is
 * shared by the action update handlers, which lock most commands during a run.
 */
#include "courier/jobs/convert_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "courier/jobs/click_label.h"
#include "courier/jobs/common_unit1.h"
#include "courier/jobs/converter_settings.h"
#include "courier/jobs/dvd_title_loader.h"
#include "courier/jobs/form_parts.h"
#include "courier/jobs/job_environment.h"
#include "courier/jobs/mui_item_info.h"
#include "courier/jobs/rip_dlg_form.h"
#include "courier/jobs/settings_mui_form.h"
#include "platform/text.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "ui/action.h"
#include "ui/action_list.h"
#include "ui/application.h"
#include "ui/combo_box.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/virtual_tree_view.h"

namespace {

constexpr const char* kForm = "TConvertForm1";
constexpr int kWidth = 670;
constexpr int kHeight = 527;
constexpr const char* kFileFilter =
    "Convertable Files(*.*)|*.*|Importable Audio "
    "Files(*.mp3;*.m4a;*.m4b;*.m4p;*.wav)|*.mp3;*.m4a;*.m4b;*.m4p;"
    "*.wav";
// Starts with a bar because it is appended to kFileFilter, whose last name and pattern pair has
// none after it.
constexpr const char* kVideoFilter = "|Importable Video Files(*.mp4;*.m4v;*.mov)|*.mp4;*.m4v;*.mov";
// The outer spaces keep the option apart from its neighbours in the parameter text.
constexpr const char kAsyncOption[] = " -async 1 ";

// "/out" becomes "/out/" and "/out/" stays as it is. An empty path stays empty, so it does not
// turn into the root folder.
std::u16string WithSlash(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

// Creates the folder with its parents; the path goes through the system's 8-bit code page.
bool MakeFolder(const std::u16string& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  const std::filesystem::path path(platform::Utf16ToUtf8(folder));
  std::filesystem::create_directories(path, error);
  // Asks for the folder itself, because create_directories also returns false when the folder
  // already exists. The error_code overloads keep a failure from throwing.
  return std::filesystem::is_directory(path, error);
}

// Appends to a text field that may already be full, never past its end.
void AppendText(char* field, std::size_t size, const char* text) {
  const std::size_t used = strnlen(field, size);
  // One byte is kept for the terminator: with size 16 and 10 characters used, room is 5, so a
  // longer text is cut and the zero lands at index 15. A field without a terminator gives used ==
  // size and is left untouched.
  const std::size_t room = used < size ? size - used - 1 : 0;
  const std::size_t length = std::min(room, std::strlen(text));
  std::memcpy(field + used, text, length);
  if (used + length < size) field[used + length] = '\0';
}

// Row i of the box is streams[i]; the select handlers use the row index to find the stream id.
void FillStreams(ui::TComboBox* combo, const std::vector<StreamInfo>& streams) {
  combo->Clear();
  for (const StreamInfo& stream : streams) combo->AddItem(QString::fromStdString(stream.text));
}

bool IsUnchecked(ui::TCheckState state) { return state == ui::csUncheckedNormal; }
// Every state but csUncheckedNormal counts, so a partly checked node would pass too.
bool IsNotUnchecked(ui::TCheckState state) { return state != ui::csUncheckedNormal; }

}  // namespace

TConvertForm1::TConvertForm1(QWidget* owner, bool allowVideo)
    : ui::TForm(owner, Qt::Dialog | Qt::FramelessWindowHint), videoAllowed(allowVideo) {
  setObjectName(kForm);
  // Actions come before controls, since the buttons and the popup menu take their action pointers
  // while being built. The model is attached after both, because Tree() needs VstList.
  CreateActions();
  CreateControls();
  lblTitle->setText(QString::fromStdU16String(GetJobEnvironment().productTitle));
  lblTitle->adjustSize();

  listModel.Attach(&Tree(), 2);
  listModel.onAcceptFile = [this](const std::u16string&, const MediaProbeInfo& probe) {
    return AcceptsFile(probe);
  };
  listModel.onItemCreated = [this](MuiItemInfo* item) { ChooseDefaultProfile(item); };
  listModel.onProfileFits = [](const ProfileSetting& profile, MuiItemInfo* item) {
    return ProfileFitsItem(profile, item);
  };
  Tree().OnFocusChanged = [this](ui::TVirtualStringTree*, ui::PVirtualNode, int) { VstListFocusChanged(); };

  FillProfiles();
  cbConvert->setChecked(true);
  converting = false;

  std::u16string documents;
  // The default is the company's Output folder below the documents folder. The result of
  // MakeFolder is not needed here: the path is shown either way, and Start creates the folder
  // again before it converts.
  if (GetMyDocumentsPath(documents)) {
    const std::u16string folder = WithSlash(documents) + GetJobEnvironment().companyName + u"/Output";
    MakeFolder(folder);
    edtOutput->setText(QString::fromStdU16String(WithSlash(folder)));
  }
  // Both runners are plain members, so a test can replace the modal loop before it triggers Start
  // or Setting.
  RunProgressDialog = [](TRipDlg_Form1& dialog) { return dialog.ShowModal(); };
  RunSettingsDialog = [](TSettingsMuiForm1& dialog) { return dialog.ShowModal(); };
  if (owner) CenterOn(owner);
}

// The controls that refer to the actions go first; the list view stays until the model,
// which lets go of its tree, has gone.
TConvertForm1::~TConvertForm1() {
  // Guarded: a control may delete others that it owns (the slider its thumb and fill).
  std::vector<QPointer<QWidget>> children;
  // Only direct children are collected, since deeper widgets go with their parents. The list is
  // complete before the first delete, because deleting changes the child list.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child != VstList) children.emplace_back(child);
  for (const QPointer<QWidget>& child : children) delete child.data();
}

ui::TVirtualStringTree& TConvertForm1::Tree() const { return VstList->Tree(); }

// The lists are borrowed and must outlive their use by this dialog. Either may be null; a scratch
// list then takes its place during a run.
void TConvertForm1::SetLists(std::vector<std::u16string>* imports, std::vector<std::u16string>* cleanups) {
  importList = imports;
  cleanupList = cleanups;
}

// Callers use the result without a null check, so a name must match one added in CreateActions
// exactly.
ui::TAction* TConvertForm1::Action(const char* name) const { return TntActionList1->Find(name); }

void TConvertForm1::UpdateActions() { TntActionList1->UpdateActions(); }

void TConvertForm1::CreateActions() {
  TntActionList1 = std::make_unique<ui::TActionList>(this);
  // Registers one command. With a null `enabled` the action gets no update handler here, so its
  // state changes only if other code sets it.
  const auto add = [this](const char* name, const char* caption, std::function<void()> execute,
                          std::function<bool()> enabled) {
    ui::TAction* action = TntActionList1->Add(name);
    action->SetCaption(caption);
    action->OnExecute = [execute](ui::TAction*) { execute(); };
    if (enabled) action->OnUpdate = [enabled](ui::TAction* self) { self->SetEnabled(enabled()); };
  };
  // Both conditions capture only `this` and are copied into the handlers, so they stay valid after
  // CreateActions returns.
  const auto idle = [this] { return !converting; };
  const auto focused = [this] { return !converting && listModel.CurrentItem() != nullptr; };
  add(
      "ActClose", "Close", [this] { SetModalResult(ui::mrCancel); }, nullptr);
  add(
      "ActAddFile", "Add File", [this] { ActAddFileExecute(); }, idle);
  add(
      "ActLoadDVD", "Load DVD", [this] { ActLoadDVDExecute(); }, idle);
  // Start needs at least one top-level entry that is not unchecked; ActStartExecute still tests
  // the collected nodes itself.
  add(
      "ActStart", "Start", [this] { ActStartExecute(); },
      [this] { return !converting && AnyRootNode(&IsNotUnchecked); });
  add(
      "ActClear", "Clear All", [this] { ActClearExecute(); },
      [this] { return !converting && Tree().GetFirst() != nullptr; });
  add(
      "ActRename", "Rename", [this] { listModel.EditName(); }, focused);
  add(
      "ActCheckAll", "Check All", [this] { listModel.SetChecks(Tree().RootNode(), true); },
      [this] { return !converting && AnyRootNode(&IsUnchecked); });
  add(
      "ActUncheckAll", "Uncheck All", [this] { listModel.SetChecks(Tree().RootNode(), false); },
      [this] { return !converting && AnyRootNode(&IsNotUnchecked); });
  // When the removal leaves no focused node, the clear path also empties and disables the stream
  // boxes, which would otherwise still show the removed entry's tracks.
  add(
      "ActRemove", "Remove",
      [this] {
        listModel.RemoveSelected();
        if (Tree().FocusedNode() == nullptr) ActClearExecute();
      },
      [this] { return !converting && Tree().FocusedNode() != nullptr; });
  add(
      "ActApplyToAll", "Apply to All", [this] { listModel.ApplyToAll(); }, nullptr);
  // One handler serves three controls that depend on a focused entry: this action, ActSetting and
  // the profile box, which has no action of its own. ActSetting is looked up when the handler
  // runs, because it is only added below.
  Action("ActApplyToAll")->OnUpdate = [this, focused](ui::TAction* self) {
    const bool on = focused();
    self->SetEnabled(on);
    Action("ActSetting")->SetEnabled(on);
    cboProfile->setEnabled(on);
  };
  add(
      "ActSetting", "Setting", [this] { ActSettingExecute(); }, nullptr);
  add(
      "ActBrowse", "Browse", [this] { ActBrowseExecute(); }, nullptr);
  Action("ActBrowse")->SetHint("Select Output Folder");
  add(
      "ActOpen", "Open Folder", [this] { ActOpenExecute(); }, nullptr);
  Action("ActOpen")->SetHint("Open Output Folder");
}

void TConvertForm1::CreateControls() {
  ssSkinForm1 = MakeSkinForm(this, kForm, kWidth, kHeight);
  lblTitle = MakeLabel(this, "lblTitle", "", 10, 4, true);
  auto* ssSBMin = MakeSkinButton(this, kForm, "ssSBMin", 626, 6, 15, 13);
  ssSBMin->OnClick = [](QWidget*) { ui::Application::Minimize(); };
  // Shares ActClose with ssSBCancel, so both buttons end the dialog with mrCancel.
  MakeSkinButton(this, kForm, "ssSBClose", 649, 6, 15, 13, QString(), Action("ActClose"));
  MakeSkinButton(this, kForm, "ssSBAddFile", 27, 35, 98, 64, "Add audio and video files",
                 Action("ActAddFile"));
  MakeSkinButton(this, kForm, "ssSBLoadDVD", 151, 35, 98, 64, QString(), Action("ActLoadDVD"));

  VstList = new ui::VirtualTreeView(this);
  VstList->setObjectName("VstList");
  VstList->setGeometry(24, 109, 620, 200);
  Tree().AddColumn("File Name", 260, 110);
  Tree().AddColumn("File Length", 100);
  Tree().AddColumn("Output Name", 240);
  ui::TVirtualTreeOptions& options = Tree().Options();
  options.showCheckBoxes = true;
  options.multiSelect = true;
  options.fullRowSelect = true;
  options.editable = true;
  options.autoDrag = true;

  // The menu uses the same actions as the buttons, so one update handler governs a command in both
  // places.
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

  const auto combo = [this](const char* name, int left, int top, int width) {
    auto* box = new ui::TComboBox(this);
    box->setObjectName(name);
    box->setGeometry(left, top, width, 23);
    return box;
  };
  MakeLabel(this, "lblAudio", "Audio Track:", 31, 325);
  cboAudio = combo("cboAudio", 112, 321, 200);
  cboAudio->Tag = 200;
  // The stream boxes stay disabled until files or titles have been added, and are disabled again
  // by a clear.
  cboAudio->setEnabled(false);
  cboAudio->OnSelect = [this](ui::TComboBox*) { cboAudioSelect(); };
  MakeLabel(this, "lblSubtitle", "Subtitle:", 340, 325);
  cboSubtitle = combo("cboSubtitle", 410, 321, 200);
  cboSubtitle->setEnabled(false);
  cboSubtitle->OnSelect = [this](ui::TComboBox*) { cboSubtitleSelect(); };
  MakeLabel(this, "lblProfile", "Profile:", 31, 360);
  cboProfile = combo("cboProfile", 112, 356, 300);
  cboProfile->OnSelect = [this](ui::TComboBox*) { cboProfileSelect(); };
  MakeSkinButton(this, kForm, "ssSBSetting", 422, 354, 106, 27, "Edit profile's settings",
                 Action("ActSetting"));
  MakeSkinButton(this, kForm, "ssSBApplyToAll", 538, 354, 106, 27, "Apply focused item's settings to all",
                 Action("ActApplyToAll"));
  MakeLabel(this, "lblOutput", "Destination:", 31, 400);
  edtOutput = new QLineEdit(this);
  edtOutput->setObjectName("edtOutput");
  edtOutput->setGeometry(112, 396, 317, 23);
  MakeSkinButton(this, kForm, "ssSBBrowse", 454, 396, 88, 25, "Select Output Folder", Action("ActBrowse"));
  MakeSkinButton(this, kForm, "ssSBOpen", 558, 396, 88, 25, "Open Output Folder", Action("ActOpen"));
  cbConvert = new QCheckBox(this);
  cbConvert->setObjectName("cbConvert");
  cbConvert->move(30, 470);
  lblConvert = MakeClickLabel(this, "lblConvert", "Convert files before importing", 50, 470);
  lblConvert->OnClick = [this](ClickLabel*) { lblConvertClick(); };
  MakeSkinButton(this, kForm, "ssSBStart", 440, 465, 106, 27, "Improt files to device", Action("ActStart"));
  MakeSkinButton(this, kForm, "ssSBCancel", 552, 465, 106, 27, QString(), Action("ActClose"));
}

// Looks at top-level nodes only, going from sibling to sibling, and stops at the first match. An
// empty tree gives false.
bool TConvertForm1::AnyRootNode(bool (*test)(ui::TCheckState)) const {
  for (ui::PVirtualNode node = Tree().GetFirst(); node; node = ui::TVirtualStringTree::GetNextSibling(node))
    if (test(node->checkState)) return true;
  return false;
}

// Each row carries a pointer into the settings store, not a copy. The box must therefore be
// refilled after profiles were added or deleted.
void TConvertForm1::FillProfiles() {
  cboProfile->Clear();
  ConverterSettings* store = GetConverterSettings();
  for (int i = 0; i < store->GetProfileCount(); ++i) {
    ProfileSetting* profile = store->GetProfile(i);
    // AudioFormat 0 marks the profiles with video, which are left out when the dialog may not
    // offer video.
    if (!videoAllowed && profile->AudioFormat == 0) continue;
    cboProfile->addItem(QString::fromStdU16String(profile->ProfileName),
                        QVariant::fromValue(static_cast<void*>(profile)));
  }
  cboProfile->SetItemIndex(cboProfile->Count() > 0 ? 0 : -1);
}

// Null means that no profile is selected; callers test for it before they go on.
ProfileSetting* TConvertForm1::SelectedProfile() const {
  return ProfileInCombo(cboProfile, cboProfile->ItemIndex());
}

// With video allowed every probed file is taken. Otherwise one audio stream is enough, so a film
// with sound is still accepted for its audio.
bool TConvertForm1::AcceptsFile(const MediaProbeInfo& probe) const {
  return videoAllowed || probe.audioCount > 0;
}

// Gives a new entry the first profile of the matching kind, in store order. A film gets
// AudioFormat 0 when video is allowed, but 1 when it is not, as does a file without video. If no
// profile matches, the entry keeps the one it has.
void TConvertForm1::ChooseDefaultProfile(MuiItemInfo* item) const {
  const MediaProbeInfo& probe = item->taskView.input.probe;
  const std::int32_t wanted = (probe.videoCount == 0 || !videoAllowed) ? 1 : 0;
  ConverterSettings* store = GetConverterSettings();
  for (int i = 0; i < store->GetProfileCount(); ++i) {
    if (store->GetProfile(i)->AudioFormat == wanted) {
      item->profile = *store->GetProfile(i);
      return;
    }
  }
}

// A file with video and audio fits every profile. Audio alone needs a nonzero AudioFormat, video
// alone needs 0, and a file with neither stream fits none, because the two tests then exclude each
// other.
bool TConvertForm1::ProfileFitsItem(const ProfileSetting& profile, const MuiItemInfo* item) {
  if (item == nullptr) return false;
  const MediaProbeInfo& probe = item->taskView.input.probe;
  const bool ok = probe.videoCount > 0 || profile.AudioFormat != 0;
  if (probe.audioCount > 0) return ok;
  return ok && profile.AudioFormat == 0;
}

void TConvertForm1::ActAddFileExecute() {
  QString filter = kFileFilter;
  if (videoAllowed) filter += kVideoFilter;
  const QStringList chosen = ui::OpenFileNames(this, "Select Media Files", filter);
  std::vector<std::u16string> paths;
  for (const QString& path : chosen) paths.push_back(path.toStdU16String());
  ProfileSetting* profile = SelectedProfile();
  // An empty choice or a missing profile leaves the list and the boxes as they were.
  if (profile == nullptr || paths.empty()) return;
  if (listModel.AddFiles(paths, true, *profile)) {
    cboAudio->setEnabled(true);
    cboSubtitle->setEnabled(true);
  }
}

void TConvertForm1::ActLoadDVDExecute() {
  std::u16string folder;
  if (!ChooseFolder(this, u"Please Select DVD Folder", folder)) return;
  ProfileSetting* profile = SelectedProfile();
  if (profile == nullptr) return;
  if (LoadDvdFolder(listModel, folder, *profile, 0)) {
    cboAudio->setEnabled(true);
    // A load that adds nothing while no entry has the focus resets the boxes; a focused entry from
    // before keeps its choices.
    cboSubtitle->setEnabled(true);
  } else if (Tree().FocusedNode() == nullptr) {
    ActClearExecute();
  }
}

void TConvertForm1::ActClearExecute() {
  Tree().Clear();
  cboAudio->Clear();
  cboSubtitle->Clear();
  cboAudio->setEnabled(false);
  cboSubtitle->setEnabled(false);
}

// Shows the focused entry's choices. Without a current entry the boxes keep their contents.
void TConvertForm1::VstListFocusChanged() {
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  FillStreams(cboSubtitle, item->subtitles);
  if (cboSubtitle->Count() > 0) {
    cboSubtitle->SetItemIndex(item->subtitleIndex);
    // The select handler is called directly, so the stream id in the task input matches the stored
    // index even if the user never touches the box.
    cboSubtitleSelect();
  }
  FillStreams(cboAudio, item->audioStreams);
  if (cboAudio->Count() > 0) {
    cboAudio->SetItemIndex(item->audioIndex);
    cboAudioSelect();
  }
  // The box is refilled with profiles for this entry, so row numbers differ between entries and
  // the selection goes by ProfileId.
  FillProfileCombo(cboProfile, item, videoAllowed);
  SelectProfileInCombo(cboProfile, item->profile.ProfileId);
}

void TConvertForm1::cboAudioSelect() {
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  const int index = cboAudio->ItemIndex();
  // The index is stored even when it is -1, but the stream id changes only for an existing row;
  // otherwise the earlier id stays.
  item->audioIndex = index;
  if (index >= 0 && index < static_cast<int>(item->audioStreams.size()))
    item->taskView.input.audioStreamId = item->audioStreams[static_cast<std::size_t>(index)].id;
}

void TConvertForm1::cboSubtitleSelect() {
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  const int index = cboSubtitle->ItemIndex();
  // Follows the same rule as the audio box: any index is kept, and only a valid row changes the
  // stream id.
  item->subtitleIndex = index;
  if (index >= 0 && index < static_cast<int>(item->subtitles.size()))
    item->taskView.input.subtitleStreamId = item->subtitles[static_cast<std::size_t>(index)].id;
}

void TConvertForm1::cboProfileSelect() {
  ProfileSetting* profile = SelectedProfile();
  MuiItemInfo* item = listModel.CurrentItem();
  if (profile == nullptr || item == nullptr) return;
  // Compared before the assignment below, which overwrites the old extension. A change between two
  // profiles with the same extension leaves the output name alone.
  const bool extensionChanged = profile->FormatExt != item->profile.FormatExt;
  // The entry gets its own copy, so later edits in the store do not reach it; AddConversionTask
  // looks the profile up by id to pick them up.
  item->profile = *profile;
  if (extensionChanged) listModel.RebuildOutputName(item, true);
}

void TConvertForm1::ActSettingExecute() {
  ProfileSetting* selected = SelectedProfile();
  if (selected == nullptr) return;
  // The id is carried across the dialog instead of the pointer, since the dialog can delete
  // profiles from the store.
  std::int32_t chosenId = selected->ProfileId;
  {
    TSettingsMuiForm1 dialog(this, videoAllowed);
    // Runs only when a profile could be made current. Any result but OK keeps the earlier id.
    if (dialog.SetupProfiles(listModel.CurrentItem(), 0, chosenId) && RunSettingsDialog(dialog) == ui::mrOk)
      chosenId = dialog.GetProfileId();
  }
  // Refilled after a cancel as well, because profiles may have been added or deleted before the
  // user cancelled.
  FillProfileCombo(cboProfile, listModel.CurrentItem(), videoAllowed);
  SelectProfileInCombo(cboProfile, chosenId);
}

void TConvertForm1::ActBrowseExecute() {
  std::u16string folder;
  if (ChooseFolder(this, u"Select Temporary Folder for Conversion", folder))
    edtOutput->setText(QString::fromStdU16String(WithSlash(folder)));
}

void TConvertForm1::ActOpenExecute() { ShellOpen(edtOutput->text().toStdU16String()); }

void TConvertForm1::lblConvertClick() { cbConvert->toggle(); }

void TConvertForm1::ActStartExecute() {
  // Closes an open name editor before the entries are read.
  Tree().EndEditNode();
  std::vector<ui::PVirtualNode> checked;
  listModel.CollectChecked(Tree().GetFirst(), checked);
  if (checked.empty()) return;
  std::vector<std::u16string> scratchImport, scratchCleanup;
  // In the conversion branch these references go unused: OnConversionResults fills the lists when
  // the run reports its statuses.
  std::vector<std::u16string>& imports = importList ? *importList : scratchImport;
  std::vector<std::u16string>& cleanups = cleanupList ? *cleanupList : scratchCleanup;

  if (cbConvert->isChecked()) {
    const std::u16string folder = edtOutput->text().toStdU16String();
    // Returns before the flag is set, so the dialog stays open and usable when the folder cannot
    // be made.
    if (!MakeFolder(folder)) return;
    converting = true;
    cboAudio->setEnabled(false);
    cboSubtitle->setEnabled(false);
    // The flag alone changes nothing on screen, so the update handlers run now instead of at the
    // next idle. The stream boxes have no action and are disabled by hand.
    UpdateActions();
    // Emptied before tasks are added, because a status's position must name the path of the same
    // task in this run.
    outputPaths.clear();
    {
      TRipDlg_Form1 progress(this);
      progress.OnFinished = [this](std::int32_t count, const std::int32_t* statuses) {
        OnConversionResults(count, statuses);
      };
      progress.SetConverterSetup(ConverterSetup{});
      // No task writes over a source of the run or over another task's output.
      OutputPathBatch batch;
      // All sources are gathered before any output path is resolved; otherwise the first task
      // could be given a path that a later entry reads from.
      for (ui::PVirtualNode node : checked)
        if (const MuiItemInfo* item = listModel.ItemOfNode(node)) batch.sources.insert(item->sourcePath);
      for (ui::PVirtualNode node : checked) AddConversionTask(progress, WithSlash(folder), node, batch);
      RunProgressDialog(progress);
      // ActOpen has no update handler, so the converting flag, still set here, does not disable
      // it.
      if (progress.IsOpenFolderChecked()) Action("ActOpen")->Execute();
    }
    converting = false;
    cboAudio->setEnabled(true);
    cboSubtitle->setEnabled(true);
  } else {
    imports.clear();
    // Stays empty on this branch: the imports are the user's own files and must not be deleted
    // afterwards.
    cleanups.clear();
    std::vector<MuiItemInfo*> unsupported;
    for (ui::PVirtualNode node : checked) {
      MuiItemInfo* item = listModel.ItemOfNode(node);
      if (item == nullptr) continue;
      if (IsPlayableOnDevice(item->taskView.input.probe, videoAllowed, item->sourcePath))
        imports.push_back(item->sourcePath);
      else
        unsupported.push_back(item);
    }
    // Any answer but Yes keeps the dialog open, and the next Start fills the lists anew. After Yes
    // only the playable files are in the import list.
    if (!unsupported.empty() && ConfirmUnsupportedFiles(listModel, unsupported) != ui::IDYES) return;
  }
  // Also reached after a conversion in which tasks failed; the lists, not the modal result, tell
  // which files can be imported.
  SetModalResult(ui::mrOk);
}

// Adds one task and its path as a pair. Both early returns come before AddTask, so a skipped entry
// leaves no gap between statuses and outputPaths.
void TConvertForm1::AddConversionTask(TRipDlg_Form1& progressDialog, const std::u16string& folder,
                                      ui::PVirtualNode node, OutputPathBatch& batch) {
  MuiItemInfo* item = listModel.ItemOfNode(node);
  if (item == nullptr) return;
  const ProfileSetting* stored = GetConverterSettings()->FindProfile(item->profile.ProfileId);
  // The stored profile wins, so edits made in the settings dialog take effect. The entry's own
  // copy serves when that profile has been deleted.
  const ProfileSetting& profile = stored ? *stored : item->profile;
  FillTaskFormat(profile, item->taskOutput.format);
  AppendText(item->taskOutput.format.extraParam, sizeof item->taskOutput.format.extraParam, kAsyncOption);

  const std::u16string path = ResolveOutputPath(folder, item->outputName, &batch);
  // A path longer than the field is refused, never cut: the entry is left out of the run.
  std::memset(item->taskOutput.outputPath, 0, sizeof item->taskOutput.outputPath);
  if (!platform::WriteFixed(item->taskOutput.outputPath, platform::Utf16ToUtf8(path))) return;

  RescaleRect(item->taskView.input.picture, item->taskView.watermark.refWidth,
              item->taskView.watermark.refHeight, profile.Width, profile.Height);
  // Copied after RescaleRect, so the task gets the picture rectangle as that call leaves it.
  const CIInput input = item->taskView.input;
  // Both conditions are needed: a playable .m4v file under an mp4 profile is still converted,
  // because the extensions differ.
  const bool passThrough = IsPlayableOnDevice(input.probe, videoAllowed, item->sourcePath) &&
                           GetLowerFileExt(item->sourcePath) == profile.FormatExt;
  progressDialog.AddTask(item->taskOutput, input, passThrough);
  // A passed-through entry is imported from its source, so that path is recorded instead of the
  // output path.
  outputPaths.push_back(passThrough ? item->sourcePath : path);
}

void TConvertForm1::OnConversionResults(std::int32_t count, const std::int32_t* statuses) {
  std::vector<std::u16string> scratchImport, scratchCleanup;
  std::vector<std::u16string>& imports = importList ? *importList : scratchImport;
  std::vector<std::u16string>& cleanups = cleanupList ? *cleanupList : scratchCleanup;
  imports.clear();
  cleanups.clear();
  // Bounded by both lengths, so a count larger than the recorded paths cannot read past them.
  for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(outputPaths.size()); ++i) {
    const std::u16string& path = outputPaths[static_cast<std::size_t>(i)];
    // A passed-through path is the user's source and must never be listed for deletion. A failed
    // task's path is listed for cleanup only, and that of any other converted task in both lists:
    // imported first, deleted afterwards.
    if (statuses[i] != kTaskPassedThrough) cleanups.push_back(path);
    if (statuses[i] != kTaskFailed) imports.push_back(path);
  }
}

// The lists are borrowed only for this call. If the user closes the dialog without a Start that
// got as far as filling them, they keep what the caller passed in.
bool ShowConvertDialog(std::vector<std::u16string>& importList, std::vector<std::u16string>& cleanupList,
                       bool videoAllowed) {
  TConvertForm1 dialog(ui::Application::MainForm(), videoAllowed);
  dialog.SetLists(&importList, &cleanupList);
  return dialog.ShowModal() == ui::mrOk;
}
