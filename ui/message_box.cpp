/*
 * Shows message boxes described by the platform's flag bits and returns the platform's answer
 * codes. MessageBoxA and MessageBoxW convert their texts and call MessageBox, which builds one
 * request and has it answered on the main thread by the hook, if one is set, or by ShowReal. The
 * hook is shared between threads and is read and replaced under g_hookLock.
 */
#include "ui/message_box.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <mutex>

#include "ui/application.h"
#include "ui/main_thread.h"

namespace ui {

namespace {

std::mutex g_hookLock;  // guards g_hook
MessageBoxHook g_hook;

int ShowReal(const MessageBoxRequest& request) {
  QMessageBox box(request.owner);
  box.setWindowTitle(request.caption);
  box.setText(request.text);
  // The icon is a number in this nibble, not a set of bits: MB_ICONWARNING (0x30) has the bits of
  // both MB_ICONERROR and MB_ICONQUESTION, so the whole nibble is compared.
  switch (request.flags & 0xF0) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  if (request.flags & (MB_SYSTEMMODAL | MB_TOPMOST))
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
  std::vector<int> answers = MessageBoxButtons(request.flags);
  // Runs parallel to answers: buttons[i] stands for answers[i], which the lookup after exec()
  // relies on.
  std::vector<QPushButton*> buttons;
  for (int answer : answers) {
    QMessageBox::StandardButton standard = QMessageBox::Ok;
    switch (answer) {
      case IDOK:
        standard = QMessageBox::Ok;
        break;
      case IDCANCEL:
        standard = QMessageBox::Cancel;
        break;
      case IDABORT:
        standard = QMessageBox::Abort;
        break;
      case IDRETRY:
        standard = QMessageBox::Retry;
        break;
      case IDIGNORE:
        standard = QMessageBox::Ignore;
        break;
      case IDYES:
        standard = QMessageBox::Yes;
        break;
      case IDNO:
        standard = QMessageBox::No;
        break;
    }
    buttons.push_back(box.addButton(standard));
  }
  // An index past the last button leaves the default to Qt: MB_DEFBUTTON3 with MB_YESNO gives 2,
  // but there are two buttons.
  std::size_t def = (request.flags & MB_DEFBUTTON3) ? 2 : (request.flags & MB_DEFBUTTON2) ? 1 : 0;
  if (def < buttons.size()) box.setDefaultButton(buttons[def]);
  if (request.flags & MB_SETFOREGROUND) {
    box.show();
    box.raise();
    box.activateWindow();
  }
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return answers[i];
  // Closed by Escape or the window's close box.
  return answers.size() == 1 && answers[0] == IDOK ? IDOK : IDCANCEL;
}

}  // namespace

std::vector<int> MessageBoxButtons(unsigned flags) {
  switch (flags & 0xF) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

void SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_hook = std::move(hook);
}

int MessageBox(const QString& text, const QString& caption, unsigned flags, QWidget* owner) {
  MessageBoxRequest request{text, caption.isEmpty() ? Application::Title() : caption, flags, owner};
  // Copies the hook and lets go of the lock before the call, so a hook may itself call
  // SetMessageBoxHook without a deadlock.
  auto currentHook = [] {
    std::lock_guard<std::mutex> lock(g_hookLock);
    return g_hook;
  };
  // Without an application object there is no main thread to show a box on; a hook (a test
  // without widgets) still answers.
  if (!QCoreApplication::instance()) {
    MessageBoxHook hook = currentHook();
    return hook ? hook(request) : IDCANCEL;
  }
  int answer = IDCANCEL;
  // Capturing answer by reference works because the call returns after the main thread has written
  // it. The hook is looked up there too, so the one set at that moment answers.
  bool ran = CallOnMainThread([&] {
    MessageBoxHook hook = currentHook();
    answer = hook ? hook(request) : ShowReal(request);
  });
  return ran ? answer : IDCANCEL;
}

int MessageBoxA(const char* text, const char* caption, unsigned flags, QWidget* owner) {
  // Null texts become empty, and an empty caption then turns into the application title.
  return MessageBox(QString::fromUtf8(text ? text : ""), QString::fromUtf8(caption ? caption : ""), flags,
                    owner);
}

int MessageBoxW(const char16_t* text, const char16_t* caption, unsigned flags, QWidget* owner) {
  return MessageBox(text ? QString::fromUtf16(text) : QString(),
                    caption ? QString::fromUtf16(caption) : QString(), flags, owner);
}

}  // namespace ui
