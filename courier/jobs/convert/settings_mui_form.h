#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/form.h"

class ConverterSettings;
class QLabel;
class TSettingSaveAsForm1;
class TssSkinButton;
class TssSkinForm;
struct MuiItemInfo;
struct ProfileSetting;
namespace ui {
class TComboBox;
}

// Whether a typed character may go into the resolution box.
bool ResolutionKeyAllowed(char16_t key);

// "Settings": shows one output profile's video and audio parameters as choices from the
// profile's own lists, writes checked choices back into the profile (OK), saves them as a
// new user profile (Add) and deletes user profiles. Main thread only.
class TSettingsMuiForm1 : public ui::TForm {
 public:
  TSettingsMuiForm1(QWidget* owner, bool videoAllowed);
  ~TSettingsMuiForm1() override;

  // Lists the profiles that fit the item and selects the id (else the first). True when a
  // profile is current afterwards.
  bool SetupProfiles(MuiItemInfo* item, std::int32_t groupId, std::int32_t profileId);
  std::int32_t GetGroupId() const { return groupId; }
  std::int32_t GetProfileId() const { return profileId; }
  ProfileSetting* CurrentProfile() const { return currentProfile; }
  bool CallerProfileDeleted() const { return callerProfileDeleted; }

  // Runs the save-as dialog modally; tests replace it.
  std::function<int(TSettingSaveAsForm1& dialog)> RunSaveAs;

  void CmbProfileSelect();
  void FillChoices();
  void ShowProfile();
  bool ApplyChoices(ProfileSetting& target);
  void ssSBOkClick();
  void ssSBCancelClick();
  void SBtnCloseClick() { ssSBCancelClick(); }
  void ssSBAddClick();
  void ssSBDeleteClick();
  void CmbDropDown();
  void CmbEnter(ui::TComboBox* combo);

  QLabel* LabelTitle = nullptr;
  ui::TComboBox* CmbProfile = nullptr;
  ui::TComboBox* CmbVCode = nullptr;
  ui::TComboBox* CmbVRes = nullptr;
  ui::TComboBox* CmbVRate = nullptr;
  ui::TComboBox* CmbVBit = nullptr;
  ui::TComboBox* CmbACode = nullptr;
  ui::TComboBox* CmbAChan = nullptr;
  ui::TComboBox* CmbARate = nullptr;
  ui::TComboBox* CmbABit = nullptr;
  QLabel* LabelDesc = nullptr;
  TssSkinButton* ssSBAdd = nullptr;
  TssSkinButton* ssSBDelete = nullptr;
  TssSkinButton* ssSBOk = nullptr;
  TssSkinButton* ssSBCancel = nullptr;
  TssSkinButton* SBtnClose = nullptr;

 protected:
  void reject() override { ssSBCancelClick(); }

 private:
  ui::TComboBox* MakeCombo(const char* name, int left, int top, bool editable);
  void RefillProfiles();

  MuiItemInfo* filterItem = nullptr;
  ConverterSettings* store = nullptr;
  ProfileSetting* currentProfile = nullptr;
  std::int32_t groupId = -1, profileId = -1;
  std::int32_t initialGroupId = -1, initialProfileId = -1;
  bool callerProfileDeleted = false;
  bool videoAllowed;
  std::vector<std::u16string> videoCodecIds, audioCodecIds;
  std::vector<std::int32_t> frameRateValues, videoBitRateValues, sampleRateValues, channelValues,
      audioBitRateValues;
};
