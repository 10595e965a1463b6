#pragma once

#include <QString>

class ClickLabel;
class QLabel;
class QWidget;
class TssSkinButton;
class TssSkinForm;
namespace ui {
class TAction;
}

// Building blocks of the skinned dialogs of the conversion jobs. Pictures come from the data
// folder's "Skins/"; a missing picture leaves the control drawn without it.

// dataFolder + "Skins/" + name.
QString SkinPath(const QString& name);
// The form's skin "Skins/Forms/<formClass>.bmp" at (0, 0), transparent colour fuchsia; the
// form takes the picture's size, or `width` x `height` without a picture.
// The face of a dialog that keeps its system frame: Skins/Forms/<form class>.bmp laid under the
// controls, with light texts over it. Without the picture the dialog keeps its plain look.
QLabel* MakeDialogFace(QWidget* form, const char* formClass);
TssSkinForm* MakeSkinForm(QWidget* form, const char* formClass, int width, int height);
// How a skin button answers its action.
enum class ActionLink {
  kFollow,     // a click executes it; the button follows its enabled and visible states and hint
  kClickOnly,  // a click executes it; the window sets the button's states itself
};
// A button whose state images are cut from the picture `strip`, masked with fuchsia.
TssSkinButton* MakeSkinButton(QWidget* form, const QString& strip, const char* name, int left, int top,
                              int width, int height, const QString& hint, ui::TAction* action,
                              ActionLink link);
// A button with the strip "Skins/Forms/<formClass>.<name>.bmp". With an action, a click
// executes it and the button follows its state.
TssSkinButton* MakeSkinButton(QWidget* form, const char* formClass, const char* name, int left, int top,
                              int width, int height, const QString& hint = QString(),
                              ui::TAction* action = nullptr);
QLabel* MakeLabel(QWidget* form, const char* name, const QString& text, int left, int top, bool bold = false);
// The line `text` with its "%1" replaced by `name`, the name shortened in its middle where the
// whole line would not fit the label, so that the words around it and both ends of it show.
QString FitNameInto(const QLabel* label, const QString& text, const QString& name);
ClickLabel* MakeClickLabel(QWidget* form, const char* name, const QString& text, int left, int top);
