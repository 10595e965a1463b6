#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace ui {

// Button sets, icons and modality flags, with the platform's values.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;
inline constexpr unsigned MB_TASKMODAL = 0x2000;
inline constexpr unsigned MB_SETFOREGROUND = 0x10000;
inline constexpr unsigned MB_TOPMOST = 0x40000;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRequest {
  QString text;
  QString caption;  // already the application title when none was given
  unsigned flags = MB_OK;
  QWidget* owner = nullptr;
};

// Shows a modal message box and returns the button pressed (IDCANCEL when closed otherwise,
// or IDOK for a box with only OK). An empty caption means the application title. Callable from
// any thread: the box is shown on the main thread and the caller waits for the answer.
int MessageBox(const QString& text, const QString& caption = QString(), unsigned flags = MB_OK,
               QWidget* owner = nullptr);
// Narrow texts are UTF-8, the system code page here.
int MessageBoxA(const char* text, const char* caption, unsigned flags, QWidget* owner = nullptr);
int MessageBoxW(const char16_t* text, const char16_t* caption, unsigned flags, QWidget* owner = nullptr);

// Replaces the box by a function (tests answer boxes this way); an empty function restores
// the real box. The hook runs on the main thread like the box.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxHook(MessageBoxHook hook);

// The buttons a flag set shows, as answers in display order (for the real box and for hooks).
std::vector<int> MessageBoxButtons(unsigned flags);

}  // namespace ui
