#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "courier/jobs/convert/media_list_form.h"

class TRipDlg_Form1;
class TSettingsMuiForm1;

// The dialog the main window opens before files go to a device: the user lists files and DVD
// titles, chooses a profile, audio track and subtitle per entry and an output folder, and
// starts. With conversion, the checked entries run through the conversion progress dialog
// and the results are sorted into the caller's lists; without, the checked files are sorted
// into those the device plays and those it cannot take. Main thread only.
class TConvertForm1 : public MediaListForm {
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

  void ActAddFileExecute() override;
  void ActSettingExecute();
  void VstListFocusChanged() override;
  void cboSubtitleSelect();
  void cboProfileSelect();
  void OnConversionResults(std::int32_t count, const std::int32_t* statuses);

  const std::vector<std::u16string>& OutputPaths() const { return outputPaths; }

  // The modal runs of the progress and the settings dialogs; tests replace them.
  std::function<int(TRipDlg_Form1& dialog)> RunProgressDialog;
  std::function<int(TSettingsMuiForm1& dialog)> RunSettingsDialog;

  ui::TComboBox* cboSubtitle = nullptr;
  ui::TComboBox* cboProfile = nullptr;

 protected:
  JobLists Lists() override { return {importList, cleanupList, &outputPaths}; }
  const ProfileSetting* NewItemProfile() const override { return SelectedProfile(); }
  // The store's current values of the entry's profile, or its own copy when the store has
  // lost it.
  const ProfileSetting& TaskProfile(const MuiItemInfo& item) const override;
  bool PlaysOnDevice(const MuiItemInfo& item) const override;
  void RunConversion(const std::u16string& folder, const std::vector<ui::PVirtualNode>& checked) override;

 private:
  void CreateActions();
  void CreateControls();

  std::vector<std::u16string> outputPaths;
  std::vector<std::u16string>* importList = nullptr;
  std::vector<std::u16string>* cleanupList = nullptr;
  bool videoAllowed;
  // Last, so that it stops before anything its reports reach goes.
};

// Shows the conversion dialog over the application's main form. True when it closed with
// OK: the caller then imports `importList`; it deletes the files of `cleanupList` either way.
bool ShowConvertDialog(std::vector<std::u16string>& importList, std::vector<std::u16string>& cleanupList,
                       bool videoAllowed);
