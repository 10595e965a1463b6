// A plug-in that test programs place into a copied bundle's PlugDll folder: as soon as the
// window named CLOSE_PROBE_WINDOW shows, it reports on stderr the window's title and one child,
// CLOSE_PROBE_CHILD (a label's text, or whether a control is enabled), and closes the window,
// so that the real program path runs to its end without anyone at the keyboard.
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <cstdio>

namespace {

QByteArray ChildState(QWidget* window) {
  QWidget* child = window->findChild<QWidget*>(CLOSE_PROBE_CHILD);
  if (!child) return "missing";
  if (auto* label = qobject_cast<QLabel*>(child)) return label->text().toUtf8();
  return child->isEnabled() ? "enabled" : "disabled";
}

class WindowCloser : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        watched->objectName() == CLOSE_PROBE_WINDOW) {
      auto* window = static_cast<QWidget*>(watched);
      std::fprintf(stderr, "shown %s \"%s\": %s %s\n", CLOSE_PROBE_WINDOW,
                   window->windowTitle().toUtf8().constData(), CLOSE_PROBE_CHILD,
                   ChildState(window).constData());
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
