/*
 * Polls the owner's count once a second and closes itself at the first tick that finds it at zero
 * or below. Attempts to close it by hand go through reject or closeEvent, which put the same test
 * first, so they are ignored while loading goes on.
 */
#include "courier/jobs/transfer/device_load_form.h"

#include <QCloseEvent>
#include <QLabel>

#include "courier/jobs/helpers/form_parts.h"
#include "courier/jobs/helpers/job_environment.h"
#include "ui/timer.h"

namespace {

constexpr int kTick = 1000;   // ms
constexpr int kDotCycle = 7;  // no dot up to six dots

}  // namespace

TDeviceLoadForm1::TDeviceLoadForm1(QWidget* owner, const std::int32_t* count)
    : ui::TForm(owner, Qt::Dialog | Qt::WindowTitleHint),
      busyCount(count),
      timer_(std::make_unique<ui::TTimer>()) {
  setObjectName("TDeviceLoadForm1");
  QFont font("Arial");
  font.setPixelSize(12);
  setFont(font);
  setFixedSize(345, 68);
  setWindowTitle(QString::fromStdU16String(GetJobEnvironment().productTitle));
  lblTip = new QLabel("Loading device", this);
  lblTip->setObjectName("lblTip");
  lblTip->setGeometry(24, 24, 300, 18);
  MakeDialogFace(this, "TDeviceLoadForm1");
  timer_->SetInterval(kTick);
  timer_->OnTimer = [this](ui::TTimer*) { Timer1Timer(); };
  timer_->SetEnabled(true);
  if (owner) CenterOn(owner);
}

TDeviceLoadForm1::~TDeviceLoadForm1() = default;

void TDeviceLoadForm1::Timer1Timer() {
  if (FormCloseQuery()) {
    // The timer is stopped before closing, so no later tick closes the form a second time.
    timer_->SetEnabled(false);
    ui::TForm::reject();
  }
  lblTip->setText("Loading device " + QString(dotCount, '.'));
  // Runs from 0 to 6 and then starts again at 0, which clears the row.
  dotCount = (dotCount + 1) % kDotCycle;
}

void TDeviceLoadForm1::reject() {
  if (FormCloseQuery()) ui::TForm::reject();
}

void TDeviceLoadForm1::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  ui::TForm::closeEvent(event);
}
