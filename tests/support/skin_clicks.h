#pragma once

#include <QObject>

class QEvent;
class TProgressForm1;
class TssCustomButton;

namespace testsupport {

// A left click on a skin button as the user makes it: only the button's own release clicks.
void Press(TssCustomButton* button);

// Presses a progress window's OK as soon as OK shows, which is when its job has ended. It
// belongs to the window; one made on the stack must go before the window does.
class PressOkAtTheEnd : public QObject {
 public:
  explicit PressOkAtTheEnd(TProgressForm1& window);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TProgressForm1& window_;
};

}  // namespace testsupport
