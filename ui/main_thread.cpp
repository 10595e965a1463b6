#include "ui/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace ui {

bool IsMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void PostToMainThread(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !fn) return;
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool CallOnMainThread(const std::function<void()>& fn) {
  if (!fn) return false;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  if (QThread::currentThread() == app->thread()) {
    fn();
    return true;
  }
  return QMetaObject::invokeMethod(
      app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

}  // namespace ui
