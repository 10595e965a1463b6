#pragma once

#include <QDialog>

#include "ui/modal_result.h"

namespace ui {

// A window with the framework's modal result: ShowModal runs it modally and returns the result;
// setting a result other than mrNone while it runs modally closes it with that result, mrNone
// keeps it open. Closing it any other way answers mrCancel.
class TForm : public QDialog {
 public:
  explicit TForm(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);

  int ShowModal();
  void SetModalResult(int result);
  int ModalResult() const { return modalResult_; }
  bool Modal() const { return modal_; }

  // Centres the form on another window, or on its screen when there is none.
  void CenterOn(const QWidget* other);

  // The form a widget sits on, or null.
  static TForm* FormOf(QWidget* widget);

 protected:
  void done(int result) override;
  void reject() override;
  // Each time the form shows, its controls without an accessible name get one (NameControls).
  bool event(QEvent* event) override;

 private:
  int modalResult_ = mrNone;
  bool modal_ = false;
};

}  // namespace ui
