/*
 * Builds a modal dialog in which each list entry carries its own copy of a profile and its own
 * stream choices. The constructor wires actions, controls and list callbacks, then fills the
 * profile combo from the shared settings store. Focusing an entry loads its choices into the
 * combos, and a pick in a combo is written back to the focused entry. A conversion turns the
 * checked entries into tasks of a progress dialog, whose results are sorted into lists the caller
 * owns.
 */
#include "courier/jobs/convert/convert_form.h"

#include <QCheckBox>
#include <QVariant>

#include "courier/jobs/convert/rip_dlg_form.h"
#include "courier/jobs/convert/settings_mui_form.h"
#include "courier/jobs/helpers/form_parts.h"
#include "courier/jobs/medialist/common_unit1.h"
#include "courier/jobs/medialist/mui_item_info.h"
#include "courier/jobs/profiles/converter_settings.h"
#include "platform/text.h"
#include "ui/action.h"
#include "ui/application.h"
#include "ui/combo_box.h"
#include "ui/virtual_tree_view.h"

namespace {

constexpr const char* kForm = "TConvertForm1";
constexpr const char* kFileFilter =
    "Convertable Files(*.*)|*.*|Importable Audio "
    "Files(*.mp3;*.m4a;*.m4b;*.m4p;*.wav)|*.mp3;*.m4a;*.m4b;*.m4p;"
    "*.wav";
// Appended to kFileFilter, so it needs the leading "|" to separate the two.
constexpr const char* kVideoFilter = "|Importable Video Files(*.mp4;*.m4v;*.mov)|*.mp4;*.m4v;*.mov";
constexpr const char kAsyncOption[] = " -async 1 ";

}  // namespace

TConvertForm1::TConvertForm1(QWidget* owner, bool allowVideo)
    : MediaListForm(owner, kForm), videoAllowed(allowVideo) {
  // Actions come first because CreateControls looks them up by name to attach them to its buttons.
  CreateActions();
  CreateControls();
  AttachList(2);
  listModel.onAcceptFile = [this](const std::u16string&, const MediaProbeInfo& probe) {
    return AcceptsFile(probe);
  };
  listModel.onItemCreated = [this](MuiItemInfo* item) { ChooseDefaultProfile(item); };
  listModel.onProfileFits = [](const ProfileSetting& profile, MuiItemInfo* item) {
    return ProfileFitsItem(profile, item);
  };
  taskExtraParams = kAsyncOption;

  FillProfiles();
  cbConvert->setChecked(true);
  converting = false;
  SetDefaultOutputFolder(u"/Output");
  RunProgressDialog = [](TRipDlg_Form1& dialog) { return dialog.ShowModal(); };
  RunSettingsDialog = [](TSettingsMuiForm1& dialog) { return dialog.ShowModal(); };
  if (owner) CenterOn(owner);
  WatchVolumes("/proc/self/mounts");
}

TConvertForm1::~TConvertForm1() {
  // Stopped before the controls are deleted, so that its reports don't meet a half-dismantled
  // form.
  volumeWatcher.Stop();
  DeleteControls();
}

// Keeps the pointers and copies nothing, so both vectors must outlive the dialog's use of them.
void TConvertForm1::SetLists(std::vector<std::u16string>* imports, std::vector<std::u16string>* cleanups) {
  importList = imports;
  cleanupList = cleanups;
}

void TConvertForm1::CreateActions() {
  AddCloseAction();
  AddListActions();
  const auto focused = [this] { return !converting && listModel.CurrentItem() != nullptr; };
  AddAction(
      "ActApplyToAll", "Apply to All", [this] { listModel.ApplyToAll(); }, nullptr);
  // One handler keeps two actions and the profile combo in step. ActSetting and cboProfile are
  // looked up when it runs, so they may be created later than this assignment. It copies
  // `focused`, a local that is gone by then.
  Action("ActApplyToAll")->OnUpdate = [this, focused](ui::TAction* self) {
    const bool on = focused();
    self->SetEnabled(on);
    Action("ActSetting")->SetEnabled(on);
    cboProfile->setEnabled(on);
  };
  AddAction(
      "ActSetting", "Setting", [this] { ActSettingExecute(); }, nullptr);
  AddFolderActions();
}

void TConvertForm1::CreateControls() {
  CreateListControls(200, {{"File Name", 260, 110}, {"File Length", 100, 10}, {"Output Name", 240, 10}});
  CreateAudioControls("Audio Track:", 325, 200);
  cboAudio->Tag = 200;
  MakeLabel(this, "lblSubtitle", "Subtitle:", 340, 325);
  cboSubtitle = MakeCombo("cboSubtitle", 410, 321, 200);
  cboSubtitle->setEnabled(false);
  cboSubtitle->OnSelect = [this](ui::TComboBox*) { cboSubtitleSelect(); };
  streamCombos.push_back(cboSubtitle);
  MakeLabel(this, "lblProfile", "Profile:", 31, 360);
  cboProfile = MakeCombo("cboProfile", 112, 356, 300);
  cboProfile->OnSelect = [this](ui::TComboBox*) { cboProfileSelect(); };
  MakeSkinButton(this, kForm, "ssSBSetting", 422, 354, 106, 27, "Edit profile's settings",
                 Action("ActSetting"));
  MakeSkinButton(this, kForm, "ssSBApplyToAll", 538, 354, 106, 27, "Apply focused item's settings to all",
                 Action("ActApplyToAll"));
  CreateOutputControls("Destination:", 400);
  CreateStartControls(470, "Improt files to device");
}

// Each combo entry holds the address of the store's own profile, so it is usable only while the
// store keeps that object in place.
void TConvertForm1::FillProfiles() {
  cboProfile->Clear();
  ConverterSettings* store = GetConverterSettings();
  for (int i = 0; i < store->GetProfileCount(); ++i) {
    ProfileSetting* profile = store->GetProfile(i);
    if (!videoAllowed && profile->AudioFormat == 0) continue;
    cboProfile->addItem(QString::fromStdU16String(profile->ProfileName),
                        QVariant::fromValue(static_cast<void*>(profile)));
  }
  cboProfile->SetItemIndex(cboProfile->Count() > 0 ? 0 : -1);
}

ProfileSetting* TConvertForm1::SelectedProfile() const {
  return ProfileInCombo(cboProfile, cboProfile->ItemIndex());
}

bool TConvertForm1::AcceptsFile(const MediaProbeInfo& probe) const {
  return videoAllowed || probe.audioCount > 0;
}

// Takes the first profile in store order whose AudioFormat equals `wanted`, and copies it. A file
// with one video stream gets 0 when video is allowed and 1 when it is not. If nothing matches, the
// item's profile stays unchanged.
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

// With both video and audio streams any profile fits. Audio alone (0 video, 2 audio) needs a
// nonzero AudioFormat, video alone needs 0. With neither, the two conditions exclude each other
// and the answer is false.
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
  AddChosenFiles("Select Media Files", filter);
}

void TConvertForm1::VstListFocusChanged() {
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  // When ShowStreams returns true the select handler is called directly, so the task input follows
  // the stream now shown.
  if (ShowStreams(cboSubtitle, item->subtitles, item->subtitleIndex)) cboSubtitleSelect();
  if (ShowStreams(cboAudio, item->audioStreams, item->audioIndex)) cboAudioSelect();
  FillProfileCombo(cboProfile, item, videoAllowed);
  // Selected by id, since the combo has just been refilled for this entry and an earlier index may
  // mean another profile.
  SelectProfileInCombo(cboProfile, item->profile.ProfileId);
}

void TConvertForm1::cboSubtitleSelect() {
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  ChooseStream(cboSubtitle, item->subtitles, item->subtitleIndex, item->taskView.input.subtitleStreamId);
}

void TConvertForm1::cboProfileSelect() {
  ProfileSetting* profile = SelectedProfile();
  MuiItemInfo* item = listModel.CurrentItem();
  if (profile == nullptr || item == nullptr) return;
  // Compared before the copy below overwrites the old extension; the output name is rebuilt only
  // if it differs.
  const bool extensionChanged = profile->FormatExt != item->profile.FormatExt;
  item->profile = *profile;
  if (extensionChanged) listModel.RebuildOutputName(item, true);
}

void TConvertForm1::ActSettingExecute() {
  ProfileSetting* selected = SelectedProfile();
  if (selected == nullptr) return;
  // Only the id is carried past the dialog; `selected` is not used again, so the refill does not
  // depend on the old object. The dialog's id is taken only after mrOk.
  std::int32_t chosenId = selected->ProfileId;
  {
    TSettingsMuiForm1 dialog(this, videoAllowed);
    if (dialog.SetupProfiles(listModel.CurrentItem(), 0, chosenId) && RunSettingsDialog(dialog) == ui::mrOk)
      chosenId = dialog.GetProfileId();
  }
  FillProfileCombo(cboProfile, listModel.CurrentItem(), videoAllowed);
  SelectProfileInCombo(cboProfile, chosenId);
}

// --- Start ---

const ProfileSetting& TConvertForm1::TaskProfile(const MuiItemInfo& item) const {
  const ProfileSetting* stored = GetConverterSettings()->FindProfile(item.profile.ProfileId);
  // Returns a reference into the store or into `item`, so the result must not outlive either.
  return stored ? *stored : item.profile;
}

bool TConvertForm1::PlaysOnDevice(const MuiItemInfo& item) const {
  return IsPlayableOnDevice(item.taskView.input.probe, videoAllowed, item.sourcePath);
}

void TConvertForm1::RunConversion(const std::u16string& folder,
                                  const std::vector<ui::PVirtualNode>& checked) {
  // The handler and the tasks are set before the modal run starts. The checkbox is read
  // afterwards, while the dialog object still exists.
  TRipDlg_Form1 progress(this);
  progress.OnFinished = [this](std::int32_t count, const std::int32_t* statuses) {
    OnConversionResults(count, statuses);
  };
  AddConversionTasks(progress, folder, checked);
  RunProgressDialog(progress);
  if (progress.IsOpenFolderChecked()) Action("ActOpen")->Execute();
}

void TConvertForm1::OnConversionResults(std::int32_t count, const std::int32_t* statuses) {
  SortConversionResults(count, statuses);
}

bool ShowConvertDialog(std::vector<std::u16string>& importList, std::vector<std::u16string>& cleanupList,
                       bool videoAllowed) {
  // The lists must be handed over before ShowModal, as the form's own list pointers start out
  // null.
  TConvertForm1 dialog(ui::Application::MainForm(), videoAllowed);
  dialog.SetLists(&importList, &cleanupList);
  return dialog.ShowModal() == ui::mrOk;
}
