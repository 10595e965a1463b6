/*
 * Drives Qt widgets the way a person with mouse and keyboard would, and reads back what they show.
 * A path of object names is resolved to a shown widget, a point on it is tested for reachability,
 * and only then are input events made. Presses, drags and single keys are queued on the receiving
 * widget, so an action returns before its effect is seen and a modal window it opens does not
 * block the caller. Typing is sent at once, and both typing and keys are refused while a counted
 * press is still pending. Actions and readers return an empty string on success, otherwise a
 * sentence saying what stood in the way; values read come back through the reference argument.
 */
#include "tests/journey/person/widget_actions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <atomic>
#include <functional>
#include <set>

#include "ui/virtual_tree_view.h"

namespace journey {
namespace {

// Recurses once at most, since a window is its own window(): a button "ok" in the window "main"
// gives "main/ok", the form FindVisible reads. A widget without an object name shows its class
// name instead, which is fit for messages but not for a lookup.
QString Describe(const QWidget* widget) {
  if (!widget) return QStringLiteral("(none)");
  QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                : widget->objectName();
  if (widget->window() != widget) name = Describe(widget->window()) + "/" + name;
  return name;
}

// The order matters to callers: FindVisible takes its first match, KeyTarget its first focus
// widget and the message box functions their first box from this list. stable_partition moves just
// the modal window and leaves the rest in Qt's order.
std::vector<QWidget*> ShownWindows() {
  std::vector<QWidget*> windows;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible()) windows.push_back(top);
  // The modal window first, so a name that two windows share means the one in front.
  if (QWidget* modal = QApplication::activeModalWidget())
    std::stable_partition(windows.begin(), windows.end(), [modal](QWidget* w) { return w == modal; });
  return windows;
}

// The root is tested apart because findChildren searches below it and never returns the root
// itself. Without that test a window could not be found by its own name.
void Collect(QWidget* root, const QString& name, std::vector<QWidget*>& found) {
  if (root->objectName() == name && root->isVisible()) found.push_back(root);
  for (QWidget* child : root->findChildren<QWidget*>(name))
    if (child->isVisible()) found.push_back(child);
}

// Reduces a label to the words a person reads, so callers can compare it with plain text:
// "&Open\tCtrl+O" loses the mnemonic mark and the shortcut after the tab and becomes "Open".
QString ButtonText(QString text) {
  text.remove('&');
  int tab = text.indexOf('\t');
  return (tab < 0 ? text : text.left(tab)).trimmed();
}

// A press outside an open popup (a menu, a field's list of suggestions) closes it first, as the
// window system does.
void ClosePopupsOutside(QWidget* widget) {
  // Popups can be stacked, as a submenu is on its menu, so closing one may bring up another. The
  // loop ends when none is left, when the widget's own popup is on top, or when one stays open
  // after close(), which would otherwise repeat forever.
  while (QWidget* popup = QApplication::activePopupWidget()) {
    if (popup == widget->window()) return;
    popup->close();
    if (QApplication::activePopupWidget() == popup) return;  // it refused to close
  }
}

// Where the keys go: into an open popup, which passes on what it does not take; else to the
// widget with the focus.
QWidget* KeyReceiver(QWidget* focused) {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  return focused;
}

// A click into a window makes it the active one, as the window manager does; without that
// no widget there would get or lose the keyboard focus.
void Activate(QWidget* widget) {
  QWidget* window = widget->window();
  if (window->isActiveWindow()) return;
  window->activateWindow();
  // Activation arrives as events, so they are run here for the focus to settle before the caller
  // goes on. Handlers run as well and may delete widgets, which is why PostPress tests its guarded
  // pointer again after this call.
  QApplication::processEvents();
}

// Presses posted and not yet delivered; keys wait for them, as a person's keys follow the
// click that moved the focus.
std::atomic<int> g_pendingPresses{0};

// `aim`, when given, finds the point again (in the receiver) just before the press, for rows
// that may move while the window settles (a folder's files sorted as they come in).
void PostPress(QWidget* widget, QPoint point, Press press, Qt::KeyboardModifiers modifiers,
               std::function<QPoint()> aim = {}) {
  // The pointer's events go to the innermost widget under it, as the window system's do.
  QWidget* under = widget->childAt(point);
  // childAt gives null when no child lies under the point, and then the widget itself receives the
  // press. The point is converted to match: (50, 20) in the widget is (10, 5) in a child placed at
  // (40, 15).
  QWidget* receiver = under ? under : widget;
  QPoint at = receiver->mapFrom(widget, point);
  QPointer<QWidget> target(receiver);
  ++g_pendingPresses;
  // Queued, so the caller returns before the press is made. Called directly, a press that opens a
  // modal window would not return until that window closed, and nothing could then act on the
  // window.
  QMetaObject::invokeMethod(
      receiver,
      [target, at, press, modifiers, aim] {
        // Lowers the counter exactly once on whichever way the call ends. It is called by hand
        // between press and release; the early returns and the double click leave it to the
        // destructor. The done flag keeps the destructor from counting the same press twice.
        struct Delivered {
          bool done = false;
          void operator()() {
            if (!done) --g_pendingPresses;
            done = true;
          }
          ~Delivered() { (*this)(); }
        } delivered;
        // The guarded pointer is tested after each step that can run other code: closing a popup,
        // moving the pointer and activating the window may each destroy the receiver.
        if (!target) return;
        ClosePopupsOutside(target);
        if (!target) return;
        // The pointer passes over the point first, as hover-driven lists (a combo box's) expect.
        QTest::mouseMove(target, at);
        if (!target) return;
        Activate(target);
        if (!target) return;
        // Asked for only now, after Activate has run pending events, since those are what may have
        // moved the row.
        const QPoint point = aim ? aim() : at;
        if (press == Press::Double) {
          QTest::mouseDClick(target, Qt::LeftButton, modifiers, point);
          return;
        }
        // The press moves the focus; the release may open a modal window and return only when
        // it closes.
        const Qt::MouseButton button = press == Press::Right ? Qt::RightButton : Qt::LeftButton;
        QTest::mousePress(target, button, modifiers, point);
        // Counted as delivered before the release, because the release may sit inside a modal
        // window's event loop. Counted afterwards, Type and Key would be refused for as long as
        // that window stayed open, and could not be used in it.
        delivered();
        if (target) QTest::mouseRelease(target, button, modifiers, point);
      },
      Qt::QueuedConnection);
}

// An empty result means that the press was queued, not that it has been delivered or had an
// effect.
QString PressReachable(QWidget* widget, QPoint point, Press press, Qt::KeyboardModifiers modifiers) {
  QString why = WhyNotReachable(widget, point);
  if (!why.isEmpty()) return why;
  PostPress(widget, point, press, modifiers);
  return QString();
}

// Fills `why` only when it returns null, and tells a widget of another kind apart from one that
// does not show. Callers test the returned pointer, not the text.
ui::VirtualTreeView* FindTree(const QString& path, QString& why) {
  QWidget* widget = FindVisible(path);
  auto* tree = dynamic_cast<ui::VirtualTreeView*>(widget);
  if (!tree) why = widget ? path + " is not a list" : path + " does not show";
  return tree;
}

// Walks the nodes in the tree's order, skips those the tree reports as not visible, and compares
// the whole text of each column. With equal texts the first row wins.
ui::PVirtualNode FindRow(ui::VirtualTreeView* view, const QString& text) {
  ui::TVirtualStringTree& tree = view->Tree();
  for (ui::PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node)) {
    if (!tree.IsVisible(node)) continue;
    // A tree without header columns still has a text in column 0, so at least one column is read.
    for (int column = 0; column < std::max(1, tree.HeaderColumnCount()); ++column)
      if (tree.GetText(node, column) == text) return node;
  }
  return nullptr;
}

// A point of the row's text in the first column, clear of the expand and check boxes.
QPoint RowPoint(ui::VirtualTreeView* view, ui::PVirtualNode node) {
  QRect row = view->NodeRect(node);
  // Each level moves the text 24 pixels to the right: a row starting at 0 is pressed at x = 54 on
  // level 0 and at x = 102 on level 2. In a row only 40 pixels wide the limit is right() - 2 = 37,
  // which keeps the point inside it.
  int x = std::min(row.right() - 2, row.left() + 24 * (view->Tree().GetNodeLevel(node) + 1) + 30);
  return view->viewport()->mapTo(view, QPoint(x, row.center().y()));
}

// Sends the events of a pointer drag straight to the widget that keeps the mouse from the
// press to the release; each position is taken in the widget's place at that moment, as
// the widget may move under the pointer.
void PostDrag(QWidget* widget, QPoint start, QPoint end, Qt::MouseButton button) {
  QPointer<QWidget> guard(widget);
  // Both ends are fixed in screen coordinates before queuing, so the path of the pointer stays the
  // same even if the drag moves the widget, as with a splitter handle or a title bar.
  const QPoint globalStart = widget->mapToGlobal(start);
  const QPoint globalEnd = widget->mapToGlobal(end);
  QMetaObject::invokeMethod(
      widget,
      [guard, globalStart, globalEnd, button] {
        if (!guard) return;
        QTest::mousePress(guard, button, {}, guard->mapFromGlobal(globalStart));
        const int steps = 8;
        for (int i = 1; i <= steps && guard; ++i) {
          // Multiplying before dividing makes the last step, 8 of 8, land exactly on the end. A
          // drag of 80 pixels moves 10 at a time, which gives handlers that wait for a minimum
          // distance several moves to see.
          QPoint global = globalStart + (globalEnd - globalStart) * i / steps;
          QPoint at = guard->mapFromGlobal(global);
          // A move has no button that changed, hence NoButton, but it reports the held one among
          // its buttons. Without that a widget would take it for hovering and not for a drag.
          QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, button, Qt::NoModifier);
          QApplication::sendEvent(guard, &move);
        }
        if (guard) QTest::mouseRelease(guard, button, {}, guard->mapFromGlobal(globalEnd));
      },
      Qt::QueuedConnection);
}

// The widget that takes the keys: the focus widget of the window in front, also while the
// window system has not made that window active.
QWidget* KeyTarget() {
  // QApplication knows a focus widget only while one of its windows is active. Otherwise each
  // window is asked for the child it remembers as focused, with the modal window first.
  if (QWidget* focused = QApplication::focusWidget()) return focused;
  for (QWidget* window : ShownWindows())
    if (QWidget* focused = window->focusWidget(); focused && focused->isVisible()) return focused;
  return nullptr;
}

// Why keys meant for `meant` would not reach it, now that `target` takes them; empty when
// `target` is the widget or lies inside it (a window's shortcut, a spin box's editor).
QString WhyNoKeys(QWidget* meant, QWidget* target) {
  if (target && (target == meant || meant->isAncestorOf(target) || target->focusProxy() == meant))
    return QString();
  return Describe(meant) + " does not have the focus; " +
         (target ? Describe(target) + " has it" : QStringLiteral("no widget has it"));
}

}  // namespace

// Reads paths such as "main/panel/ok#2". The first part may name a window or any shown widget
// inside one; each later part is looked for at any depth below the matches so far, so levels
// between may be left out. The number after # counts from 0, so #2 is the third match, and without
// it the first is taken. Too few matches give null.
QWidget* FindVisible(const QString& path) {
  QStringList parts = path.split('/');
  int index = 0;
  QString& last = parts.last();
  // Only the last part can carry a number. A # at its very start belongs to the name, hence the
  // test for more than 0.
  if (int hash = last.lastIndexOf('#'); hash > 0) {
    index = last.mid(hash + 1).toInt();
    last = last.left(hash);
  }
  std::vector<QWidget*> found;
  if (parts.size() == 1) {
    for (QWidget* window : ShownWindows()) Collect(window, parts[0], found);
  } else {
    std::vector<QWidget*> scopes;
    for (QWidget* window : ShownWindows()) Collect(window, parts[0], scopes);
    for (int i = 1; i < parts.size(); ++i) {
      std::vector<QWidget*> next;
      for (QWidget* scope : scopes)
        for (QWidget* child : scope->findChildren<QWidget*>(parts[i]))
          if (child->isVisible()) next.push_back(child);
      // Scopes that have no shown match drop out here, so a part that matches nowhere leaves the
      // list empty and the result null.
      scopes = std::move(next);
    }
    found = std::move(scopes);
  }
  return index < static_cast<int>(found.size()) ? found[static_cast<std::size_t>(index)] : nullptr;
}

// Tests whether a pointer at this point, given in the widget's coordinates, would hit the widget.
// The checks run from plain states to position and stacking, so the reason given is the most
// specific one; the last check alone would report a disabled or scrolled-out widget poorly or not
// at all.
QString WhyNotReachable(QWidget* widget, QPoint point) {
  if (!widget) return QStringLiteral("no such widget shows");
  const QString name = Describe(widget);
  if (!widget->isVisible()) return name + " is hidden";
  if (!widget->isEnabled()) return name + " is disabled";
  QWidget* window = widget->window();
  // A child is cut off by each of its ancestors, so the point must lie within all of them. A row
  // button scrolled out of its viewport fails here although it is visible to isVisible().
  for (QWidget* w = widget; w && w != window; w = w->parentWidget()) {
    QPoint inParent = widget->mapTo(w, point);
    if (!w->rect().contains(inParent)) return name + " lies outside " + Describe(w);
  }
  // The loop above stops short of the window, so its rectangle is tested here. The mask follows
  // because a shaped window receives nothing in the parts cut away.
  QPoint inWindow = widget->mapTo(window, point);
  if (!window->rect().contains(inWindow)) return name + " lies outside its window";
  if (!window->mask().isEmpty() && !window->mask().contains(inWindow))
    return name + " lies outside its window's visible region";
  // A popup (a menu, a combo box's list) opens above the modal window it belongs to.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window &&
                                                          !modal->isAncestorOf(window) &&
                                                          (window->windowFlags() & Qt::Popup) != Qt::Popup)
    return name + " is behind the modal window " + Describe(modal);
  // A child of the widget on top is accepted, because PostPress sends the press to that innermost
  // child anyway. If no widget of the application lies there, the reason names "(none)".
  QWidget* top = QApplication::widgetAt(widget->mapToGlobal(point));
  if (top != widget && !widget->isAncestorOf(top)) return name + " is covered by " + Describe(top);
  return QString();
}

QString Click(const QString& path, Press press, Qt::KeyboardModifiers modifiers) {
  QWidget* widget = FindVisible(path);
  if (!widget) return path + " does not show";
  return PressReachable(widget, widget->rect().center(), press, modifiers);
}

// Clicks the centre of the field and then types over its contents. Unlike Click it sends its
// events directly, so the keys have been handled when it returns. An empty path means the widget
// that has the focus now.
QString Type(const QString& path, const QString& text) {
  if (g_pendingPresses > 0) return kClickUnderWay;
  QWidget* widget = path.isEmpty() ? KeyTarget() : FindVisible(path);
  if (!widget) return path.isEmpty() ? QStringLiteral("no widget has the focus") : path + " does not show";
  QString why = WhyNotReachable(widget, widget->rect().center());
  if (!why.isEmpty()) return why;
  ClosePopupsOutside(widget);
  Activate(widget);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  // The keys go where the click put the caret, not to the widget that was meant.
  QWidget* target = KeyTarget();
  why = WhyNoKeys(widget, target);
  if (!why.isEmpty()) return why;
  // Selects what the field holds so that the first character replaces it: typing "7" over "42"
  // leaves "7", not "427". With an empty text nothing follows, and the old contents stay selected.
  QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
  // A list of suggestions the typing opens takes the later keys and passes them on.
  for (const QChar c : text) QTest::keyClicks(KeyReceiver(target), QString(c));
  return QString();
}

// Sends one key combination to the focus and, unlike Type, never clicks to move it there. With a
// path it first insists that the named widget is reachable and holds the focus.
QString Key(const QString& path, const QString& key) {
  if (g_pendingPresses > 0) return kClickUnderWay;
  QKeySequence sequence(key);
  if (sequence.isEmpty()) return "unknown key " + key;
  QWidget* widget = nullptr;
  if (path.isEmpty()) {
    widget = KeyTarget();
    // With no focus widget the window itself takes the key, which still lets its shortcuts and
    // default keys work.
    if (!widget) widget = QApplication::activeWindow();
    if (!widget) return QStringLiteral("no window has the focus");
  } else {
    QWidget* meant = FindVisible(path);
    if (!meant) return path + " does not show";
    QString why = WhyNotReachable(meant, meant->rect().center());
    if (!why.isEmpty()) return why;
    // A person's keys go to the widget with the focus, whichever widget they had in mind.
    widget = KeyTarget();
    why = WhyNoKeys(meant, widget);
    if (!why.isEmpty()) return why;
  }
  // When a window closed and none is active, the window manager gives the focus back to the
  // window under it, where the keys then go.
  if (!QApplication::activeWindow() && widget) Activate(widget);
  widget = KeyReceiver(widget);
  // Only the first combination of a sequence is sent, so "Ctrl+K, Ctrl+C" presses Ctrl+K alone.
  QKeyCombination combination = sequence[0];
  QPointer<QWidget> target(widget);
  // Queued for the same reason as a press: a key that opens a modal window would hold up the
  // caller until it closed.
  QMetaObject::invokeMethod(
      widget,
      [target, combination] {
        if (target) QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
      },
      Qt::QueuedConnection);
  return QString();
}

QString ReadFocus(QString& kind) {
  QWidget* widget = KeyTarget();
  if (!widget) return QStringLiteral("no widget has the focus");
  kind = QString::fromLatin1(widget->metaObject()->className());
  return QString();
}

QString ReadFocusName(QString& name) {
  QWidget* widget = KeyTarget();
  if (!widget) return QStringLiteral("no widget has the focus");
  // The tab is present even when one of the names is empty, so a reader can split the result into
  // two fields.
  name = widget->objectName() + '\t' + widget->accessibleName();
  return QString();
}

// The first kind that fits decides which text is read. Button texts lose their mnemonic and
// shortcut, while label texts come back as set, markup included. A spin box gives its prefix and
// suffix too, such as "5 px". Any other widget gives its window title, which may be empty without
// that being an error.
QString ReadText(const QString& path, QString& text) {
  QWidget* widget = FindVisible(path);
  if (!widget) return path + " does not show";
  if (auto* label = qobject_cast<QLabel*>(widget))
    text = label->text();
  else if (auto* button = qobject_cast<QAbstractButton*>(widget))
    text = ButtonText(button->text());
  else if (auto* edit = qobject_cast<QLineEdit*>(widget))
    text = edit->text();
  else if (auto* combo = qobject_cast<QComboBox*>(widget))
    text = combo->currentText();
  else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
    text = spin->text();
  else
    text = widget->windowTitle();
  return QString();
}

QString ReadState(const QString& path, QString& state) {
  QWidget* widget = FindVisible(path);
  if (!widget) return path + " does not show";
  // FindVisible finds only widgets that show, so the first word is fixed; the others are added as
  // they apply, as in "visible enabled checked". Checked or unchecked appears only for buttons
  // that can be checked.
  state = widget->isEnabled() ? QStringLiteral("visible enabled") : QStringLiteral("visible disabled");
  if (widget->isWindow() && widget->isMinimized()) state += QStringLiteral(" minimized");
  if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isCheckable())
    state += button->isChecked() ? QStringLiteral(" checked") : QStringLiteral(" unchecked");
  return QString();
}

QString ReadGeometry(const QString& path, QString& geometry) {
  QWidget* widget = FindVisible(path);
  if (!widget) return path + " does not show";
  // The position is relative to the window and not to the parent, so results from different
  // containers can be compared. A window itself gives 0 0, wherever it is on the screen.
  QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
  geometry = QString("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(widget->width()).arg(widget->height());
  return QString();
}

// Lists the shown siblings whose rectangles overlap the widget's, one per line in the form
// ReadGeometry uses. Both geometries are in the parent's coordinates and can be compared directly.
// Widgets that merely touch, such as one ending at y = 19 and the next starting at 20, do not
// count. No overlap, or no parent, gives an empty text.
QString ReadOverlaps(const QString& path, QString& places) {
  QWidget* widget = FindVisible(path);
  if (!widget) return path + " does not show";
  QWidget* parent = widget->parentWidget();
  QStringList lines;
  if (parent)
    for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other == widget || !other->isVisible() || !other->geometry().intersects(widget->geometry()))
        continue;
      QPoint at = other->mapTo(other->window(), QPoint(0, 0));
      lines << QString("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(other->width()).arg(other->height());
    }
  places = lines.join('\n');
  return QString();
}

QString DragWidget(const QString& path, int dx, int dy) {
  QWidget* widget = FindVisible(path);
  if (!widget) return path + " does not show";
  QPoint start = widget->rect().center();
  QString why = WhyNotReachable(widget, start);
  if (!why.isEmpty()) return why;
  // Only the start was tested for reachability. The end may lie outside the widget or its window,
  // as it does when a splitter is pulled.
  PostDrag(widget, start, start + QPoint(dx, dy), Qt::LeftButton);
  return QString();
}

QString DragAt(QPoint windowPoint, const QString& windowPath, int dx, int dy) {
  QWidget* window = FindVisible(windowPath);
  if (!window) return windowPath + " does not show";
  // Any widget of the window may be named; the point is always taken from the window's top left
  // corner.
  window = window->window();
  QWidget* top = QApplication::widgetAt(window->mapToGlobal(windowPoint));
  // widgetAt looks at the whole screen, so another window lying over the point would be found
  // instead and must not be dragged.
  if (!top || top->window() != window) return QStringLiteral("nothing of the window shows there");
  QPoint start = top->mapFrom(window, windowPoint);
  QString why = WhyNotReachable(top, start);
  if (!why.isEmpty()) return why;
  PostDrag(top, start, start + QPoint(dx, dy), Qt::LeftButton);
  return QString();
}

// Gives one line per row with tabs between the columns. Reading a combo box does not need its list
// to be open. A widget that is neither a combo box nor an item view goes on to FindTree, which
// also words the error when nothing was found.
QString ReadRows(const QString& path, QString& rows) {
  QWidget* found = FindVisible(path);
  if (auto* combo = qobject_cast<QComboBox*>(found)) found = combo->view();
  if (auto* items = qobject_cast<QAbstractItemView*>(found)) {
    QStringList lines;
    QAbstractItemModel* model = items->model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
      QStringList columns;
      for (int column = 0; column < model->columnCount(); ++column)
        columns << model->index(row, column).data().toString();
      lines << columns.join('\t');
    }
    rows = lines.join('\n');
    return QString();
  }
  QString why;
  ui::VirtualTreeView* view = FindTree(path, why);
  if (!view) return why;
  ui::TVirtualStringTree& tree = view->Tree();
  QStringList lines;
  for (ui::PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node)) {
    if (!tree.IsVisible(node)) continue;
    QStringList columns;
    for (int column = 0; column < std::max(1, tree.HeaderColumnCount()); ++column)
      columns << tree.GetText(node, column);
    // The check mark comes as an extra last column, as in "Name", "Size", "[x]", and only when the
    // tree shows check boxes. States other than csCheckedNormal read as "[ ]".
    if (tree.Options().showCheckBoxes)
      columns << (node->checkState == ui::csCheckedNormal ? QStringLiteral("[x]") : QStringLiteral("[ ]"));
    lines << columns.join('\t');
  }
  rows = lines.join('\n');
  return QString();
}

// Item views match the exact text of the first column, whereas the tree matches any column through
// FindRow. In both cases the row is scrolled to before its position is worked out.
QString ClickRow(const QString& path, const QString& text, Press press, Qt::KeyboardModifiers modifiers) {
  QWidget* found = FindVisible(path);
  // A combo box's rows are those of its open list.
  if (auto* combo = qobject_cast<QComboBox*>(found)) {
    if (!combo->view()->isVisible()) return "the list of " + path + " is not open";
    found = combo->view();
  }
  if (auto* items = qobject_cast<QAbstractItemView*>(found)) {
    QAbstractItemModel* model = items->model();
    QModelIndexList found = model ? model->match(model->index(0, 0, items->rootIndex()), Qt::DisplayRole,
                                                 text, 1, Qt::MatchExactly)
                                  : QModelIndexList{};
    if (found.isEmpty()) return path + " has no row \"" + text + "\"";
    // Has to come before visualRect, whose result depends on the scroll position.
    items->scrollTo(found.first());
    QPoint point = items->viewport()->mapTo(items, items->visualRect(found.first()).center());
    QString why = WhyNotReachable(items, point);
    if (!why.isEmpty()) return why;
    // A persistent index follows its row when the model sorts or inserts, so the press aims at the
    // row that was named and not at whatever moved into its place. If the view or row has gone by
    // then, the first point is used.
    const QPersistentModelIndex row(found.first());
    QPointer<QAbstractItemView> view(items);
    // Reachability was tested in the view's coordinates, but the rows are drawn and pressed in the
    // viewport, so the point is converted back for the press.
    const QPoint first = items->viewport()->mapFrom(items, point);
    PostPress(items->viewport(), first, press, modifiers,
              [view, row, first] { return view && row.isValid() ? view->visualRect(row).center() : first; });
    return QString();
  }
  QString why;
  ui::VirtualTreeView* view = FindTree(path, why);
  if (!view) return why;
  ui::PVirtualNode node = FindRow(view, text);
  if (!node) return path + " has no row \"" + text + "\"";
  if (view->NodeRect(node).isEmpty() || !view->viewport()->rect().contains(view->NodeRect(node))) {
    view->Tree().ScrollIntoView(node, false);
    // Lets the scrolling take effect before RowPoint reads the row's rectangle again.
    QApplication::processEvents();
  }
  return PressReachable(view, RowPoint(view, node), press, modifiers);
}

// Drags between two lists or within one. Both rows are looked up and both ends tested before any
// event is queued, so a refused drag leaves the lists untouched. Neither row is scrolled to here,
// so both must already be in view.
QString DragRow(const QString& fromPath, const QString& fromText, const QString& toPath,
                const QString& toText) {
  QString why;
  ui::VirtualTreeView* from = FindTree(fromPath, why);
  if (!from) return why;
  ui::VirtualTreeView* to = FindTree(toPath, why);
  if (!to) return why;
  ui::PVirtualNode source = FindRow(from, fromText);
  ui::PVirtualNode target = FindRow(to, toText);
  if (!source) return fromPath + " has no row \"" + fromText + "\"";
  if (!target) return toPath + " has no row \"" + toText + "\"";
  QPoint start = RowPoint(from, source);
  QPoint end = RowPoint(to, target);
  why = WhyNotReachable(from, start);
  if (why.isEmpty()) why = WhyNotReachable(to, end);
  if (!why.isEmpty()) return why;
  // The list keeps the mouse from the press to the release, as a pointer drag does.
  QWidget* port = from->viewport();
  QPoint startInPort = port->mapFrom(from, start);
  // The lists may lie in different windows, so the end goes through screen coordinates. It can
  // fall outside the source's viewport and even be negative, for example when the target lies to
  // its left.
  QPoint endInPort = port->mapFromGlobal(to->mapToGlobal(end));
  QPointer<QWidget> guard(port);
  QMetaObject::invokeMethod(
      port,
      [guard, startInPort, endInPort] {
        if (!guard) return;
        QTest::mousePress(guard, Qt::LeftButton, {}, startInPort);
        const int steps = 8;
        for (int i = 1; i <= steps; ++i) {
          QPoint at = startInPort + (endInPort - startInPort) * i / steps;
          QMouseEvent move(QEvent::MouseMove, at, guard->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                           Qt::NoModifier);
          QApplication::sendEvent(guard, &move);
        }
        QTest::mouseRelease(guard, Qt::LeftButton, {}, endInPort);
      },
      Qt::QueuedConnection);
  return QString();
}

QString ClickToolButton(const QString& toolbarPath, const QString& text) {
  QWidget* bar = FindVisible(toolbarPath);
  if (!bar) return toolbarPath + " does not show";
  for (QToolButton* button : bar->findChildren<QToolButton*>())
    if (button->isVisible() && ButtonText(button->text()) == text)
      return PressReachable(button, button->rect().center(), Press::Left, {});
  return toolbarPath + " has no button \"" + text + "\"";
}

QString ClickMenuItem(const QString& itemPath) {
  QStringList steps = itemPath.split('>');
  QString step = steps.takeLast();
  // Works on the popup that is open now, so the menu must have been opened before. A popup that is
  // not a menu, such as a combo box's list, counts as no menu.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return QStringLiteral("no menu shows");
  for (QAction* action : menu->actions()) {
    if (!action->isVisible() || action->isSeparator()) continue;
    if (ButtonText(action->text()) != (steps.isEmpty() ? step : steps.first())) continue;
    // Menu items are not widgets, so WhyNotReachable could only tell whether the menu as a whole
    // is enabled; the item has to be asked itself.
    if (!action->isEnabled()) return "menu item \"" + ButtonText(action->text()) + "\" is disabled";
    QPoint point = menu->actionGeometry(action).center();
    QString why = WhyNotReachable(menu, point);
    if (!why.isEmpty()) return why;
    PostPress(menu, point, Press::Left, {});
    return QString();
  }
  return "the menu has no item \"" + (steps.isEmpty() ? step : steps.first()) + "\"";
}

QString ReadMessageBox(QString& box) {
  // The modal box, if there is one, comes first among the windows, so with several open the one in
  // front is read.
  for (QWidget* window : ShownWindows())
    if (auto* message = qobject_cast<QMessageBox*>(window)) {
      box = message->windowTitle() + "\n" + message->text();
      return QString();
    }
  return QStringLiteral("no message box shows");
}

QString AnswerMessageBox(const QString& text) {
  for (QWidget* window : ShownWindows())
    if (auto* message = qobject_cast<QMessageBox*>(window)) {
      for (QAbstractButton* button : message->buttons())
        if (ButtonText(button->text()) == text)
          return PressReachable(button, button->rect().center(), Press::Left, {});
      // Naming the buttons that do exist lets a failed test show at once whether the wording or
      // the box was wrong.
      QStringList names;
      for (QAbstractButton* button : message->buttons()) names << ButtonText(button->text());
      return "the message box has no button \"" + text + "\" (it has " + names.join(", ") + ")";
    }
  return QStringLiteral("no message box shows");
}

QString ListWindows(QString& windows) {
  QStringList lines;
  for (QWidget* window : ShownWindows())
    lines << Describe(window) + "\t" + window->windowTitle() + "\t" +
                 QString::fromLatin1(window->metaObject()->className());
  windows = lines.join('\n');
  return QString();
}

QString ListWidgets(const QString& path, QString& widgets) {
  QWidget* found = FindVisible(path);
  if (!found) return path + " does not show";
  QStringList lines;
  for (QWidget* widget : found->findChildren<QWidget*>()) {
    // Widgets without a name cannot be reached by a path, and names starting with "qt_" are those
    // Qt gives to its own inner parts, such as a scroll area's viewport.
    if (!widget->isVisible() || widget->objectName().isEmpty() || widget->objectName().startsWith("qt_"))
      continue;
    QString text;
    ReadText(Describe(widget).section('/', 1), text);
    // All four values go into a single arg() call, so a "%1" inside a widget's text is kept as it
    // is and not taken for a place to fill.
    lines << QString("%1\t%2\t%3\t%4")
                 .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()),
                      widget->isEnabled() ? "enabled" : "disabled", text);
  }
  widgets = lines.join('\n');
  return QString();
}

QString CountColours(const QString& path, int& colours) {
  QWidget* widget = FindVisible(path);
  if (!widget) return path + " does not show";
  // grab() paints the widget afresh into a picture, so other windows lying over it do not change
  // the count. An area filled evenly gives 1, which tells a blank widget from one that draws
  // something.
  const QImage picture = widget->grab().toImage();
  std::set<QRgb> seen;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) seen.insert(picture.pixel(x, y));
  colours = static_cast<int>(seen.size());
  return QString();
}

QString SaveShot(const QString& path, const QString& file) {
  QWidget* widget = path.isEmpty() ? QApplication::activeWindow() : FindVisible(path);
  if (!widget) return path + " does not show";
  // The whole window is saved even when the path names a widget inside it. The format is fixed as
  // PNG, whatever the file's suffix.
  QWidget* window = widget->window();
  return window->grab().save(file, "PNG") ? QString() : "cannot write " + file;
}

}  // namespace journey
