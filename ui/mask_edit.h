#pragma once

#include <QLineEdit>
#include <functional>

#include "ui/shift_state.h"

namespace ui {

// An edit with an input mask written the framework's way, "mask;saveLiterals;blank": in the
// mask 0 is a required digit, 9 an optional digit, L/l a required/optional letter, A/a a
// required/optional letter or digit, \ quotes the next character, ! and the case marks are
// accepted, anything else is a literal. "!90:00:00;1;_" gives an 8-character time field that
// takes digits only and shows "_" where nothing was typed. Text() holds the literals and leaves
// out the untyped places ("1:2:3" for "1_:2_:3_"), which "%d:%d:%d" parsing reads as typed.
class TMaskEdit : public QLineEdit {
 public:
  explicit TMaskEdit(QWidget* parent = nullptr);

  void SetEditMask(const QString& mask);
  const QString& EditMask() const { return editMask_; }
  // The Qt input mask the edit mask became.
  static QString ToQtMask(const QString& editMask);

  QString Text() const;
  void SetText(const QString& text) { setText(text); }

  std::function<void(TMaskEdit* sender)> OnExit;
  // The handler may set key to 0 to swallow the key.
  std::function<void(TMaskEdit* sender, int& key, TShiftState shift)> OnKeyDown;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString editMask_;
  bool saveLiterals_ = true;
};

}  // namespace ui
