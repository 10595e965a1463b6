/*
 * Fills in accessible names for the controls of a widget tree. NameControls visits the descendants
 * of the root and asks ControlCaptionOrHint for a name, which tries its sources in a fixed order
 * and consults the next one only while the name is still empty. The object name comes last, split
 * into words.
 */
#include "ui/accessible_names.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace ui {

namespace {

// "&Open" shows as "Open"; "&&" stands for a "&".
QString WithoutMnemonic(QString text) {
  // The double mark is parked as character 1 so that removing the single marks spares it: "Save &&
  // &Exit" becomes "Save & Exit".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove('&');
  text.replace(QChar(1), QChar('&'));
  return text.trimmed();
}

// The object name without its kind prefix ("ss", "SB", "btn", "Tnt", ...), in words.
QString NameInWords(const QString& objectName) {
  QString name = objectName;
  int start = 0;
  while (start < name.size() && name[start].isLower()) ++start;
  name = name.mid(start);
  for (const char* prefix : {"SBtn", "SB", "Btn", "Tnt", "Vst"}) {
    const QString kind = QString::fromLatin1(prefix);
    // The prefix goes only when a capital follows it: "TntTreeDevice" loses "Tnt", while "SBar"
    // stays whole.
    if (name.startsWith(kind) && name.size() > kind.size() && name[kind.size()].isUpper()) {
      name = name.mid(kind.size());
      break;
    }
  }
  QString words;
  for (int i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    if (c == '_') {
      words += ' ';
      continue;
    }
    // A word starts at a capital after a small letter, or at the last capital of a run.
    const bool startsWord =
        i > 0 && c.isUpper() &&
        (name[i - 1].isLower() || (i + 1 < name.size() && name[i + 1].isLower() && name[i - 1].isUpper()));
    // "LoadCVDFile" becomes "Load CVD File": C follows a small letter, and F is the last capital
    // of its run.
    if (startsWord) words += ' ';
    words += c;
  }
  return words.simplified();
}

bool IsControl(const QWidget* widget) {
  return widget->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(widget) != nullptr;
}

}  // namespace

QString ControlCaptionOrHint(const QWidget* control) {
  if (!control) return QString();
  QString name;
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) name = WithoutMnemonic(button->text());
  if (name.isEmpty())
    if (auto* group = qobject_cast<const QGroupBox*>(control)) name = WithoutMnemonic(group->title());
  if (name.isEmpty() && control->parentWidget()) {
    // Only labels that share the control's parent are searched; if several have it as their buddy,
    // the last one wins.
    for (const QLabel* label : control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
      if (label->buddy() == control) name = WithoutMnemonic(label->text());
  }
  if (name.isEmpty()) name = control->toolTip().trimmed();
  if (name.isEmpty())
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) name = edit->placeholderText().trimmed();
  if (name.isEmpty()) name = NameInWords(control->objectName());
  return name;
}

void NameControls(QWidget* root) {
  if (!root) return;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    // A name already set is kept, so a control named in one run keeps that name in the next, even
    // if its caption has changed.
    if (!IsControl(widget) || !widget->accessibleName().isEmpty()) continue;
    const QString name = ControlCaptionOrHint(widget);
    if (!name.isEmpty()) widget->setAccessibleName(name);
  }
}

}  // namespace ui
