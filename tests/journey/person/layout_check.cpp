/*
 * Walks a window's widgets and gathers its layout problems as lines of text. A path is resolved to
 * a visible widget, and the check then covers the whole top-level window that widget belongs to.
 * Each visible descendant, apart from the inner parts of composite controls, goes through the
 * position, text, row height and overlap checks, which all append to one shared list and leave the
 * widgets as they are. Duplicate lines are dropped at the end. A path that does not show is
 * reported through the same string as the problems.
 */
#include "tests/journey/person/layout_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "tests/journey/person/widget_actions.h"
#include "ui/virtual_tree_view.h"

namespace journey {
namespace {

QString Name(const QWidget* widget) {
  return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                        : widget->objectName();
}

// An ampersand in a button's text marks its shortcut letter and is not painted, so "&Add" must be
// measured as "Add".
QString Caption(QString text) {
  text.remove('&');
  return text;
}

// The controls a person reads or presses; pictures and plain panels may lie under them.
bool IsControl(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return !label->text().isEmpty();
  return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
         qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
         qobject_cast<const QAbstractScrollArea*>(widget);
}

void CheckText(const QWidget* widget, QStringList& problems) {
  QString text;
  int room = 0;
  int height = 0;
  const QFontMetrics metrics = widget->fontMetrics();
  if (auto* label = qobject_cast<const QLabel*>(widget)) {
    // Wrapped and rich text break and style their lines in ways that one plain font measure cannot
    // follow, so they are left out.
    if (label->wordWrap() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
      return;
    text = label->text();
    // The margin lies on both sides of the text, the indent only on the side the text is aligned
    // to.
    room = label->contentsRect().width() - 2 * label->margin() - label->indent();
    height = label->contentsRect().height();
  } else if (auto* box = qobject_cast<const QCheckBox*>(widget)) {
    text = Caption(box->text());
    // The indicator and its gap take their share first: a box 120 px wide with a 16 px indicator
    // and a 6 px gap leaves 98 px for text.
    room = box->width() - box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) -
           box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    height = box->height();
  } else if (auto* radio = qobject_cast<const QRadioButton*>(widget)) {
    text = Caption(radio->text());
    room = radio->width() - radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) -
           radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio);
    height = radio->height();
  } else if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    text = Caption(button->text());
    // Check boxes and radio buttons are abstract buttons too, so this branch must stay below
    // theirs, or their indicators would count as room for text.
    room = button->width() - 4;
    height = button->height();
  } else {
    return;
  }
  if (text.isEmpty()) return;
  for (const QString& line : text.split('\n')) {
    int need = metrics.horizontalAdvance(line);
    if (need > room)
      problems << QString("%1: text \"%2\" needs %3 px, has %4").arg(Name(widget), line).arg(need).arg(room);
  }
  // One pixel of height is forgiven: two lines of 15 px need 30, which passes in a control 29 px
  // high and fails in one of 28.
  int lines = static_cast<int>(text.count('\n')) + 1;
  if (metrics.height() * lines > height + 1)
    problems << QString("%1: text \"%2\" needs %3 px of height, has %4")
                    .arg(Name(widget), text)
                    .arg(metrics.height() * lines)
                    .arg(height);
}

void CheckRows(const QWidget* widget, QStringList& problems) {
  auto* view = dynamic_cast<const ui::VirtualTreeView*>(widget);
  if (!view) return;
  const QFontMetrics metrics = view->viewport()->fontMetrics();
  if (view->NodeHeight() < metrics.height())
    problems << QString("%1: rows of %2 px for a font %3 px high")
                    .arg(Name(widget))
                    .arg(view->NodeHeight())
                    .arg(metrics.height());
}

void CheckInside(const QWidget* window, const QWidget* widget, QStringList& problems) {
  // Widgets may be nested at any depth, so the position is mapped to the window's coordinates
  // before comparing.
  QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
  if (!window->rect().contains(rect)) {
    problems << QString("%1: (%2,%3 %4x%5) lies outside the window (%6x%7)")
                    .arg(Name(widget))
                    .arg(rect.x())
                    .arg(rect.y())
                    .arg(rect.width())
                    .arg(rect.height())
                    .arg(window->width())
                    .arg(window->height());
    return;
  }
  // A window without a shape of its own has an empty mask, and then its rectangle is the only
  // limit.
  QRegion mask = window->mask();
  if (mask.isEmpty() || !IsControl(widget)) return;
  // The corners are drawn in a little, so that touching a rounded edge is no problem. A control of
  // 100x20 at (0,0) ends at (99,19) and is tested at (1,1) and (97,17).
  QRect inner = rect.adjusted(1, 1, -2, -2);
  for (QPoint corner : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()})
    if (!mask.contains(corner)) {
      problems << QString("%1: corner (%2,%3) lies outside the window's visible region")
                      .arg(Name(widget))
                      .arg(corner.x())
                      .arg(corner.y());
      // One corner is enough to report the control.
      return;
    }
}

// An editor the program opens over a row of a list to rename it is meant to cover the list.
bool IsEditorOver(const QWidget* editor, const QWidget* list) {
  // Both geometries are relative to the parent, so this holds only for siblings, which is what
  // CheckOverlaps passes.
  return qobject_cast<const QLineEdit*>(editor) && qobject_cast<const QAbstractScrollArea*>(list) &&
         list->geometry().contains(editor->geometry());
}

void CheckOverlaps(const QWidget* parent, QStringList& problems) {
  std::vector<const QWidget*> controls;
  for (QObject* object : parent->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child && child->isVisible() && !child->isWindow() && IsControl(child)) controls.push_back(child);
  }
  for (std::size_t i = 0; i < controls.size(); ++i)
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      QRect both = controls[i]->geometry().intersected(controls[j]->geometry());
      // Neighbours may share a border line: a control covering x 0 to 49 and one starting at 49
      // meet in one pixel and pass.
      if (both.width() > 1 && both.height() > 1 && !IsEditorOver(controls[i], controls[j]) &&
          !IsEditorOver(controls[j], controls[i]))
        problems << QString("%1 and %2 overlap").arg(Name(controls[i]), Name(controls[j]));
    }
}

}  // namespace

QString CheckLayout(const QString& path) {
  QWidget* found = FindVisible(path);
  if (!found) return path + " does not show";
  return CheckWindowLayout(found);
}

QString CheckWindowLayout(QWidget* widget) {
  QWidget* window = widget->window();
  QStringList problems;
  // findChildren does not return the window itself, so its direct children are compared here and
  // those of deeper parents in the loop.
  CheckOverlaps(window, problems);
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    // The search also descends into child dialogs, whose widgets belong to another window.
    if (!widget->isVisible() || widget->isWindow() || widget->window() != window) continue;
    // Parts of composite controls (scroll bars, the viewport, a combo's editor) are the
    // control's own business.
    if (qobject_cast<QAbstractScrollArea*>(widget->parentWidget()) ||
        qobject_cast<QComboBox*>(widget->parentWidget()) ||
        qobject_cast<QAbstractSpinBox*>(widget->parentWidget()))
      continue;
    CheckInside(window, widget, problems);
    CheckText(widget, problems);
    CheckRows(widget, problems);
    CheckOverlaps(widget, problems);
  }
  problems.removeDuplicates();
  return problems.join('\n');
}

}  // namespace journey
