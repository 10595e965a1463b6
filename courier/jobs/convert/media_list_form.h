#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "courier/jobs/helpers/output_path.h"
#include "courier/jobs/medialist/virtual_string_tree_helper.h"
#include "ui/file_dialog.h"
#include "ui/form.h"
#include "ui/volume_watcher.h"

class ClickLabel;
class ConvertProgressForm;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class TssSkinForm;
namespace ui {
class TAction;
class TActionList;
class TComboBox;
class VirtualTreeView;
}  // namespace ui

// What the conversion dialog and the transfer application's ringtone dialog share: the
// skinned window with its title bar and its add-file and load-DVD buttons, the checkable
// media list with its popup menu, the audio track, the output folder and the convert box; the
// list's actions; adding files and DVD titles; and Start, from the checked entries to the
// sorted import and clean-up lists. Each dialog says which profile new entries and tasks
// take, which files go to the device as they are and which progress dialog converts.
// Main thread only.
class MediaListForm : public ui::TForm {
 public:
  ui::TAction* Action(const char* name) const;
  // Runs every Update handler now (what idle does).
  void UpdateActions();

  TVirtualStringTreeHelper& ListModel() { return listModel; }
  bool Converting() const { return converting; }
  // The device the files were meant for went away: a running conversion stops without asking,
  // and the dialog closes with "cancel" (at once, or once the conversion has stopped).
  void Abandon();
  bool Abandoned() const { return abandoned; }

  // List actions.
  virtual void ActAddFileExecute() = 0;
  void ActLoadDVDExecute();
  void ActRemoveExecute();
  virtual void ActClearExecute();
  virtual void ActStartExecute();
  void ActBrowseExecute();
  void ActOpenExecute();

  virtual void VstListFocusChanged() = 0;
  // Volumes that left the mount table: the rows of their discs go, as when a disc is taken
  // out. Main thread.
  void VolumesRemoved(const std::vector<std::string>& mountPoints);
  // Follows the mount table at `tablePath` (the dialog starts with the system's); false when
  // it cannot be read.
  bool WatchVolumes(const std::string& tablePath);
  ui::VolumeWatcher& Volumes() { return volumeWatcher; }
  void cboAudioSelect();
  void lblConvertClick();

  // Adds the task of one checked entry to the progress dialog and records the path that is
  // imported when it succeeds.
  void AddConversionTask(ConvertProgressForm& progressDialog, const std::u16string& folder,
                         ui::PVirtualNode node, OutputPathBatch& batch);

  TssSkinForm* ssSkinForm1 = nullptr;
  QLabel* lblTitle = nullptr;
  ui::VirtualTreeView* VstList = nullptr;
  ui::TComboBox* cboAudio = nullptr;
  QLineEdit* edtOutput = nullptr;
  QCheckBox* cbConvert = nullptr;
  ClickLabel* lblConvert = nullptr;
  QMenu* PMItem = nullptr;

 protected:
  struct ListColumn {
    const char* caption;
    int width;
    int minWidth;
  };
  // Where Start's results go, under each dialog's own names: the caller's import list and the
  // list of files it deletes afterwards (either may be unset), and the paths of the run's
  // tasks, one per task in task order.
  struct JobLists {
    std::vector<std::u16string>* imports;
    std::vector<std::u16string>* removals;
    std::vector<std::u16string>* taskPaths;
  };

  MediaListForm(QWidget* owner, const char* formClass);
  ~MediaListForm() override;

  // The actions in groups, so that each dialog creates them in its own order.
  void AddAction(const char* name, const char* caption, std::function<void()> execute,
                 std::function<bool()> enabled);
  void AddCloseAction();
  // Add File, Load DVD, Start, Clear All, Rename, Check All, Uncheck All and Remove.
  void AddListActions();
  void AddFolderActions();

  // The window's skin, title bar, add-file and load-DVD buttons, and the list (at 24, 109, 620
  // wide, `listHeight` high) with its columns, options and popup menu.
  void CreateListControls(int listHeight, std::initializer_list<ListColumn> columns);
  ui::TComboBox* MakeCombo(const char* name, int left, int top, int width);
  // `cboAudio` with its label at (31, `top`), starting disabled.
  void CreateAudioControls(const char* caption, int top, int width);
  // `edtOutput` with its label at (31, `top`), and the Browse and Open buttons.
  void CreateOutputControls(const char* caption, int top);
  // The convert box with its label at `top`, and the Start and Cancel buttons.
  void CreateStartControls(int top, const char* startHint);

  // Shows the product title, attaches the model with the editable name `nameColumn` and
  // follows the list's focus.
  void AttachList(int nameColumn);
  // My Documents, the company name, then `leaf`: created, and shown with a trailing slash.
  // Without My Documents the field stays empty.
  void SetDefaultOutputFolder(const std::u16string& leaf);
  // For the dialogs' destructors: the controls go before the actions they refer to; the list
  // view stays until the model, which lets go of its tree, has gone.
  void DeleteControls();

  // The combos that show the focused entry's streams: disabled while the list is empty or a
  // conversion runs.
  void SetStreamCombosEnabled(bool enabled);
  // Fills `combo` with the streams' texts; with any, selects `index` and answers true.
  static bool ShowStreams(ui::TComboBox* combo, const std::vector<StreamInfo>& streams, std::int32_t index);
  // Takes the combo's index as the entry's choice and, inside the list, that stream's id.
  static void ChooseStream(const ui::TComboBox* combo, const std::vector<StreamInfo>& streams,
                           std::int32_t& chosenIndex, std::int32_t& streamId);

  // Asks for files and adds them with NewItemProfile; nothing without a profile or a file.
  void AddChosenFiles(const QString& title, const QString& filter,
                      ui::FileDialogStart startIn = ui::FileDialogStart::Music);
  // Hands every checked entry to the progress dialog, after its set-up.
  void AddConversionTasks(ConvertProgressForm& progressDialog, const std::u16string& folder,
                          const std::vector<ui::PVirtualNode>& checked);
  // Sorts the run's task paths by their statuses: all but those passed through are deleted
  // afterwards, all but the failed ones imported. A failed task's path that held a file
  // before the run is not deleted: the converter left that file as it was.
  void SortConversionResults(std::int32_t count, const std::int32_t* statuses);

  ui::TVirtualStringTree& Tree() const;
  bool AnyRootNode(bool (*test)(ui::TCheckState)) const;
  static bool IsUnchecked(ui::TCheckState state) { return state == ui::csUncheckedNormal; }
  static bool IsNotUnchecked(ui::TCheckState state) { return state != ui::csUncheckedNormal; }

  // What the two dialogs do differently.
  virtual JobLists Lists() = 0;
  // What a dialog stops before the rows of a removed disc go (its playback, say).
  virtual void StopForRemovedDisc() {}
  // The profile that added files and DVD titles take; none leaves the list as it is.
  virtual const ProfileSetting* NewItemProfile() const = 0;
  // The profile an entry's task converts with.
  virtual const ProfileSetting& TaskProfile(const MuiItemInfo& item) const { return item.profile; }
  // Whether the device takes the entry's file as it is.
  virtual bool PlaysOnDevice(const MuiItemInfo& item) const = 0;
  // Creates the progress dialog, fills it with AddConversionTasks and runs it modally.
  virtual void RunConversion(const std::u16string& folder, const std::vector<ui::PVirtualNode>& checked) = 0;

  // Text appended to every task's extra converter parameters, or none.
  const char* taskExtraParams = nullptr;
  std::vector<ui::TComboBox*> streamCombos;
  TVirtualStringTreeHelper listModel;
  ui::VolumeWatcher volumeWatcher;  // derived dialogs stop it first in their destructors
  bool converting = false;
  bool abandoned = false;

 private:
  const char* formClass;
  std::unique_ptr<ui::TActionList> TntActionList1;
  // The run's output paths that already held a file, which the user agreed to replace.
  std::unordered_set<std::u16string> replacedOutputs;
};
