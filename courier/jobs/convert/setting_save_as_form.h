#pragma once

#include "ui/form.h"

class QLineEdit;
class TssSkinButton;
struct ProfileSetting;

// "Save as ...": names a working copy of a profile and adds it to the profile store.
class TSettingSaveAsForm1 : public ui::TForm {
 public:
  explicit TSettingSaveAsForm1(QWidget* owner);

  // The working copy stays the caller's; after OK the profile is the store's new one.
  void SetProfile(ProfileSetting* profile);
  ProfileSetting* GetProfile() const { return newProfile; }

  void ssSBOKClick();

  QLineEdit* edtProfileName = nullptr;
  TssSkinButton* ssSBOK = nullptr;
  TssSkinButton* ssSBCancel = nullptr;
  TssSkinButton* ssSBClose = nullptr;

 private:
  ProfileSetting* newProfile = nullptr;
};
