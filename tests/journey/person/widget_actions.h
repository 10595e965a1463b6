#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

// What a person can do to the running program's windows, and what they can see. Each call
// runs on the main thread and returns at once: a click that opens a modal window has only
// been posted when it returns. A failure is a text that says what stood in the way; an empty
// text is success.
namespace journey {

// The visible widget named by a path of object names ("Form/child" or "child"); null when
// none shows. A path may end in "#n" to take the n-th of several (0 first).
QWidget* FindVisible(const QString& path);

// Why a person could not press the widget's point (relative to the widget) now: hidden,
// disabled, outside its window's visible region or its parents, covered by another widget, or
// behind a modal window. Empty when it can be pressed.
QString WhyNotReachable(QWidget* widget, QPoint point);

enum class Press { Left, Right, Double };
QString Click(const QString& path, Press press, Qt::KeyboardModifiers modifiers = {});
// Types into a line edit or spin box as a person does: a click into it, select all, the text.
// With an empty path, into the widget that has the focus (an editor the program opened).
// The keys go to the widget that has the focus after the click; when that is not the named
// widget (or inside it), nothing is typed and the answer says so.
QString Type(const QString& path, const QString& text);
// One key (a QKeySequence text such as "Return", "Ctrl+D", "F2") to the widget that has the
// focus, as a person's keys go; the named widget must be reachable and be that widget or
// hold it (a window, for its shortcuts), else no key is sent and the answer says which widget
// has the focus. With an empty path, to the focused widget of the active window.
QString Key(const QString& path, const QString& key);
// The answer of Type and Key while a click posted before is not yet delivered: the keys wait
// for it, and the journey asks again.
inline constexpr const char* kClickUnderWay = "a click is still under way";
// The class of the widget that takes the keys (the caret a person sees).
QString ReadFocus(QString& kind);
// The focus widget as "objectName\taccessibleName", as a screen reader would tell it.
QString ReadFocusName(QString& name);
// The text a person reads on a label, button, line edit, combo box or window title.
QString ReadText(const QString& path, QString& text);
// "visible enabled" or "visible disabled", and for a window that is down in the task bar
// " minimized".
QString ReadState(const QString& path, QString& state);

// Where the widget shows in its window: "left top width height".
QString ReadGeometry(const QString& path, QString& geometry);
// Where the widgets show that lie over or under it (a slider's bar and knob), one a line.
QString ReadOverlaps(const QString& path, QString& places);
// Presses the widget at its centre, moves the pointer by (dx, dy) in small steps with the
// button held, and releases it there.
QString DragWidget(const QString& path, int dx, int dy);

// The same from a point of a window (window coordinates), on whatever shows there.
QString DragAt(QPoint windowPoint, const QString& windowPath, int dx, int dy);

// Rows of a virtual tree view or an item view as the texts of their columns, separated by
// tabs, one row a line.
QString ReadRows(const QString& path, QString& rows);
// Presses the first shown row of the list that has `text` in some column; the list scrolls
// to it first, as a person scrolls.
QString ClickRow(const QString& path, const QString& text, Press press, Qt::KeyboardModifiers modifiers);
// Presses a row of one tree and releases the mouse over a row of another.
QString DragRow(const QString& fromPath, const QString& fromText, const QString& toPath,
                const QString& toText);

// Presses a tool button by its text in a tool bar, or an item of the menu that shows
// ("Item" or "Sub>Item").
QString ClickToolButton(const QString& toolbarPath, const QString& text);
QString ClickMenuItem(const QString& itemPath);

// The message box that shows ("caption\ntext"), and pressing one of its buttons by its text.
QString ReadMessageBox(QString& box);
QString AnswerMessageBox(const QString& button);

// Object names and titles of the windows that show, one a line.
QString ListWindows(QString& windows);
// The named widgets that show inside a widget: name, class, state and text, one a line.
QString ListWidgets(const QString& path, QString& widgets);
// How many colours the widget shows: one for a plain area, more once something is drawn.
QString CountColours(const QString& path, int& colours);
// The window's picture, as a person sees it, saved as a PNG file.
QString SaveShot(const QString& path, const QString& file);

}  // namespace journey
