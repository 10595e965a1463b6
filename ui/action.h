#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>

class QAction;

namespace ui {

class TActionList;

// A command shared by buttons, menu items and shortcuts. Update handlers run at idle (and
// before every execution); Execute handlers run on activation, only while enabled.
class TAction {
 public:
  using Handler = std::function<void(TAction* sender)>;

  TAction(TActionList* list, const QString& name);
  ~TAction();
  TAction(const TAction&) = delete;
  TAction& operator=(const TAction&) = delete;

  const QString& Name() const { return name_; }
  // The Qt action that menus and the owner window's shortcuts use.
  QAction* Action() const { return action_; }

  void SetCaption(const QString& caption);
  QString Caption() const;
  void SetHint(const QString& hint);
  QString Hint() const;
  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetVisible(bool visible);
  bool Visible() const;
  void SetChecked(bool checked);
  bool Checked() const;
  void SetShortCut(const QKeySequence& shortcut);
  QKeySequence ShortCut() const;

  // Runs the Update handler, then the Execute handler when the action is enabled. Returns
  // whether an Execute handler ran.
  bool Execute();
  // Runs the Update handler; returns whether there is one.
  bool Update();

  Handler OnExecute;
  Handler OnUpdate;
  int Tag = 0;

 private:
  TActionList* list_;
  QString name_;
  QAction* action_;
  bool executing_ = false;
};

}  // namespace ui
