/*
 * Wraps one QAction as a command whose state lives in Qt, so menus that show the QAction follow
 * the setters at once. Activation in Qt arrives through the triggered signal at Execute, which
 * refreshes the state through Update before it decides whether the handler may run.
 */
#include "ui/action.h"

#include <QAction>
#include <QWidget>

#include "ui/action_list.h"

namespace ui {

TAction::TAction(TActionList* list, const QString& name)
    : list_(list), name_(name), action_(new QAction(name, list ? list->Owner() : nullptr)) {
  action_->setObjectName(name);
  action_->setShortcutContext(Qt::WindowShortcut);
  if (list && list->Owner()) list->Owner()->addAction(action_);
  // The QAction itself is the context object, so deleting it in the destructor also drops this
  // connection and the pointer it captured.
  QObject::connect(action_, &QAction::triggered, action_, [this] { Execute(); });
}

TAction::~TAction() { delete action_; }

void TAction::SetCaption(const QString& caption) {
  // "&" marks the accelerator key in both worlds.
  action_->setText(caption);
}
QString TAction::Caption() const { return action_->text(); }
void TAction::SetHint(const QString& hint) {
  action_->setToolTip(hint);
  action_->setStatusTip(hint);
}
// When no hint was set, Qt answers with the caption, without its accelerator mark.
QString TAction::Hint() const { return action_->toolTip(); }
void TAction::SetEnabled(bool enabled) { action_->setEnabled(enabled); }
bool TAction::Enabled() const { return action_->isEnabled(); }
void TAction::SetVisible(bool visible) { action_->setVisible(visible); }
bool TAction::Visible() const { return action_->isVisible(); }
void TAction::SetChecked(bool checked) {
  if (checked) action_->setCheckable(true);
  action_->setChecked(checked);
}
bool TAction::Checked() const { return action_->isChecked(); }
void TAction::SetShortCut(const QKeySequence& shortcut) { action_->setShortcut(shortcut); }
QKeySequence TAction::ShortCut() const { return action_->shortcut(); }

bool TAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

bool TAction::Execute() {
  // A handler that re-enters its own action (through a nested event loop) is not run twice.
  if (executing_) return false;
  Update();
  // Tested after Update, so an Update handler that has just disabled the action stops this very
  // execution.
  if (!Enabled() || !OnExecute) return false;
  executing_ = true;
  OnExecute(this);
  executing_ = false;
  return true;
}

}  // namespace ui
