#include "tests/journey/person/window_review.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "tests/journey/person/layout_check.h"

namespace journey {
namespace {

// How often the windows that show are looked at again.
constexpr int kReviewIntervalMs = 100;

QString WindowName(const QWidget* window) {
  return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                        : window->objectName();
}

bool Reviewable(const QWidget* widget) {
  if (!widget->isWindow() || !widget->isVisible() || qobject_cast<const QMenu*>(widget)) return false;
  const Qt::WindowType type = widget->windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

class WindowReview : public QObject {
 public:
  WindowReview() {
    timer_.setInterval(kReviewIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { ReviewAll(); });
    timer_.start();
    qApp->installEventFilter(this);
    ReviewAll();
  }

  QString Reviewed() const { return reviewed_.join('\n'); }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    // A text that changes shows in the next painting, however soon it changes again: the
    // window is looked at once more when a label of it paints.
    if (event->type() == QEvent::Paint && qobject_cast<QLabel*>(object)) {
      QPointer<QWidget> window(static_cast<QWidget*>(object)->window());
      if (!pending_.contains(window.data())) {
        pending_.insert(window.data());
        QTimer::singleShot(0, this, [this, window] {
          pending_.remove(window.data());
          if (window) Review(window);
        });
      }
    }
    if (event->type() == QEvent::Show && object->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(object);
      if (widget->isWindow()) {
        // The chooser of Qt's own has no name; a person finds it by what it is.
        if (qobject_cast<QFileDialog*>(widget) && widget->objectName().isEmpty())
          widget->setObjectName(QStringLiteral("QFileDialog"));
        // Once the window has taken its place and size.
        QPointer<QWidget> shown(widget);
        QTimer::singleShot(0, this, [this, shown] {
          if (shown) Review(shown);
        });
      }
    }
    return false;
  }

 private:
  void ReviewAll() {
    for (QWidget* window : QApplication::topLevelWidgets()) Review(window);
  }

  void Review(QWidget* window) {
    if (!Reviewable(window)) return;
    const QString name = WindowName(window);
    if (!reviewed_.contains(name)) {
      reviewed_ << name;
      std::fprintf(stderr, "journey reviewed: %s\n", qUtf8Printable(name));
    }
    const QString problems = CheckWindowLayout(window);
    if (problems.isEmpty()) return;
    for (const QString& problem : problems.split('\n')) {
      const QString line = name + ": " + problem;
      if (reported_.contains(line)) continue;
      reported_.insert(line);
      std::fprintf(stderr, "journey layout: %s\n", qUtf8Printable(line));
    }
    std::fflush(stderr);
  }

  QTimer timer_;
  QSet<const QWidget*> pending_;  // windows whose next look is already asked for
  QStringList reviewed_;
  QSet<QString> reported_;
};

WindowReview* g_review = nullptr;  // main thread only

}  // namespace

void StartWindowReview() {
  if (!g_review && qApp) g_review = new WindowReview;
}

QString ReviewedWindows() { return g_review ? g_review->Reviewed() : QString(); }

}  // namespace journey
