/*
 * Hands a target to the desktop's opener through platform::ShellOpen and reports trouble in the
 * product's log and a message box. A failure to start is reported at once on the calling thread,
 * while the opener's end arrives in a callback that posts its box to the main thread.
 */
#include "courier/jobs/helpers/open_on_desktop.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

#include "platform/product_log.h"
#include "platform/shell_open.h"
#include "platform/text.h"
#include "ui/main_thread.h"
#include "ui/message_box.h"

namespace {

void TellNotOpened(QWidget* owner, const std::u16string& target) {
  ui::MessageBox(QStringLiteral("The desktop could not open %1.").arg(QString::fromStdU16String(target)),
                 QString(), ui::MB_OK | ui::MB_ICONERROR, owner);
}

}  // namespace

void OpenOnDesktop(QWidget* owner, const std::u16string& target) {
  const std::string text = platform::Utf16ToUtf8(target);
  // A help page that is not there is refused before any opener runs, and says nothing.
  if (!platform::IsOpenableTarget(text)) return;
  // The callback can run after the window is closed: QPointer turns null when the widget is
  // destroyed, so no box gets a dangling owner.
  QPointer<QWidget> window(owner);
  const bool started = platform::ShellOpen(text, [window, target, text](int status) {
    platform::ProductLog("the desktop's opener ended with status " + std::to_string(status) + " for " + text);
    ui::PostToMainThread([window, target] {
      if (window) TellNotOpened(window, target);
    });
  });
  if (!started) {
    platform::ProductLog("the desktop's opener did not start for " + text);
    TellNotOpened(owner, target);
  }
}

void ShellOpen(const std::u16string& target) { platform::ShellOpen(platform::Utf16ToUtf8(target)); }
