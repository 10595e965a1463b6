#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "courier/jobs/helpfunction.h"
#include "courier/jobs/virtual_string_tree_helper.h"
#include "ui/form.h"

class ClickLabel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class TRipDlg_Form1;
class TSettingsMuiForm1;
class TssSkinButton;
class TssSkinForm;
namespace ui {
class TAction;
class TActionList;
class TComboBox;
class VirtualTreeView;
}  // namespace ui

// The dialog the main window opens before files go to a device: the user lists files and DVD
// titles, chooses a profile, audio track and subtitle per entry and an output folder, and
// starts. With conversion, the checked entries run through the conversion progress dialog
// and the results are sorted into the caller's lists; without, the checked files are sorted
// into those the device plays and those it cannot take. Main thread only.
class TConvertForm1 : public ui::TForm {
 public:
  TConvertForm1(QWidget* owner, bool videoAllowed);
  ~TConvertForm1() override;

  // The caller's lists: files to import afterwards, and files to delete after the import.
  void SetLists(std::vector<std::u16string>* importList, std::vector<std::u16string>* cleanupList);

  void FillProfiles();
  ProfileSetting* SelectedProfile() const;
  bool AcceptsFile(const MediaProbeInfo& probe) const;
  void ChooseDefaultProfile(MuiItemInfo* item) const;
  static bool ProfileFitsItem(const ProfileSetting& profile, const MuiItemInfo* item);

  void ActAddFileExecute();
  void ActLoadDVDExecute();
  void ActStartExecute();
  void ActClearExecute();
  void ActSettingExecute();
  void ActBrowseExecute();
  void ActOpenExecute();
  void VstListFocusChanged();
  void cboAudioSelect();
  void cboSubtitleSelect();
  void cboProfileSelect();
  void lblConvertClick();
  void AddConversionTask(TRipDlg_Form1& progressDialog, const std::u16string& folder, ui::PVirtualNode node,
                         OutputPathBatch& batch);
  void OnConversionResults(std::int32_t count, const std::int32_t* statuses);

  ui::TAction* Action(const char* name) const;
  // Runs every Update handler now (what idle does).
  void UpdateActions();

  TVirtualStringTreeHelper& ListModel() { return listModel; }
  const std::vector<std::u16string>& OutputPaths() const { return outputPaths; }
  bool Converting() const { return converting; }

  // The modal runs of the progress and the settings dialogs; tests replace them.
  std::function<int(TRipDlg_Form1& dialog)> RunProgressDialog;
  std::function<int(TSettingsMuiForm1& dialog)> RunSettingsDialog;

  TssSkinForm* ssSkinForm1 = nullptr;
  QLabel* lblTitle = nullptr;
  ui::VirtualTreeView* VstList = nullptr;
  ui::TComboBox* cboAudio = nullptr;
  ui::TComboBox* cboSubtitle = nullptr;
  ui::TComboBox* cboProfile = nullptr;
  QLineEdit* edtOutput = nullptr;
  QCheckBox* cbConvert = nullptr;
  ClickLabel* lblConvert = nullptr;
  QMenu* PMItem = nullptr;

 private:
  void CreateActions();
  void CreateControls();
  ui::TVirtualStringTree& Tree() const;
  bool AnyRootNode(bool (*test)(ui::TCheckState)) const;

  TVirtualStringTreeHelper listModel;
  std::vector<std::u16string> outputPaths;
  std::vector<std::u16string>* importList = nullptr;
  std::vector<std::u16string>* cleanupList = nullptr;
  bool converting = false;
  bool videoAllowed;
  std::unique_ptr<ui::TActionList> TntActionList1;
};

// Shows the conversion dialog over the application's main form. True when it closed with
// OK: the caller then imports `importList`; it deletes the files of `cleanupList` either way.
bool ShowConvertDialog(std::vector<std::u16string>& importList, std::vector<std::u16string>& cleanupList,
                       bool videoAllowed);
