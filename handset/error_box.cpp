#include "handset/error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QString>
#include <atomic>
#include <cstdio>

#include "platform/thread_handoff.h"

namespace {

void DefaultSink(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!application) return;
  QString title = QString::fromStdString(caption);
  QString message = QString::fromStdString(text);
  QMetaObject::invokeMethod(
      application,
      platform::HandOff([title, message] {
        auto* box = new QMessageBox(QMessageBox::Critical, title, message, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        box->show();
        box->raise();
        box->activateWindow();
      }),
      Qt::QueuedConnection);
}

std::atomic<ErrorBoxSink> currentSink{&DefaultSink};

}  // namespace

void ShowErrorBox(const std::string& caption, const std::string& text) { currentSink.load()(caption, text); }

void SetErrorBoxSink(ErrorBoxSink sink) { currentSink.store(sink ? sink : &DefaultSink); }
