#pragma once

#include "ui/form.h"

class QLabel;
class TssSkinForm;

// The about box: the picture "Skins/about.bmp" with the version, the two web addresses as links
// and the copyright line over it. A press anywhere on the picture closes it.
class TAboutForm : public ui::TForm {
 public:
  explicit TAboutForm(QWidget* owner);

  // False when the picture could not be loaded; the box is then not shown.
  bool Loaded() const { return loaded_; }
  // Shows the box modally when its picture loaded; otherwise reports the file and returns mrCancel.
  int Open();

  void LinkLabelClick(QLabel* sender);
  void ssSkinForm1MouseDown();

  QLabel* HomeLink() const { return lblHome; }
  QLabel* SupportLink() const { return lblSupport; }
  QLabel* VersionLabel() const { return lblVersion; }
  QLabel* CopyrightLabel() const { return lblCopyright; }
  TssSkinForm* Skin() const { return ssSkinForm1; }

 private:
  TssSkinForm* ssSkinForm1 = nullptr;
  QLabel* lblHome = nullptr;
  QLabel* lblSupport = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblCopyright = nullptr;
  bool loaded_ = false;
  QString picturePath_;
};
