/*
 * Runs callables on the thread that owns the QCoreApplication, either queued or with the caller
 * waiting, by posting them to the application object. While that object does not exist, nothing is
 * run.
 */
#include "ui/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "platform/thread_handoff.h"

namespace ui {

bool IsMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void PostToMainThread(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !fn) return;
  // Queued even when the caller is already on the main thread, so fn runs after this call and not
  // inside it.
  QMetaObject::invokeMethod(app, platform::HandOff(std::move(fn)), Qt::QueuedConnection);
}

bool CallOnMainThread(const std::function<void()>& fn) {
  if (!fn) return false;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // A blocking queued call to the caller's own thread would deadlock, so fn runs directly here.
  if (QThread::currentThread() == app->thread()) {
    fn();
    return true;
  }
  // The caller goes on once the main thread has run fn: what fn did happens before that.
  bool called = QMetaObject::invokeMethod(app, platform::HandOff([&fn] {
                                            fn();
                                            platform::HandOffRelease(&fn);
                                          }),
                                          Qt::BlockingQueuedConnection);
  platform::HandOffAcquire(&fn);
  return called;
}

}  // namespace ui
