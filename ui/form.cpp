/*
 * Adds a modal result to QDialog and keeps it in step with Qt's own ways of closing. ShowModal
 * clears the result and blocks in exec until SetModalResult, done or reject ends the dialog, then
 * returns what they recorded.
 */
#include "ui/form.h"

#include <QEvent>
#include <QScreen>

#include "ui/accessible_names.h"

namespace ui {

TForm::TForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

int TForm::ShowModal() {
  modalResult_ = mrNone;
  modal_ = true;
  setWindowModality(Qt::ApplicationModal);
  exec();
  modal_ = false;
  return modalResult_ == mrNone ? mrCancel : modalResult_;
}

void TForm::SetModalResult(int result) {
  modalResult_ = result;
  // Outside ShowModal the result is only stored and the window stays open.
  if (modal_ && result != mrNone) QDialog::done(result);
}

void TForm::done(int result) {
  // Fills in a result only when none was set, so a more specific one survives; accept ends up here
  // as mrOk.
  if (modalResult_ == mrNone) modalResult_ = result == QDialog::Accepted ? mrOk : mrCancel;
  QDialog::done(result);
}

void TForm::reject() {
  modalResult_ = mrCancel;
  QDialog::reject();
}

bool TForm::event(QEvent* e) {
  if (e->type() == QEvent::Show) NameControls(this);
  return QDialog::event(e);
}

void TForm::CenterOn(const QWidget* other) {
  QRect area;
  if (other) {
    area = other->window()->frameGeometry();
  } else if (QScreen* screen = this->screen()) {
    area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  // center() is a point, so half the form's size is taken off to get its top left corner.
  move(area.center() - QPoint(width() / 2, height() / 2));
}

TForm* TForm::FormOf(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (auto* form = dynamic_cast<TForm*>(w)) return form;
  return nullptr;
}

}  // namespace ui
