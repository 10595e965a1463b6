/*
 * Translates an edit mask into a Qt input mask and reads the typed text back through it.
 * SetEditMask stores the mask and the literal flag, and Text() uses both to choose between the
 * whole text and the typed characters alone. OnKeyDown runs before the line edit handles a key,
 * OnExit after it has handled the loss of focus.
 */
#include "ui/mask_edit.h"

#include <QKeyEvent>

namespace ui {

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

// For "!90:00:00;1;_" the result is "09:99:99;_": the ! is dropped, 0 and 9 trade places because
// Qt writes a required digit as 9, and the colons pass through the default case as literals.
QString TMaskEdit::ToQtMask(const QString& editMask) {
  QStringList parts = editMask.split(';');
  const QString mask = parts.value(0);
  QString blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].left(1) : QStringLiteral("_");
  QString out;
  for (int i = 0; i < mask.size(); ++i) {
    QChar c = mask[i];
    switch (c.unicode()) {
      case '0':
        out += '9';
        break;  // required digit
      case '9':
        out += '0';
        break;  // optional digit
      case '#':
        out += '#';
        break;
      case 'L':
        out += 'A';
        break;
      case 'l':
        out += 'a';
        break;
      case 'A':
        out += 'N';
        break;
      case 'a':
        out += 'n';
        break;
      case 'C':
        out += 'X';
        break;
      case 'c':
        out += 'x';
        break;
      case '>':
        out += '>';
        break;
      case '<':
        out += '<';
        break;
      case '!':
        break;  // leading blanks: no counterpart needed for entry
      case '\\':
        // A backslash at the very end has nothing to quote and is dropped.
        if (i + 1 < mask.size()) {
          out += '\\';
          out += mask[++i];
        }
        break;
      default:
        // Qt's own mask characters must be quoted to stay literals.
        if (QStringLiteral("9NnXxAaHhBbDd#><!{}[]\\").contains(c)) out += '\\';
        out += c;
    }
  }
  return mask.isEmpty() ? QString() : out + ';' + blank;
}

void TMaskEdit::SetEditMask(const QString& mask) {
  editMask_ = mask;
  QStringList parts = mask.split(';');
  // Anything but "0" keeps the literals, a missing second part included.
  saveLiterals_ = parts.size() < 2 || parts[1] != "0";
  setInputMask(ToQtMask(mask));
}

QString TMaskEdit::Text() const {
  if (saveLiterals_ || editMask_.isEmpty()) return text();
  // Without saved literals only the typed characters remain.
  const QString display = displayText();
  const QString qtMask = inputMask().section(';', 0, 0);
  const QString blankText = inputMask().section(';', 1, 1);
  const QChar blank = blankText.isEmpty() ? QChar('_') : blankText[0];
  QString typed;
  int pos = 0;
  // i walks the mask and pos the displayed text: case marks take no place on screen, a quoted pair
  // takes one. Mask "99:99" with display "12:3_" and blank _ gives "123".
  for (int i = 0; i < qtMask.size() && pos < display.size(); ++i) {
    QChar m = qtMask[i];
    if (m == '<' || m == '>' || m == '!') continue;
    if (m == '\\') {
      ++i;
    } else if (QStringLiteral("9NnXxAa0#").contains(m) && display[pos] != blank) {
      typed += display[pos];
    }
    ++pos;
  }
  return typed;
}

void TMaskEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (OnExit) OnExit(this);
}

void TMaskEdit::keyPressEvent(QKeyEvent* event) {
  if (OnKeyDown) {
    int key = event->key();
    TShiftState shift = ShiftStateOf(event->modifiers());
    OnKeyDown(this, key, shift);
    // Another nonzero key changes nothing, as the base class gets the original event.
    if (key == 0) return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace ui
