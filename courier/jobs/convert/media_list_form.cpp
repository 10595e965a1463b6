/*
 * Implements what the media list dialogs share: named actions, the controls built around them, the
 * list with its stream boxes, and the start step that turns checked entries into lists of paths.
 * Actions have to be registered before the controls are created, because buttons and the popup
 * menu look them up by name. ActStartExecute either collects the sources that play on the device
 * or runs a conversion. In a conversion, AddConversionTasks fills Lists().taskPaths in step with
 * the progress dialog's tasks, and SortConversionResults pairs the statuses with those paths by
 * index.
 */
#include "courier/jobs/convert/media_list_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "courier/jobs/convert/convert_progress_form.h"
#include "courier/jobs/disc/dvd_title_loader.h"
#include "courier/jobs/helpers/click_label.h"
#include "courier/jobs/helpers/documents_folder.h"
#include "courier/jobs/helpers/form_parts.h"
#include "courier/jobs/helpers/job_environment.h"
#include "courier/jobs/helpers/open_on_desktop.h"
#include "courier/jobs/helpers/rescale_rect.h"
#include "courier/jobs/helpers/task_format.h"
#include "courier/jobs/medialist/common_unit1.h"
#include "courier/jobs/medialist/mui_item_info.h"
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

// An empty folder stays empty; with a slash added it would turn into the root folder.
std::u16string WithSlash(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

// Creates the folder with its parents; the path goes through the system's 8-bit code page.
bool MakeFolder(const std::u16string& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  const std::filesystem::path path(platform::Utf16ToUtf8(folder));
  // create_directories also returns false for a folder that exists already, so the answer comes
  // from is_directory instead.
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

// Appends to a text field that may already be full, never past its end.
void AppendText(char* field, std::size_t size, const char* text) {
  // One byte is kept for the terminator: a field of 8 holding abc has room for 4, so appending
  // defgh gives abcdefg. If the field has no terminator at all, used equals size and nothing is
  // written.
  const std::size_t used = strnlen(field, size);
  const std::size_t room = used < size ? size - used - 1 : 0;
  const std::size_t length = std::min(room, std::strlen(text));
  std::memcpy(field + used, text, length);
  if (used + length < size) field[used + length] = '\0';
}

}  // namespace

MediaListForm::MediaListForm(QWidget* owner, const char* form)
    : ui::TForm(owner, Qt::Dialog | Qt::FramelessWindowHint),
      formClass(form),
      TntActionList1(std::make_unique<ui::TActionList>(this)) {
  setObjectName(form);
}

MediaListForm::~MediaListForm() = default;

ui::TAction* MediaListForm::Action(const char* name) const { return TntActionList1->Find(name); }

void MediaListForm::UpdateActions() { TntActionList1->UpdateActions(); }

ui::TVirtualStringTree& MediaListForm::Tree() const { return VstList->Tree(); }

// Looks at the top-level nodes, not at their children, and stops at the first one that passes the
// test.
bool MediaListForm::AnyRootNode(bool (*test)(ui::TCheckState)) const {
  for (ui::PVirtualNode node = Tree().GetFirst(); node; node = ui::TVirtualStringTree::GetNextSibling(node))
    if (test(node->checkState)) return true;
  return false;
}

// --- Actions ---

void MediaListForm::AddAction(const char* name, const char* caption, std::function<void()> execute,
                              std::function<bool()> enabled) {
  ui::TAction* action = TntActionList1->Add(name);
  action->SetCaption(caption);
  action->OnExecute = [execute](ui::TAction*) { execute(); };
  // Without a predicate no update handler is set, so the action's availability does not follow the
  // dialog's state.
  if (enabled) action->OnUpdate = [enabled](ui::TAction* self) { self->SetEnabled(enabled()); };
}

void MediaListForm::AddCloseAction() {
  AddAction(
      "ActClose", "Close", [this] { SetModalResult(ui::mrCancel); }, nullptr);
}

void MediaListForm::AddListActions() {
  // The predicates read converting and the tree when an action updates, not when it is added. A
  // change of converting therefore needs an UpdateActions to show at once, as in ActStartExecute.
  const auto idle = [this] { return !converting; };
  AddAction(
      "ActAddFile", "Add File", [this] { ActAddFileExecute(); }, idle);
  AddAction(
      "ActLoadDVD", "Load DVD", [this] { ActLoadDVDExecute(); }, idle);
  AddAction(
      "ActStart", "Start", [this] { ActStartExecute(); },
      [this] { return !converting && AnyRootNode(&IsNotUnchecked); });
  AddAction(
      "ActClear", "Clear All", [this] { ActClearExecute(); },
      [this] { return !converting && Tree().GetFirst() != nullptr; });
  AddAction(
      "ActRename", "Rename", [this] { listModel.EditName(); },
      [this] { return !converting && listModel.CurrentItem() != nullptr; });
  AddAction(
      "ActCheckAll", "Check All", [this] { listModel.SetChecks(Tree().RootNode(), true); },
      [this] { return !converting && AnyRootNode(&IsUnchecked); });
  AddAction(
      "ActUncheckAll", "Uncheck All", [this] { listModel.SetChecks(Tree().RootNode(), false); },
      [this] { return !converting && AnyRootNode(&IsNotUnchecked); });
  AddAction(
      "ActRemove", "Remove", [this] { ActRemoveExecute(); },
      [this] { return !converting && Tree().FocusedNode() != nullptr; });
}

void MediaListForm::AddFolderActions() {
  AddAction(
      "ActBrowse", "Browse", [this] { ActBrowseExecute(); }, nullptr);
  Action("ActBrowse")->SetHint("Select Output Folder");
  AddAction(
      "ActOpen", "Open Folder", [this] { ActOpenExecute(); }, nullptr);
  Action("ActOpen")->SetHint("Open Output Folder");
}

// --- Controls ---

void MediaListForm::CreateListControls(int listHeight, std::initializer_list<ListColumn> columns) {
  // The skin picture gives the size; 670 by 527 without it.
  ssSkinForm1 = MakeSkinForm(this, formClass, 670, 527);
  lblTitle = MakeLabel(this, "lblTitle", "", 10, 4, true);
  auto* ssSBMin = MakeSkinButton(this, formClass, "ssSBMin", 626, 6, 15, 13);
  ssSBMin->OnClick = [](QWidget*) { ui::Application::Minimize(); };
  MakeSkinButton(this, formClass, "ssSBClose", 649, 6, 15, 13, QString(), Action("ActClose"));
  MakeSkinButton(this, formClass, "ssSBAddFile", 27, 35, 98, 64, "Add audio and video files",
                 Action("ActAddFile"));
  MakeSkinButton(this, formClass, "ssSBLoadDVD", 151, 35, 98, 64, QString(), Action("ActLoadDVD"));

  VstList = new ui::VirtualTreeView(this);
  VstList->setObjectName("VstList");
  VstList->setGeometry(24, 109, 620, listHeight);
  for (const ListColumn& column : columns) Tree().AddColumn(column.caption, column.width, column.minWidth);
  ui::TVirtualTreeOptions& options = Tree().Options();
  options.showCheckBoxes = true;
  options.multiSelect = true;
  options.fullRowSelect = true;
  options.editable = true;
  options.autoDrag = true;

  PMItem = new QMenu(this);
  PMItem->setObjectName("PMItem");
  // The result of the lookup is dereferenced straight away, so AddListActions must have run before
  // the menu is built.
  PMItem->addAction(Action("ActRename")->Action());
  PMItem->addSeparator();
  PMItem->addAction(Action("ActRemove")->Action());
  PMItem->addAction(Action("ActClear")->Action());
  PMItem->addSeparator();
  PMItem->addAction(Action("ActCheckAll")->Action());
  PMItem->addAction(Action("ActUncheckAll")->Action());
  Tree().SetPopupMenu(PMItem);
}

ui::TComboBox* MediaListForm::MakeCombo(const char* name, int left, int top, int width) {
  auto* box = new ui::TComboBox(this);
  box->setObjectName(name);
  box->setGeometry(left, top, width, 23);
  return box;
}

void MediaListForm::CreateAudioControls(const char* caption, int top, int width) {
  MakeLabel(this, "lblAudio", caption, 31, top);
  cboAudio = MakeCombo("cboAudio", 112, top - 4, width);
  cboAudio->setEnabled(false);
  cboAudio->OnSelect = [this](ui::TComboBox*) { cboAudioSelect(); };
  // Membership in streamCombos is what lets ActClearExecute empty the box and
  // SetStreamCombosEnabled switch it. Another stream box needs the same entry, or it would keep
  // old rows after a clear.
  streamCombos.push_back(cboAudio);
}

void MediaListForm::CreateOutputControls(const char* caption, int top) {
  MakeLabel(this, "lblOutput", caption, 31, top);
  edtOutput = new QLineEdit(this);
  edtOutput->setObjectName("edtOutput");
  edtOutput->setGeometry(112, top - 4, 317, 23);
  MakeSkinButton(this, formClass, "ssSBBrowse", 454, top - 4, 88, 25, "Select Output Folder",
                 Action("ActBrowse"));
  MakeSkinButton(this, formClass, "ssSBOpen", 558, top - 4, 88, 25, "Open Output Folder", Action("ActOpen"));
}

void MediaListForm::CreateStartControls(int top, const char* startHint) {
  cbConvert = new QCheckBox(this);
  cbConvert->setObjectName("cbConvert");
  cbConvert->move(30, top);
  lblConvert = MakeClickLabel(this, "lblConvert", "Convert files before importing", 50, top);
  lblConvert->OnClick = [this](ClickLabel*) { lblConvertClick(); };
  MakeSkinButton(this, formClass, "ssSBStart", 440, top - 5, 106, 27, startHint, Action("ActStart"));
  MakeSkinButton(this, formClass, "ssSBCancel", 552, top - 5, 106, 27, QString(), Action("ActClose"));
}

// Uses the title label and the tree, so it has to come after CreateListControls.
void MediaListForm::AttachList(int nameColumn) {
  lblTitle->setText(QString::fromStdU16String(GetJobEnvironment().productTitle));
  lblTitle->adjustSize();
  listModel.Attach(&Tree(), nameColumn);
  Tree().OnFocusChanged = [this](ui::TVirtualStringTree*, ui::PVirtualNode, int) { VstListFocusChanged(); };
}

// The leaf follows the company name directly and has to bring its own slash: documents /d, company
// C and leaf /Out make /d/C/Out/. The field is filled even if the folder cannot be created now,
// since ActStartExecute tries again. Without a documents folder the field is left as it is.
void MediaListForm::SetDefaultOutputFolder(const std::u16string& leaf) {
  std::u16string documents;
  if (!GetMyDocumentsPath(documents)) return;
  const std::u16string folder = WithSlash(documents) + GetJobEnvironment().companyName + leaf;
  MakeFolder(folder);
  edtOutput->setText(QString::fromStdU16String(WithSlash(folder)));
}

// Deletes the direct children except the list view; deeper widgets go with their parents. Members
// that point to deleted controls keep their old values, so nothing may use them afterwards.
void MediaListForm::DeleteControls() {
  // The list view outlives the dialog's own part: its focus no longer reaches the dialog.
  Tree().OnFocusChanged = nullptr;
  // Guarded: a control may delete others that it owns (the slider its thumb and fill).
  std::vector<QPointer<QWidget>> children;
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child != VstList) children.emplace_back(child);
  for (const QPointer<QWidget>& child : children) delete child.data();
}

// --- List ---

void MediaListForm::SetStreamCombosEnabled(bool enabled) {
  for (ui::TComboBox* combo : streamCombos) combo->setEnabled(enabled);
}

// Rows are added in the order of streams, which ChooseStream relies on to turn a row back into a
// stream. With no streams the box is left empty, index is not applied and the result is false.
bool MediaListForm::ShowStreams(ui::TComboBox* combo, const std::vector<StreamInfo>& streams,
                                std::int32_t index) {
  combo->Clear();
  for (const StreamInfo& stream : streams) combo->AddItem(QString::fromStdString(stream.text));
  if (combo->Count() == 0) return false;
  combo->SetItemIndex(index);
  return true;
}

// chosenIndex takes the box's row as it is, even one outside the list, while streamId changes just
// for a row that has a stream. With stream ids 1 and 3, choosing row 1 stores index 1 and id 3.
void MediaListForm::ChooseStream(const ui::TComboBox* combo, const std::vector<StreamInfo>& streams,
                                 std::int32_t& chosenIndex, std::int32_t& streamId) {
  const int index = combo->ItemIndex();
  chosenIndex = index;
  if (index >= 0 && index < static_cast<int>(streams.size()))
    streamId = streams[static_cast<std::size_t>(index)].id;
}

void MediaListForm::cboAudioSelect() {
  MuiItemInfo* item = listModel.CurrentItem();
  if (item == nullptr) return;
  // The choice is stored in the item itself, and AddConversionTask later passes it on as part of
  // taskView.input.
  ChooseStream(cboAudio, item->audioStreams, item->audioIndex, item->taskView.input.audioStreamId);
}

void MediaListForm::AddChosenFiles(const QString& title, const QString& filter, ui::FileDialogStart startIn) {
  const QStringList chosen = ui::OpenFileNames(this, title, filter, QString(), startIn);
  std::vector<std::u16string> paths;
  for (const QString& path : chosen) paths.push_back(path.toStdU16String());
  const ProfileSetting* profile = NewItemProfile();
  // A cancelled file dialog gives no paths; in that case, or without a profile, the list stays as
  // it was.
  if (profile == nullptr || paths.empty()) return;
  if (listModel.AddFiles(paths, true, *profile)) SetStreamCombosEnabled(true);
}

void MediaListForm::ActLoadDVDExecute() {
  std::u16string folder;
  if (!ChooseFolder(this, u"Please Select DVD Folder", folder, ui::FileDialogStart::Videos)) return;
  const ProfileSetting* profile = NewItemProfile();
  if (profile == nullptr) return;
  if (LoadDvdFolder(listModel, folder, *profile, 0)) {
    // After a failed load, a list that still has a focused entry is kept; otherwise the tree and
    // the stream boxes are reset together.
    SetStreamCombosEnabled(true);
  } else if (Tree().FocusedNode() == nullptr) {
    ActClearExecute();
  }
}

void MediaListForm::ActRemoveExecute() {
  listModel.RemoveSelected();
  // If no entry has the focus after the removal, the stream boxes are cleared too, so they do not
  // go on showing the streams of an entry that is gone.
  if (Tree().FocusedNode() == nullptr) ActClearExecute();
}

void MediaListForm::ActClearExecute() {
  Tree().Clear();
  for (ui::TComboBox* combo : streamCombos) combo->Clear();
  SetStreamCombosEnabled(false);
}

void MediaListForm::lblConvertClick() { cbConvert->toggle(); }

// --- Folders ---

void MediaListForm::ActBrowseExecute() {
  std::u16string folder;
  if (ChooseFolder(this, u"Select Temporary Folder for Conversion", folder))
    edtOutput->setText(QString::fromStdU16String(WithSlash(folder)));
}

void MediaListForm::ActOpenExecute() { ShellOpen(edtOutput->text().toStdU16String()); }

// --- Start ---

void MediaListForm::Abandon() {
  // During a run ActStartExecute is still waiting for RunConversion to return, so the modal result
  // is left to it: it finds abandoned set and cancels. Without a run, the cancel is set here at
  // once.
  abandoned = true;
  for (QObject* child : children())
    if (auto* progress = dynamic_cast<ConvertProgressForm*>(child)) progress->Abandon();
  if (!converting) SetModalResult(ui::mrCancel);
}

// Ends the dialog with mrOk once the path lists are ready. With nothing checked, an output folder
// that cannot be made or a declined question, it returns early and the dialog stays open for
// another try.
void MediaListForm::ActStartExecute() {
  // A rename still being edited is ended before the entries are read.
  Tree().EndEditNode();
  std::vector<ui::PVirtualNode> checked;
  listModel.CollectChecked(Tree().GetFirst(), checked);
  if (checked.empty()) return;
  const JobLists lists = Lists();
  // imports and removals may be null in Lists(); the scratch vectors then take the entries and are
  // dropped on return. taskPaths has no such fallback and must be set for a conversion.
  std::vector<std::u16string> scratchImport, scratchRemoval;
  std::vector<std::u16string>& imports = lists.imports ? *lists.imports : scratchImport;
  std::vector<std::u16string>& removals = lists.removals ? *lists.removals : scratchRemoval;

  if (cbConvert->isChecked()) {
    const std::u16string folder = edtOutput->text().toStdU16String();
    if (!MakeFolder(folder)) return;
    // Has to be set before UpdateActions, whose predicates read it to disable the list actions for
    // the run.
    converting = true;
    SetStreamCombosEnabled(false);
    UpdateActions();
    // AddConversionTask appends to this list, so paths left from an earlier run would shift the
    // pairing with the statuses.
    lists.taskPaths->clear();
    RunConversion(WithSlash(folder), checked);
    converting = false;
    SetStreamCombosEnabled(true);
    if (abandoned) {
      SetModalResult(ui::mrCancel);
      return;
    }
  } else {
    imports.clear();
    removals.clear();
    // Entries the device cannot play are set aside for one common question; a Yes goes on with the
    // playable ones alone.
    std::vector<MuiItemInfo*> unsupported;
    for (ui::PVirtualNode node : checked) {
      MuiItemInfo* item = listModel.ItemOfNode(node);
      if (item == nullptr) continue;
      if (PlaysOnDevice(*item))
        imports.push_back(item->sourcePath);
      else
        unsupported.push_back(item);
    }
    if (!unsupported.empty() && ConfirmUnsupportedFiles(listModel, unsupported) != ui::IDYES) return;
  }
  SetModalResult(ui::mrOk);
}

void MediaListForm::AddConversionTasks(ConvertProgressForm& progressDialog, const std::u16string& folder,
                                       const std::vector<ui::PVirtualNode>& checked) {
  progressDialog.SetConverterSetup(ConverterSetup{});
  // No task writes over a source of the run or over another task's output.
  OutputPathBatch batch;
  replacedOutputs.clear();
  // The sources of the whole run are gathered before the first output path is resolved. Otherwise
  // an early task could be given the path of a file that a later task still has to read.
  for (ui::PVirtualNode node : checked)
    if (const MuiItemInfo* item = listModel.ItemOfNode(node)) batch.sources.insert(item->sourcePath);
  for (ui::PVirtualNode node : checked) AddConversionTask(progressDialog, folder, node, batch);
}

// Adds a task to the progress dialog and its path to taskPaths, or neither of them. An early
// return must stay ahead of both, because a path without its task would shift the statuses that
// follow.
void MediaListForm::AddConversionTask(ConvertProgressForm& progressDialog, const std::u16string& folder,
                                      ui::PVirtualNode node, OutputPathBatch& batch) {
  MuiItemInfo* item = listModel.ItemOfNode(node);
  if (item == nullptr) return;
  const ProfileSetting& profile = TaskProfile(*item);
  FillTaskFormat(profile, item->taskOutput.format);
  if (taskExtraParams)
    AppendText(item->taskOutput.format.extraParam, sizeof item->taskOutput.format.extraParam,
               taskExtraParams);

  const std::u16string path = ResolveOutputPath(folder, item->outputName, &batch);
  // Looked up before the run, since afterwards a file at this path no longer tells whether one was
  // there before. symlink_status does not follow links, so a link whose target is missing counts
  // as existing too.
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(platform::Utf16ToUtf8(path), error)))
    replacedOutputs.insert(path);
  // A path longer than the field is refused, never cut: the entry is left out of the run.
  std::memset(item->taskOutput.outputPath, 0, sizeof item->taskOutput.outputPath);
  if (!platform::WriteFixed(item->taskOutput.outputPath, platform::Utf16ToUtf8(path))) return;

  // The rectangle is fitted to the profile's picture size before input is copied below, because
  // that copy is what the task receives.
  RescaleRect(item->taskView.input.picture, item->taskView.watermark.refWidth,
              item->taskView.watermark.refHeight, profile.Width, profile.Height);
  const CIInput input = item->taskView.input;
  // Passing through takes both conditions: the device plays the file, and its extension is the
  // profile's. A playable file with a different extension is still converted.
  const bool passThrough = PlaysOnDevice(*item) && GetLowerFileExt(item->sourcePath) == profile.FormatExt;
  progressDialog.AddTask(item->taskOutput, input, passThrough);
  // For a passed-through task this is the source file itself, not an output, so
  // SortConversionResults has to keep it out of removals.
  Lists().taskPaths->push_back(passThrough ? item->sourcePath : path);
}

// A converted output goes into both lists, a passed-through source into imports alone and a failed
// output into removals. Paths a, b and c with statuses -1, 1 and 0 give imports a and b, and
// removals b and c.
void MediaListForm::SortConversionResults(std::int32_t count, const std::int32_t* statuses) {
  const JobLists lists = Lists();
  std::vector<std::u16string> scratchImport, scratchRemoval;
  std::vector<std::u16string>& imports = lists.imports ? *lists.imports : scratchImport;
  std::vector<std::u16string>& removals = lists.removals ? *lists.removals : scratchRemoval;
  imports.clear();
  removals.clear();
  const std::vector<std::u16string>& paths = *lists.taskPaths;
  for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(paths.size()); ++i) {
    const std::u16string& path = paths[static_cast<std::size_t>(i)];
    // If something already existed at a failed task's output path before the run, the path is left
    // out of both lists. In the example above, a c that was there before leaves just b in
    // removals.
    const bool leftAsItWas = statuses[i] == kTaskFailed && replacedOutputs.count(path) != 0;
    if (statuses[i] != kTaskPassedThrough && !leftAsItWas) removals.push_back(path);
    if (statuses[i] != kTaskFailed) imports.push_back(path);
  }
}

void MediaListForm::VolumesRemoved(const std::vector<std::string>& mountPoints) {
  // Mount points arrive as UTF-8 and are converted once, for the test and for the removal below.
  std::vector<std::u16string> points;
  for (const std::string& point : mountPoints) points.push_back(platform::Utf8ToUtf16(point));
  // Only a volume that held a listed disc counts; other unmounts leave the dialog alone.
  bool listed = false;
  for (const std::u16string& point : points) listed = listed || listModel.HasDiscItemsOnVolume(point);
  if (!listed) return;
  // Comes before the removal, so the stop happens while the disc's entries are still in the list.
  StopForRemovedDisc();
  for (const std::u16string& point : points) listModel.RemoveDiscItemsOnVolume(point);
  if (Tree().FocusedNode() == nullptr) ActClearExecute();
}

// The handler captures this, so the watcher must not call it once the dialog is gone. The caller
// gets Start's own result.
bool MediaListForm::WatchVolumes(const std::string& tablePath) {
  return volumeWatcher.Start([this](const std::vector<std::string>& gone) { VolumesRemoved(gone); },
                             tablePath);
}
