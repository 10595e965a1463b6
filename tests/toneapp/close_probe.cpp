// Loaded from a copied bundle's PlugDll folder by the launcher test: as soon as the ringtone
// window shows, it reports the window's class and the state of its convert button on stderr
// and closes it, so the real program path runs to its end without anyone at the keyboard.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace {

class WindowCloser : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        watched->objectName() == "TRingtoneForm1") {
      auto* window = static_cast<QWidget*>(watched);
      QWidget* convert = window->findChild<QWidget*>("ssSBConvert");
      std::fprintf(stderr, "shown %s: convert %s\n", window->objectName().toUtf8().constData(),
                   convert ? (convert->isEnabled() ? "enabled" : "disabled") : "missing");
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
