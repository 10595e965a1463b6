#include "courier/jobs/disc/dvd_load_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "courier/jobs/helpers/form_parts.h"
#include "ui/main_thread.h"
#include "ui/modal_result.h"
#include "ui/timer.h"

namespace {

constexpr int kTick = 1000;  // ms

}  // namespace

TDVDLoadForm1::TDVDLoadForm1(QWidget* owner)
    : ui::TForm(owner,
                Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint),
      timer_(std::make_unique<ui::TTimer>()) {
  setObjectName("TDVDLoadForm1");
  setWindowTitle("Loading DVD");
  QFont font("Arial");
  font.setPixelSize(12);
  setFont(font);
  setFixedSize(441, 105);
  lblIFO = new QLabel("...", this);
  lblIFO->setObjectName("lblIFO");
  lblIFO->setGeometry(16, 12, 409, 18);
  lblTitle = new QLabel("...", this);
  lblTitle->setObjectName("lblTitle");
  lblTitle->setGeometry(16, 36, 409, 18);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(183, 68, 75, 25);
  MakeDialogFace(this, "TDVDLoadForm1");
  btnCancel->setPalette(QApplication::palette(btnCancel));
  QObject::connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  timer_->SetInterval(kTick);
  timer_->OnTimer = [this](ui::TTimer*) { Timer1Timer(); };
  timer_->SetEnabled(true);
  if (owner) CenterOn(owner);
}

// The worker is done before the dialog closes; this only joins its thread.
TDVDLoadForm1::~TDVDLoadForm1() { worker_.Wait(); }

void TDVDLoadForm1::showEvent(QShowEvent* event) {
  ui::TForm::showEvent(event);
  // From the running loop, so that a thread that cannot start still closes the dialog.
  QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TDVDLoadForm1::FormShow() { worker_.StartDiscLoadThread(this, request); }

void TDVDLoadForm1::Timer1Timer() {
  if (done) SetModalResult(ui::mrOk);
}

void TDVDLoadForm1::ShowLines() {
  lblIFO->setText(Line1());
  lblTitle->setText(Line2());
}

void TDVDLoadForm1::NotifyUpdate() {
  ui::CallOnMainThread([this] { ShowLines(); });
}

void TDVDLoadForm1::ShowStatus(const QString& text) {
  SetLine2(text);
  ShowLines();
}

void TDVDLoadForm1::reject() {
  if (FormCloseQuery()) ui::TForm::reject();
}

void TDVDLoadForm1::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  ui::TForm::closeEvent(event);
}
