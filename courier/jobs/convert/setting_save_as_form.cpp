/*
 * Asks for a name, writes it into the caller's working copy and offers that copy to the profile
 * store. Success swaps the held pointer for the store's profile and closes with OK, while a
 * refusal explains itself and leaves the dialog open for another try. SetProfile has to be called
 * first, as OK does nothing without a working copy.
 */
#include "courier/jobs/convert/setting_save_as_form.h"

#include <QLineEdit>

#include "courier/jobs/helpers/form_parts.h"
#include "courier/jobs/helpers/job_environment.h"
#include "courier/jobs/profiles/converter_settings.h"
#include "skin/ss_button.h"
#include "ui/message_box.h"

namespace {

constexpr const char* kForm = "TSettingSaveAsForm1";

}  // namespace

TSettingSaveAsForm1::TSettingSaveAsForm1(QWidget* owner)
    : ui::TForm(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(kForm);
  MakeSkinForm(this, kForm, 340, 160);
  MakeLabel(this, "lblTitle", "Save as ...", 12, 6, true);
  MakeLabel(this, "TntLabel1", "The new profile's name:", 24, 44);
  edtProfileName = new QLineEdit(this);
  edtProfileName->setObjectName("edtProfileName");
  edtProfileName->setGeometry(24, 66, 292, 23);
  ssSBOK = MakeSkinButton(this, kForm, "ssSBOK", 146, 116, 80, 26);
  ssSBCancel = MakeSkinButton(this, kForm, "ssSBCancel", 236, 116, 80, 26);
  ssSBClose = MakeSkinButton(this, kForm, "SBtnClose", 314, 6, 15, 13);
  ssSBOK->OnClick = [this](QWidget*) { ssSBOKClick(); };
  ssSBCancel->OnClick = [this](QWidget*) { SetModalResult(ui::mrCancel); };
  ssSBClose->OnClick = [this](QWidget*) { SetModalResult(ui::mrCancel); };
  if (owner) CenterOn(owner);
}

void TSettingSaveAsForm1::SetProfile(ProfileSetting* profile) {
  newProfile = profile;
  edtProfileName->setText(profile ? QString::fromStdU16String(profile->ProfileName) : QString());
}

void TSettingSaveAsForm1::ssSBOKClick() {
  const QString name = edtProfileName->text();
  if (name.isEmpty() || newProfile == nullptr) return;
  // Written before the store is asked, so the caller's copy keeps the typed name even when the
  // store refuses it.
  newProfile->ProfileName = name.toStdU16String();
  if (ProfileSetting* added = GetConverterSettings()->AddProfile(*newProfile)) {
    newProfile = added;
    SetModalResult(ui::mrOk);
    return;
  }
  // A null answer covers both a failed save and a name already taken; this flag decides which
  // message is shown.
  if (GetConverterSettings()->LastSaveFailed()) {
    ui::MessageBox(kProfileNotSavedText, QString::fromStdU16String(GetJobEnvironment().productTitle),
                   ui::MB_OK | ui::MB_ICONERROR, this);
    return;
  }
  ui::MessageBox("The profile name exists, please enter a new one.",
                 QString::fromStdU16String(GetJobEnvironment().productTitle), ui::MB_OK, this);
}
