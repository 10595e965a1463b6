#pragma once

#include <QIcon>
#include <QString>

class QApplication;
class QWidget;

namespace ui {

// The process's one application object: the Qt application, its title and icon, the main form
// and a tag through which windows reach the application environment. Lives in libui.so, so
// every plug-in of the process sees the same one. Main thread only, except Title and Tag,
// which may be read from any thread once set.
class Application {
 public:
  // Creates the Qt application when the process has none yet (the modules run inside the
  // launcher, which makes none) and returns the one in use.
  static QApplication* Initialize();
  // Maps the Windows font names the windows ask for onto the metric-compatible Liberation
  // fonts. Initialize calls it.
  static void SubstituteWindowsFonts();
  // Runs the event loop until the main form closes or Terminate is called; returns its code.
  static int Run();
  static void Terminate();
  // Lets queued events, paints and timers run once.
  static void ProcessMessages();

  static void SetTitle(const QString& title);
  static QString Title();
  static void SetIcon(const QIcon& icon);
  static QIcon Icon();
  static void SetMainForm(QWidget* form);
  static QWidget* MainForm();
  static void Minimize();

  static void SetTag(void* tag);
  static void* Tag();
};

// The application environment is published in the application object's tag.
inline void SetApplicationTag(void* tag) { Application::SetTag(tag); }
template <class Environment>
Environment* GetAppEnvironment() {
  return static_cast<Environment*>(Application::Tag());
}

}  // namespace ui
