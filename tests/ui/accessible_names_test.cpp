/*
 * Checks how ui::NameControls fills in the accessible names of the controls below a form. A case
 * builds a fresh form, runs NameControls over it once and reads the name back from the child
 * widget. The first test takes the name from text the user can see or from a name already set, the
 * second from the object name when there is no such text.
 */
#include "ui/accessible_names.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace {

TEST(AccessibleNames, EveryControlIsNamedFromItsCaptionOrHint) {
  struct Case {
    const char* name;
    // The widget gets the form as its parent and dies with it, so the returned pointer holds only
    // within one pass of the loop.
    std::function<QWidget*(QWidget* form)> make;
    const char* expected;
  } cases[] = {
      {"button caption",
       [](QWidget* form) { return new QPushButton(QStringLiteral("&Open && close"), form); }, "Open & close"},
      {"hint over the object name",
       [](QWidget* form) {
         auto* w = new QPushButton(form);
         // This name alone would give a name too; the expected text shows that the tool tip wins
         // and loses its outer spaces.
         w->setObjectName("ssSBAdd");
         w->setToolTip(" Add files ");
         return w;
       },
       "Add files"},
      {"label made its buddy",
       [](QWidget* form) {
         // The edit has no text of its own. It gets the label's caption through the buddy link,
         // without the & but with the colon.
         auto* edit = new QLineEdit(form);
         (new QLabel(QStringLiteral("&Output folder:"), form))->setBuddy(edit);
         return edit;
       },
       "Output folder:"},
      {"place-holder text",
       [](QWidget* form) {
         auto* edit = new QLineEdit(form);
         edit->setPlaceholderText("Search");
         return edit;
       },
       "Search"},
      {"an existing name stays",
       [](QWidget* form) {
         auto* w = new QPushButton(QStringLiteral("Go"), form);
         w->setAccessibleName("Start");
         return w;
       },
       "Start"},
  };
  for (const Case& c : cases) {
    QWidget form;
    QWidget* control = c.make(&form);
    ui::NameControls(&form);
    EXPECT_EQ(control->accessibleName().toStdString(), c.expected) << c.name;
  }
}

TEST(AccessibleNames, WithoutCaptionOrHintTheObjectNameInWords) {
  // The leading type prefix goes and the rest is split at capitals, a run of capitals staying
  // whole: btnLoadCVD gives "Load CVD". An empty object name leaves the accessible name empty.
  struct Case {
    const char* objectName;
    const char* expected;
  } cases[] = {
      {"btnLoadCVD", "Load CVD"}, {"TntTreeDevice", "Tree Device"},
      {"ssSBMin", "Min"},         {"edtOutput", "Output"},
      {"VstList", "List"},        {"SBtnClose", "Close"},
      {"cbExport", "Export"},     {"", ""},
  };
  for (const Case& c : cases) {
    QWidget form;
    auto* edit = new QLineEdit(&form);
    edit->setObjectName(c.objectName);
    auto* plain = new QWidget(&form);  // takes no focus: no control, so no name
    plain->setObjectName("pnlBack");
    ui::NameControls(&form);
    EXPECT_EQ(edit->accessibleName().toStdString(), c.expected) << c.objectName;
    EXPECT_EQ(plain->accessibleName().toStdString(), "");
  }
}

}  // namespace
