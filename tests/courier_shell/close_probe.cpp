// Loaded from a copied bundle's PlugDll folder by the launcher test: as soon as the transfer
// window shows, it reports the window's title and status line on stderr and closes it, so the
// real program path runs to its end without anyone at the keyboard.
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <cstdio>

namespace {

class WindowCloser : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        watched->objectName() == "TransferForm1") {
      auto* window = static_cast<QWidget*>(watched);
      auto* status = window->findChild<QLabel*>("lblStatus");
      std::fprintf(stderr, "shown %s: %s\n", window->windowTitle().toUtf8().constData(),
                   status ? status->text().toUtf8().constData() : "(no status)");
      QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
    }
    return false;
  }
};

WindowCloser* closer = nullptr;

void InstallCloser() {
  closer = new WindowCloser;
  QCoreApplication::instance()->installEventFilter(closer);
}
Q_COREAPP_STARTUP_FUNCTION(InstallCloser)

// Leaves the application before the library goes away.
struct Uninstall {
  ~Uninstall() { delete closer; }
} uninstall;

}  // namespace
