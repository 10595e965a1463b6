/*
 * Builds a frameless about box from a skin picture with text labels over it and runs it modally.
 * The constructor does the loading: it fills the labels from the tone environment and records
 * whether the picture loaded. Open relies on that record, and either shows an error or centres the
 * form on its owner. A click on a link label opens its text, while a press on the skin ends the
 * modal run.
 */
#include "tone/app/about_form.h"

#include <QLabel>
#include <QMouseEvent>
#include <functional>

#include "skin/ss_form.h"
#include "tone/app/mui_context.h"
#include "tone/medialist/helpfunctionunit.h"
#include "ui/message_box.h"

namespace {

// The trailing value is the same colour with its bytes in blue, green, red order.
constexpr char kLinkColour[] = "#7FCDFF";     // 0x00FFCD7F
constexpr char kVersionColour[] = "#FEE300";  // 0x0000E3FE

class LinkLabel : public QLabel {
 public:
  explicit LinkLabel(QWidget* parent) : QLabel(parent) {}
  std::function<void(QLabel*)> OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && OnClick) OnClick(this);
    QLabel::mouseReleaseEvent(event);
  }
};

// Each label made here is a LinkLabel, which is what makes the static_cast in the constructor
// valid.
QLabel* Label(QWidget* parent, int left, int top, int pixels, const char* colour, bool bold) {
  auto* label = new LinkLabel(parent);
  QFont font("Arial");
  font.setPixelSize(pixels);
  font.setBold(bold);
  label->setFont(font);
  label->setStyleSheet(QString("color: %1; background: transparent").arg(colour));
  label->move(left, top);
  return label;
}

// No layout manages these labels, so they do not grow with their text; without adjustSize a long
// address would be cut off.
void SetText(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}

}  // namespace

TAboutForm::TAboutForm(QWidget* owner) : ui::TForm(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("TAboutForm");
  ssSkinForm1 = new TssSkinForm(this);
  ssSkinForm1->setGeometry(0, 0, 417, 265);
  ssSkinForm1->OnMouseDown = [this](TssSkinForm*, ui::TMouseButton, ui::TShiftState, int, int) {
    ssSkinForm1MouseDown();
  };

  SetText(Label(this, 21, 204, 11, kLinkColour, false), "Home Page:");
  lblHome = Label(this, 84, 204, 11, kLinkColour, false);
  SetText(Label(this, 21, 222, 11, kLinkColour, false), "Support:");
  lblSupport = Label(this, 70, 222, 11, kLinkColour, false);
  for (QLabel* link : {lblHome, lblSupport}) {
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    link->setCursor(Qt::PointingHandCursor);
    static_cast<LinkLabel*>(link)->OnClick = [this](QLabel* sender) { LinkLabelClick(sender); };
  }
  QLabel* versionTag = Label(this, 308, 239, 13, kVersionColour, true);
  SetText(versionTag, "Version");
  versionTag->setFixedWidth(54);
  lblVersion = Label(this, 363, 239, 13, kVersionColour, true);
  lblVersion->setFixedWidth(37);
  lblCopyright = Label(this, 21, 240, 11, kLinkColour, false);

  const MuiContext* context = ToneEnvironment();
  const MuiContext empty;
  // Without an environment the texts stay empty and the picture path is just the relative
  // "Skins/about.bmp".
  const MuiContext& environment = context ? *context : empty;
  picturePath_ = QString::fromStdU16String(environment.dataFolder) + "Skins/about.bmp";
  loaded_ = ssSkinForm1->LoadGlyph(picturePath_);
  if (loaded_) resize(ssSkinForm1->size());
  lblVersion->setText(QString::fromStdU16String(environment.productVersion));
  SetText(lblSupport, QString::fromStdU16String(environment.supportPage));
  SetText(lblHome, QString::fromStdU16String(environment.homePage));
  SetText(lblCopyright, QString::fromStdU16String(environment.copyrightLine));
  // Keeps the picture beneath its sibling labels, so that they are drawn over it and the links get
  // their clicks.
  ssSkinForm1->lower();
}

int TAboutForm::Open() {
  if (!loaded_) {
    ui::MessageBox("Cannot open file \"" + picturePath_ + "\".", QString(), ui::MB_OK | ui::MB_ICONERROR,
                   parentWidget());
    return ui::mrCancel;
  }
  // For an 800 by 600 owner at (100, 100) the centre is (499, 399); a 417 by 265 form has its own
  // at (208, 132), so it moves to (291, 267).
  if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
  return ShowModal();
}

void TAboutForm::LinkLabelClick(QLabel* sender) { tone::ShellOpen(sender->text().toStdU16String()); }

// The same result as Open gives for a missing picture; only Loaded tells the two apart.
void TAboutForm::ssSkinForm1MouseDown() { SetModalResult(ui::mrCancel); }
