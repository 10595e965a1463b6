#pragma once

#include <QString>

class QWidget;

namespace ui {

// The name a control is known by to the keyboard's user and to screen readers: its caption (a
// button's text without its mnemonic mark, a group's title, the text of a label made its buddy),
// else its hint (tool tip), else its place-holder text, else its object name in words without
// the kind prefix ("btnLoadCVD" is "Load CVD", "TntTreeDevice" "Tree Device"). Empty when it has
// none of these.
QString ControlCaptionOrHint(const QWidget* control);

// Gives every control inside `root` (a widget that takes the focus or is a button) that has no
// accessible name yet the one ControlCaptionOrHint finds.
void NameControls(QWidget* root);

}  // namespace ui
