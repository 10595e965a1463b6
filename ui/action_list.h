#pragma once

#include <QString>
#include <memory>
#include <vector>

class QWidget;

namespace ui {

class TAction;

// The actions of one window. The owner window receives the actions' shortcuts. While any list
// exists, all lists' Update handlers run whenever the main event loop is about to wait (idle).
class TActionList {
 public:
  explicit TActionList(QWidget* owner);
  ~TActionList();
  TActionList(const TActionList&) = delete;
  TActionList& operator=(const TActionList&) = delete;

  TAction* Add(const QString& name);
  TAction* Find(const QString& name) const;
  const std::vector<std::unique_ptr<TAction>>& Actions() const { return actions_; }
  QWidget* Owner() const { return owner_; }

  // Runs every Update handler of this list now.
  void UpdateActions();
  // Runs every list's Update handlers (what idle does).
  static void UpdateAllLists();

 private:
  QWidget* owner_;
  std::vector<std::unique_ptr<TAction>> actions_;
};

}  // namespace ui
