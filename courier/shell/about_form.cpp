/*
 * Builds the About box from the texts and data folder in the MuiContext and opens a link when one
 * of its lower labels is clicked. The constructor does all the layout: the background picture, if
 * it loads, sets the width and height from which labels and buttons are placed. Mouse releases on
 * the link labels reach lblHomeClick through the event filter, while the two buttons carry modal
 * results instead of click handlers.
 */
#include "courier/shell/about_form.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>

#include "courier/shell/mui_context.h"
#include "platform/shell_open.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "ui/bitmap.h"
#include "ui/modal_result.h"

namespace {

// Appended directly to the data folder, which therefore has to end with a slash.
constexpr const char16_t* kAboutPicture = u"Skins/about.bmp";
// Used when the picture is missing, so the texts still show.
constexpr int kDefaultWidth = 420;
constexpr int kDefaultHeight = 260;

// The parent owns the label and deletes it. Rows are 18 pixels high and set 22 apart, which leaves
// a gap of 4.
QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int width) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, width, 18);
  return label;
}

}  // namespace

TAbout::TAbout(QWidget* owner, const MuiContext& environment) : ui::TForm(owner, Qt::Dialog) {
  setObjectName("About");
  setWindowTitle(QString::fromStdU16String(environment.productTitle));
  ssSkinForm1 = new TssSkinForm(this);
  ui::TBitmap picture;
  int width = kDefaultWidth, height = kDefaultHeight;
  resize(width, height);
  if (picture.LoadFromFile(QString::fromStdU16String(environment.dataFolder + kAboutPicture))) {
    width = picture.Width();
    height = picture.Height();
    ssSkinForm1->SetPicture(picture);
  } else {
    // Without its picture the box keeps a frame, so it can still be closed.
    setWindowFlag(Qt::FramelessWindowHint, false);
  }

  // The texts stand below the picture's own drawing, in a light colour on its dark face.
  QPalette texts = palette();
  texts.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
  setPalette(texts);
  // At the default height of 260 the rows start at 164, 186, 208 and 230, and the last ends 12
  // pixels above the bottom edge.
  int top = height - 96;
  MakeLabel(this, QStringLiteral("Version"), 20, top, 80);
  MakeLabel(this, QStringLiteral("Homepage:"), 20, top + 22, 80);
  MakeLabel(this, QStringLiteral("Support:"), 20, top + 44, 80);
  lblVersion = MakeLabel(this, QString::fromStdU16String(environment.productVersion), 100, top, width - 120);
  // The caption is also what lblHomeClick opens, so a friendlier text here would break the link.
  lblHome = MakeLabel(this, QString::fromStdU16String(environment.homePage), 100, top + 22, width - 120);
  lblSupport =
      MakeLabel(this, QString::fromStdU16String(environment.supportPage), 100, top + 44, width - 120);
  lblCopyright =
      MakeLabel(this, QString::fromStdU16String(environment.copyrightLine), 20, top + 66, width - 40);
  // QLabel has no click signal, so the box filters the labels' events. A label added here must
  // also be added to the test in eventFilter.
  for (QLabel* link : {lblHome, lblSupport, lblCopyright}) {
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
  }

  const QString forms = QString::fromStdU16String(environment.dataFolder) + QStringLiteral("Skins/Forms/");
  ssSkinButton1 = new TssSkinButton(this);
  ssSkinButton1->SetName(QStringLiteral("x"));
  ssSkinButton1->setGeometry(width - 22, 6, 15, 13);
  ssSkinButton1->SetDivNum(kSkinStripStates);
  ssSkinButton1->LoadSkin(forms + QStringLiteral("TAbout.ssSkinButton1.bmp"));
  ssSkinButton1->SetModalResult(ui::mrCancel);
  ssSkinButton1->SetMask(true);
  ssSkinButton2 = new TssSkinButton(this);
  ssSkinButton2->SetName(QStringLiteral("OK"));
  ssSkinButton2->setGeometry(width - 96, height - 36, 80, 26);
  ssSkinButton2->SetDivNum(kSkinStripStates);
  ssSkinButton2->LoadSkin(forms + QStringLiteral("TAbout.ssSkinButton2.bmp"));
  ssSkinButton2->SetModalResult(ui::mrOk);
  ssSkinButton2->SetMask(true);
  CenterOn(owner);
}

bool TAbout::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (label && (label == lblHome || label == lblSupport || label == lblCopyright)) {
      lblHomeClick(label);
      // The click is used up here; every other event goes on to the base class.
      return true;
    }
  }
  return ui::TForm::eventFilter(watched, event);
}

// Only addresses and existing local files open: the opener refuses any other caption.
void TAbout::lblHomeClick(QLabel* sender) { platform::ShellOpen(sender->text().toStdString()); }
