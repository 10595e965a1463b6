#pragma once

#include "ui/form.h"

class QLabel;
class TssSkinButton;
class TssSkinForm;

struct MuiContext;

// The about box: the product's picture with its version, home page, support page and
// copyright line; the last three open with the desktop's opener when clicked.
class TAbout : public ui::TForm {
 public:
  TAbout(QWidget* owner, const MuiContext& environment);

  QLabel* lblVersion;
  QLabel* lblHome;
  QLabel* lblSupport;
  QLabel* lblCopyright;
  TssSkinForm* ssSkinForm1;
  TssSkinButton* ssSkinButton1;  // Cancel
  TssSkinButton* ssSkinButton2;  // OK

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void lblHomeClick(QLabel* sender);
};
