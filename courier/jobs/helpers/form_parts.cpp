/*
 * Builds and places the parts of the skinned job dialogs: background picture, image buttons,
 * labels and clickable labels. Pictures are looked up under the data folder of the job
 * environment, so that environment has to be set before the first part is made. Each part gets the
 * form as its Qt parent, which owns and deletes it; the returned pointers are good only while the
 * form lives.
 */
#include "courier/jobs/helpers/form_parts.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <algorithm>

#include "courier/jobs/helpers/click_label.h"
#include "courier/jobs/helpers/job_environment.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "ui/action.h"

namespace {

// The skins' faces are dark: texts of labels and check boxes stand in a light colour.
void UseLightTexts(QWidget* form) {
  QPalette texts = form->palette();
  texts.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
  texts.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8A, 0x90, 0x9A));
  form->setPalette(texts);
}

}  // namespace

QString SkinPath(const QString& name) {
  return QString::fromStdU16String(GetJobEnvironment().dataFolder) + "Skins/" + name;
}

TssSkinForm* MakeSkinForm(QWidget* form, const char* formClass, int width, int height) {
  form->resize(width, height);
  QFont font("Arial");
  // A size in pixels keeps the texts in proportion to the bitmaps, whatever the screen's DPI.
  font.setPixelSize(12);
  form->setFont(font);
  UseLightTexts(form);
  auto* skin = new TssSkinForm(form);
  skin->setObjectName("ssSkinForm1");
  skin->SetColor(ui::clFuchsia);
  skin->setGeometry(0, 0, width, height);
  skin->LoadGlyph(SkinPath(QString("Forms/%1.bmp").arg(formClass)));
  // Puts the skin beneath any controls already on the form; otherwise it would cover them.
  skin->lower();
  return skin;
}

QLabel* MakeDialogFace(QWidget* form, const char* formClass) {
  const QPixmap picture(SkinPath(QString("Forms/%1.bmp").arg(formClass)));
  // Returns before the palette is touched: light texts would be hard to read on the plain system
  // background.
  if (picture.isNull()) return nullptr;
  auto* face = new QLabel(form);
  face->setObjectName("face");
  face->setPixmap(picture);
  face->setGeometry(0, 0, picture.width(), picture.height());
  face->lower();
  UseLightTexts(form);
  return face;
}

TssSkinButton* MakeSkinButton(QWidget* form, const QString& strip, const char* name, int left, int top,
                              int width, int height, const QString& hint, ui::TAction* action,
                              ActionLink link) {
  auto* button = new TssSkinButton(form);
  button->setObjectName(name);
  button->SetName(name);
  button->SetDivNum(kSkinStripStates);
  button->SetMaskColor(ui::clFuchsia);
  button->SetMask(true);
  button->setGeometry(left, top, width, height);
  button->LoadSkin(strip);
  if (action) {
    // With kClickOnly the lambda keeps the bare pointer, so the action must live as long as the
    // button can be clicked.
    if (link == ActionLink::kFollow)
      button->SetAction(action);
    else
      button->OnClick = [action](QWidget*) { action->Execute(); };
  }
  // After the link: the button's own hint stands over the action's.
  if (!hint.isEmpty()) button->setToolTip(hint);
  return button;
}

TssSkinButton* MakeSkinButton(QWidget* form, const char* formClass, const char* name, int left, int top,
                              int width, int height, const QString& hint, ui::TAction* action) {
  return MakeSkinButton(form, SkinPath(QString("Forms/%1.%2.bmp").arg(formClass, name)), name, left, top,
                        width, height, hint, action, ActionLink::kFollow);
}

QLabel* MakeLabel(QWidget* form, const char* name, const QString& text, int left, int top, bool bold) {
  auto* label = new QLabel(text, form);
  label->setObjectName(name);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  label->move(left, top);
  // Measured last, so that the size fits the bold font too.
  label->adjustSize();
  return label;
}

QString FitNameInto(const QLabel* label, const QString& text, const QString& name) {
  const QFontMetrics metrics = label->fontMetrics();
  // Room left for the name once the fixed words are measured with "%1" emptied: in a label 200
  // pixels wide, words of 80 pixels leave 120. It goes negative when the words alone are too wide,
  // hence the max below.
  const int room = label->contentsRect().width() - metrics.horizontalAdvance(text.arg(QString()));
  return text.arg(metrics.elidedText(name, Qt::ElideMiddle, std::max(0, room)));
}

ClickLabel* MakeClickLabel(QWidget* form, const char* name, const QString& text, int left, int top) {
  auto* label = new ClickLabel(text, form);
  label->setObjectName(name);
  label->move(left, top);
  label->adjustSize();
  label->setCursor(Qt::PointingHandCursor);
  return label;
}
