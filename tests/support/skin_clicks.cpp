/*
 * Simulates clicks on skin buttons: a press is a left mouse down and up at one point, and an event
 * filter on a window's OK button triggers that press when the button is shown.
 */
#include "tests/support/skin_clicks.h"

#include <QEvent>
#include <QTimer>

#include "courier/jobs/transfer/progress_form.h"
#include "skin/ss_button.h"

namespace testsupport {

void Press(TssCustomButton* button) {
  button->MouseDown(ui::mbLeft, ui::ssLeft, 1, 1);
  button->MouseUp(ui::mbLeft, {}, 1, 1);
}

PressOkAtTheEnd::PressOkAtTheEnd(TProgressForm1& window) : QObject(&window), window_(window) {
  window.ssSBOk->installEventFilter(this);
}

bool PressOkAtTheEnd::eventFilter(QObject*, QEvent* event) {
  // A zero timer presses only after the show event has been handled; window_ is its context, so it
  // dies with the window.
  if (event->type() == QEvent::Show) QTimer::singleShot(0, &window_, [this] { Press(window_.ssSBOk); });
  return false;
}

}  // namespace testsupport
