// The skin buttons with the keyboard: Tab reaches an enabled one, a frame shows which one has
// the focus, Space or Enter presses it, and its hint names it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>
#include <functional>

#include "skin/ss_button.h"
#include "skin_fixture.h"

namespace {

// Sends one key press and no release. sendEvent delivers at once and does not take the event over,
// so it can live on the stack and its effect can be checked on the next line.
void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeat);
  QApplication::sendEvent(widget, &press);
}

TEST(SkinButtonKeys, SpaceOrEnterPressesTheButton) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool repeat;
    bool enabled;
    int clicks;
  } cases[] = {
      {"space", Qt::Key_Space, Qt::NoModifier, false, true, 1},
      {"return", Qt::Key_Return, Qt::NoModifier, false, true, 1},
      {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, false, true, 1},
      {"held space repeats nothing", Qt::Key_Space, Qt::NoModifier, true, true, 0},
      {"control and space", Qt::Key_Space, Qt::ControlModifier, false, true, 0},
      {"another key", Qt::Key_A, Qt::NoModifier, false, true, 0},
      {"disabled", Qt::Key_Space, Qt::NoModifier, false, false, 0},
  };
  for (const Case& c : cases) {
    // A new button for each case, so focus, state and clicks do not carry over.
    TssSkinButton button;
    button.SetSkin(Strip(60, 26, 4));
    button.SetEnabled(c.enabled);
    int clicks = 0;
    button.OnClick = [&](QWidget*) { ++clicks; };
    Press(&button, c.key, c.modifiers, c.repeat);
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
}

TEST(SkinButtonKeys, TabReachesEnabledButtonsInTheirOrder) {
  QWidget window;
  // Qt's tab order follows the order in which the children are created, so off stands between the
  // two enabled buttons.
  TssSkinButton first(&window), off(&window), second(&window);
  for (TssSkinButton* b : {&first, &off, &second}) b->SetSkin(Strip(60, 26, 4));
  off.SetEnabled(false);
  EXPECT_EQ(first.focusPolicy(), Qt::TabFocus) << "a click leaves the focus where it was";
  window.show();
  QApplication::setActiveWindow(&window);
  first.setFocus(Qt::TabFocusReason);
  Press(&first, Qt::Key_Tab);
  // focusWidget tells the window's chosen child even if the window system has not made the window
  // active; hasFocus would need that.
  EXPECT_EQ(window.focusWidget(), &second) << "the disabled button is passed by";
}

TEST(SkinButtonKeys, TheFocusShowsAsAFrame) {
  QWidget window;
  TssSkinButton button(&window), other(&window);
  button.SetSkin(Strip(60, 26, 4));
  other.move(0, 40);
  window.show();
  QApplication::setActiveWindow(&window);
  // The other button takes the focus first, so that the first grab surely shows this one without
  // it.
  other.setFocus();
  const QImage without = button.grab().toImage();
  button.setFocus();
  // Without the focus the two grabs would be equal and the checks below would blame the painting.
  ASSERT_TRUE(button.hasFocus());
  const QImage with = button.grab().toImage();
  EXPECT_NE(with, without);
  // The button is 60 by 26, so (30, 13) is its middle and (30, 2) lies just under the top edge.
  EXPECT_EQ(with.pixelColor(30, 13), without.pixelColor(30, 13)) << "the face itself stays";
  EXPECT_NE(with.pixelColor(30, 2), without.pixelColor(30, 2)) << "the frame runs near the edge";
}

// The button has to tell a name it took from the hint, which the next hint replaces, from one set
// through setAccessibleName, which no hint may touch.
TEST(SkinButtonKeys, TheHintNamesTheButton) {
  TssSkinButton button;
  button.setToolTip("Add files");
  EXPECT_EQ(button.accessibleName(), "Add files");
  button.setToolTip("Add files to the device");
  EXPECT_EQ(button.accessibleName(), "Add files to the device") << "follows the hint";
  button.setAccessibleName("Add");
  button.setToolTip("Other");
  EXPECT_EQ(button.accessibleName(), "Add") << "a name given on purpose stays";
}

}  // namespace
