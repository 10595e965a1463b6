/*
 * Puts a static front on the one Qt application and keeps the title, main form and tag beside it
 * in file-level variables. Those three can be set before Initialize has run, while the calls that
 * need Qt's application object test for it first and otherwise do nothing or return a neutral
 * value. Initialize must come before Run.
 */
#include "ui/application.h"

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <mutex>

namespace ui {

namespace {

std::atomic<void*> g_tag{nullptr};
std::mutex g_titleLock;  // guards g_title
QString g_title;
QPointer<QWidget> g_mainForm;

}  // namespace

// Runs on both paths of Initialize, so the mapping is also there when another part of the process
// made the application.
void Application::SubstituteWindowsFonts() {
  // The windows are laid out for these Windows fonts; Liberation has their metrics, so the
  // texts keep the widths the layouts were made for.
  static const char* const kSans[] = {"Arial",   "Tahoma",  "MS Sans Serif", "Microsoft Sans Serif",
                                      "Verdana", "Segoe UI"};
  for (const char* family : kSans) QFont::insertSubstitution(family, "Liberation Sans");
  QFont::insertSubstitution("Times New Roman", "Liberation Serif");
  QFont::insertSubstitution("Courier New", "Liberation Mono");
}

QApplication* Application::Initialize() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    SubstituteWindowsFonts();
    return app;
  }
  // QApplication keeps references to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "suite";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);
  // Run therefore returns once the last top-level window closes, or when Terminate is called.
  app->setQuitOnLastWindowClosed(true);
  SubstituteWindowsFonts();
  return app;
}

int Application::Run() {
  if (!QCoreApplication::instance()) return -1;
  return QCoreApplication::exec();
}

void Application::Terminate() { QCoreApplication::quit(); }

void Application::ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::SetTitle(const QString& title) {
  {
    // The inner block releases the lock before Qt is told, because setApplicationName emits a
    // signal and a slot calling Title would otherwise wait for this mutex forever.
    std::lock_guard<std::mutex> lock(g_titleLock);
    g_title = title;
  }
  if (QCoreApplication::instance()) QCoreApplication::setApplicationName(title);
}

QString Application::Title() {
  std::lock_guard<std::mutex> lock(g_titleLock);
  return g_title;
}

void Application::SetIcon(const QIcon& icon) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setWindowIcon(icon);
}

QIcon Application::Icon() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) return QApplication::windowIcon();
  return {};
}

// The QPointer does not own the form and turns null when the form is destroyed, so MainForm and
// Minimize never meet a dangling pointer.
void Application::SetMainForm(QWidget* form) { g_mainForm = form; }

QWidget* Application::MainForm() { return g_mainForm.data(); }

void Application::Minimize() {
  if (g_mainForm) g_mainForm->showMinimized();
}

// Stores the bare pointer without taking ownership. GetAppEnvironment casts it back unchecked, so
// it must be read as the type that was stored.
void Application::SetTag(void* tag) { g_tag.store(tag); }

void* Application::Tag() { return g_tag.load(); }

}  // namespace ui
