/*
 * Routes the jobs' prompts to an installed handler, or to a modal Qt box when none is set.
 */
#include "courier/jobs/job_prompt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

JobPromptHandler& Handler() {
  // A function-local static is built on first use, so a handler can be set even during static
  // initialization.
  static JobPromptHandler handler;
  return handler;
}

int ShowBox(const JobPromptRequest& request) {
  const bool yesNo = request.buttons == PromptButtons::YesNo;
  // Widgets need a QApplication; without one the prompt answers itself, with No for a Yes/No
  // question.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
    return yesNo ? kPromptNo : kPromptOk;
  QMessageBox box(request.icon == PromptIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
                  QString::fromStdU16String(request.caption), QString::fromStdU16String(request.text),
                  yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                  QApplication::activeWindow());
  const int answer = box.exec();
  if (!yesNo) return kPromptOk;
  // Closing the box without choosing counts as No.
  return answer == QMessageBox::Yes ? kPromptYes : kPromptNo;
}

}  // namespace

void SetJobPromptHandler(JobPromptHandler handler) { Handler() = std::move(handler); }

int ShowJobPrompt(const JobPromptRequest& request) {
  if (Handler()) return Handler()(request);
  return ShowBox(request);
}

std::u16string ApplicationTitle() { return QGuiApplication::applicationDisplayName().toStdU16String(); }
