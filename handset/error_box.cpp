#include "handset/error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QString>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::mutex pendingMutex;  // guards pending and applicationStarted
// Messages raised before the host made its application object: the watcher may run first.
std::vector<std::pair<std::string, std::string>> pending;
bool applicationStarted = false;

void ShowBox(const std::string& caption, const std::string& text) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  QString title = QString::fromStdString(caption);
  QString message = QString::fromStdString(text);
  // Queued: the box appears once the host's event loop runs, on its main thread.
  QMetaObject::invokeMethod(
      application,
      [title, message] {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;  // no widgets
        auto* box = new QMessageBox(QMessageBox::Critical, title, message, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        box->show();
        box->raise();
        box->activateWindow();
      },
      Qt::QueuedConnection);
}

// Called by Qt when the application object is made (at once when it exists already).
void OnApplicationStarted() {
  std::vector<std::pair<std::string, std::string>> held;
  {
    std::lock_guard lock(pendingMutex);
    applicationStarted = true;
    held.swap(pending);
  }
  for (const auto& [caption, text] : held) ShowBox(caption, text);
}

void DefaultSink(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  {
    std::lock_guard lock(pendingMutex);
    if (!applicationStarted || !QCoreApplication::instance()) {
      pending.emplace_back(caption, text);
      return;
    }
  }
  ShowBox(caption, text);
}

std::atomic<ErrorBoxSink> currentSink{&DefaultSink};

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(OnApplicationStarted)

void ShowErrorBox(const std::string& caption, const std::string& text) { currentSink.load()(caption, text); }

void SetErrorBoxSink(ErrorBoxSink sink) { currentSink.store(sink ? sink : &DefaultSink); }
