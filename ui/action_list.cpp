/*
 * Keeps a process-wide register of living lists and refreshes their actions when the main event
 * loop is about to wait. A constructor registers its list and hooks the event dispatcher if that
 * is still to be done; the last destructor unhooks it. An idle pass goes from UpdateAllLists
 * through UpdateActions to the Update of the single actions.
 */
#include "ui/action_list.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>

#include "ui/action.h"

namespace ui {

namespace {

// Main thread only, like the lists themselves.
std::vector<TActionList*>& Lists() {
  static std::vector<TActionList*> lists;
  return lists;
}

bool g_updating = false;
QMetaObject::Connection g_idle;

void ConnectIdle() {
  if (g_idle) return;
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application there is nothing to hook yet; the next list constructed tries again.
  if (!app) return;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread());
  if (!dispatcher) return;
  g_idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                            [] { TActionList::UpdateAllLists(); });
}

}  // namespace

TActionList::TActionList(QWidget* owner) : owner_(owner) {
  Lists().push_back(this);
  ConnectIdle();
}

TActionList::~TActionList() {
  auto& lists = Lists();
  lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
  if (lists.empty() && g_idle) {
    QObject::disconnect(g_idle);
    g_idle = {};
  }
}

TAction* TActionList::Add(const QString& name) {
  // Held by pointer, so the returned TAction keeps its address when the vector grows.
  actions_.push_back(std::make_unique<TAction>(this, name));
  return actions_.back().get();
}

TAction* TActionList::Find(const QString& name) const {
  for (auto& a : actions_)
    if (a->Name() == name) return a.get();
  return nullptr;
}

void TActionList::UpdateActions() {
  // Indexing with a freshly read size stays valid when a handler adds actions and the vector
  // reallocates.
  for (std::size_t i = 0; i < actions_.size(); ++i) actions_[i]->Update();
}

void TActionList::UpdateAllLists() {
  // A handler with a nested event loop can bring the loop to idle again; that inner pass is
  // skipped.
  if (g_updating) return;
  g_updating = true;
  // A handler may close a window and so destroy a list: walk a copy and re-check membership.
  std::vector<TActionList*> lists = Lists();
  for (TActionList* list : lists)
    if (std::find(Lists().begin(), Lists().end(), list) != Lists().end()) list->UpdateActions();
  g_updating = false;
}

}  // namespace ui
