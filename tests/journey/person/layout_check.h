#pragma once

#include <QString>

class QWidget;

// Checks a window as a reviewer would look at it: every child that shows lies inside the
// window's visible region, no label's or button's text is wider or taller than its control
// in the font that is really used, rows of lists are tall enough for their font, and no two
// controls of one parent overlap. Returns one line per problem; empty when none.
namespace journey {

QString CheckLayout(const QString& path);
// The same for a window (or the window of a widget) in hand.
QString CheckWindowLayout(QWidget* window);

}  // namespace journey
