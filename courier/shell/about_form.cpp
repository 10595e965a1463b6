#include "courier/shell/about_form.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

#include "courier/shell/mui_context.h"
#include "platform/shell_open.h"
#include "ui/bitmap.h"
#include "ui/modal_result.h"

namespace {

constexpr const char16_t* kAboutPicture = u"Skins/about.bmp";
// Used when the picture is missing, so the texts still show.
constexpr int kDefaultWidth = 420;
constexpr int kDefaultHeight = 260;

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int width) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, width, 18);
  return label;
}

}  // namespace

TAbout::TAbout(QWidget* owner, const MuiContext& environment) : ui::TForm(owner, Qt::Dialog) {
  setObjectName("About");
  setWindowTitle(QString::fromStdU16String(environment.productTitle));
  ui::TBitmap picture;
  int width = kDefaultWidth, height = kDefaultHeight;
  if (picture.LoadFromFile(QString::fromStdU16String(environment.dataFolder + kAboutPicture))) {
    width = picture.Width();
    height = picture.Height();
    auto* background = new QLabel(this);
    background->setPixmap(QPixmap::fromImage(picture.ToImage()));
    background->setGeometry(0, 0, width, height);
  }
  setFixedSize(width, height);

  int top = height / 2;
  MakeLabel(this, QStringLiteral("Version"), 20, top, 80);
  MakeLabel(this, QStringLiteral("Homepage:"), 20, top + 22, 80);
  MakeLabel(this, QStringLiteral("Support:"), 20, top + 44, 80);
  lblVersion = MakeLabel(this, QString::fromStdU16String(environment.productVersion), 100, top, width - 120);
  lblHome = MakeLabel(this, QString::fromStdU16String(environment.homePage), 100, top + 22, width - 120);
  lblSupport =
      MakeLabel(this, QString::fromStdU16String(environment.supportPage), 100, top + 44, width - 120);
  lblCopyright =
      MakeLabel(this, QString::fromStdU16String(environment.copyrightLine), 20, top + 66, width - 40);
  for (QLabel* link : {lblHome, lblSupport, lblCopyright}) {
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
  }

  ssSkinButton1 = new QPushButton(QStringLiteral("Cancel"), this);
  ssSkinButton2 = new QPushButton(QStringLiteral("OK"), this);
  ssSkinButton1->setGeometry(width - 170, height - 34, 75, 24);
  ssSkinButton2->setGeometry(width - 90, height - 34, 75, 24);
  connect(ssSkinButton1, &QPushButton::clicked, this, [this] { SetModalResult(ui::mrCancel); });
  connect(ssSkinButton2, &QPushButton::clicked, this, [this] { SetModalResult(ui::mrOk); });
}

bool TAbout::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (label && (label == lblHome || label == lblSupport || label == lblCopyright)) {
      lblHomeClick(label);
      return true;
    }
  }
  return ui::TForm::eventFilter(watched, event);
}

// Only addresses and existing local files open: the opener refuses any other caption.
void TAbout::lblHomeClick(QLabel* sender) { platform::ShellOpen(sender->text().toStdString()); }
