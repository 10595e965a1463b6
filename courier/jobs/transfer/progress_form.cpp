#include "courier/jobs/transfer/progress_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QTimer>

#include "courier/jobs/helpers/form_parts.h"
#include "courier/jobs/helpers/job_environment.h"
#include "courier/jobs/transfer/do_progress.h"
#include "courier/jobs/transfer/progress_task.h"
#include "skin/skin_animation.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "ui/application.h"
#include "ui/bitmap.h"
#include "ui/message_box.h"
#include "ui/modal_result.h"

namespace {

constexpr const char* kFormClass = "TProgressForm1";
// The form's size when its picture is missing, so the texts still show.
constexpr int kDefaultWidth = 460;
constexpr int kDefaultHeight = 220;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;

// The title line on the picture's band: the title the picture carries is covered by the band
// as it looks at its middle, so only the window's own title shows.
constexpr int kTitleLeft = 12;
constexpr int kTitleBand = 30;

void CoverWithBand(QLabel* label, const QImage& picture) {
  if (picture.isNull() || picture.height() < label->geometry().bottom()) return;
  const QImage column = picture.copy(picture.width() / 2, label->y(), 1, label->height());
  QPalette palette = label->palette();
  palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(column.scaled(label->size()))));
  label->setPalette(palette);
  label->setAutoFillBackground(true);
}

// A label whose text changes while the window shows: it keeps its width.
QLabel* MakeTextLine(QWidget* form, const char* name, const QString& text, int left, int top, int width) {
  QLabel* label = MakeLabel(form, name, text, left, top);
  label->resize(width, label->height());
  return label;
}

// The name OnItem shows: a PC file by its own name, a track by its whole title.
QString ShownName(const ProgressTask& task) {
  QString name = QString::fromStdU16String(task.text);
  if (task.item == 0) {
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) name = name.mid(slash + 1);
  }
  return name.isEmpty() ? QStringLiteral(" ") : name;
}

// The line under the counts that says why items failed.
QString ReasonText(std::uint8_t reason) {
  switch (reason) {
    case DoProgress::kDeviceFull:
      return QStringLiteral("The iPod is full: there is no room for these files.");
    case DoProgress::kPlaysNoVideo:
      return QStringLiteral("This iPod model plays no video: videos cannot go onto it.");
    default:
      return QString();
  }
}

void Animate(TSkinAnimation* animation, bool on) {
  animation->setVisible(on);
  animation->SetAnimate(on);
}

void StopAtFirstFrame(TSkinAnimation* animation) {
  animation->SetAnimate(false);
  animation->SetFrame(0);
}

}  // namespace

TProgressForm1::TProgressForm1(QWidget* owner, const std::u16string& dataFolder)
    : ui::TForm(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  // The pictures of another data folder than the environment's replace those the parts load.
  const bool ownFolder = !dataFolder.empty() && dataFolder != GetJobEnvironment().dataFolder;
  const QString forms = ownFolder ? QString::fromStdU16String(dataFolder) + QStringLiteral("Skins/Forms/")
                                  : SkinPath(QStringLiteral("Forms/"));
  const auto picture = [&forms](const char* part) {
    return forms + QStringLiteral("TProgressForm1") + QString::fromLatin1(part);
  };
  setObjectName(kFormClass);
  setWindowTitle(ui::Application::Title());
  ssSkinForm1 = MakeSkinForm(this, kFormClass, kDefaultWidth, kDefaultHeight);
  if (ownFolder) ssSkinForm1->LoadGlyph(picture(".bmp"));
  const int width = this->width(), height = this->height();

  // The texts stand in a light colour on the picture's dark face.
  QPalette texts = palette();
  texts.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
  setPalette(texts);
  lblTitle =
      MakeTextLine(this, "lblTitle", QStringLiteral("Progress"), kTitleLeft, 1, width - 2 * kTitleLeft - 20);
  lblTitle->resize(lblTitle->width(), kTitleBand - 2);
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  CoverWithBand(lblTitle, ssSkinForm1->Glyph().ToImage());
  // The animations' frames lie side by side in their pictures.
  GifCopy = new TSkinAnimation(this);
  GifCopy->setObjectName("GifCopy");
  GifCopy->setGeometry(20, 36, width - 40, 60);
  GifCopy->LoadFrames(picture(".GifCopy.bmp"));
  GifDelete = new TSkinAnimation(this);
  GifDelete->setObjectName("GifDelete");
  GifDelete->setGeometry(GifCopy->geometry());
  GifDelete->LoadFrames(picture(".GifDelete.bmp"));
  GifDelete->hide();
  lblStatus = MakeLabel(this, "lblStatus", QStringLiteral("Status:"), 20, 106);
  lblAction = MakeTextLine(this, "lblAction", QString(), 80, 106, width - 100);
  lblDone = MakeTextLine(this, "lblDone", QString(), 20, 132, (width - 40) / 2);
  lblLeft = MakeTextLine(this, "lblLeft", QString(), 20 + (width - 40) / 2, 132, (width - 40) / 2);
  lblReason = MakeTextLine(this, "lblReason", QString(), 20, 156, width - 40);

  ssSBClose = MakeSkinButton(this, kFormClass, "ssSBClose", width - 22, 6, 15, 13);
  ssSBCancel = MakeSkinButton(this, kFormClass, "ssSBCancel", width - kButtonWidth - 16,
                              height - kButtonHeight - 10, kButtonWidth, kButtonHeight);
  ssSBOk = MakeSkinButton(this, kFormClass, "ssSBOk", 0, ssSBCancel->y(), kButtonWidth, kButtonHeight);
  if (ownFolder) {
    ssSBClose->LoadSkin(picture(".ssSBClose.bmp"));
    ssSBCancel->LoadSkin(picture(".ssSBCancel.bmp"));
    ssSBOk->LoadSkin(picture(".ssSBOk.bmp"));
  }
  ssSBClose->OnClick = [this](QWidget* sender) { ssSBCancelClick(sender); };
  ssSBCancel->OnClick = [this](QWidget* sender) { ssSBCancelClick(sender); };
  ssSBOk->OnClick = [this](QWidget* sender) { ssSBOkClick(sender); };

  // OK takes Cancel's place once the job has ended.
  ssSBOk->hide();
  ssSBOk->move(ssSBCancel->x(), ssSBOk->y());
}

TProgressForm1::~TProgressForm1() {
  // FormDestroy: the worker goes first, waiting for its thread. A modal loop ended early (the
  // application quitting) leaves a job running whose notifications still need this thread.
  if (worker && worker->Started())
    while (!worker->Finished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker.reset();
}

DoProgress* TProgressForm1::CreateWorker() {
  if (!worker) {
    worker = std::make_unique<DoProgress>();
    worker->SetProgress(this);
  }
  return worker.get();
}

std::int32_t TProgressForm1::ItemCount() const { return worker ? worker->ItemCount() : 0; }

int TProgressForm1::RunModal() {
  CenterOn(parentWidget());
  return ShowModal();
}

void TProgressForm1::showEvent(QShowEvent* event) {
  ui::TForm::showEvent(event);
  FormShow();
}

void TProgressForm1::FormShow() {
  if (worker && worker->Started()) return;
  // Without a thread nothing is worked and nothing waits for the window, which closes again.
  if (worker && worker->Resume()) return;
  stopped = 1;
  ended = true;
  // Closed once the modal loop runs: a close inside the show would leave the loop waiting.
  QTimer::singleShot(0, this, [this] { close(); });
}

void TProgressForm1::ShowCounts() {
  const std::int32_t handled = succeeded.load() + failed.load();
  lblDone->setText(QStringLiteral("%1 files completed").arg(handled));
  lblLeft->setText(QStringLiteral("%1 files left").arg(ItemCount() - handled));
}

void TProgressForm1::OnBegin() {
  const bool deleting = worker && worker->TaskKind() == DoProgress::kDeleteTracks;
  Animate(GifDelete, deleting);
  Animate(GifCopy, !deleting);
  lblAction->setText(QStringLiteral("Preparing to start, please wait."));
  ShowCounts();
}

void TProgressForm1::OnItem(const ProgressTask& task) {
  const std::uint8_t kind = worker ? worker->TaskKind() : std::uint8_t{DoProgress::kCopyToPC};
  const QString name = ShownName(task);
  const QString action = kind == DoProgress::kDeleteTracks ? QStringLiteral("Deleting '%1'")
                         : kind == DoProgress::kAddTracksToPlaylist
                             ? QStringLiteral("Adding '%1' to Playlist")
                             : QStringLiteral("Copying '%1'");
  lblAction->setText(FitNameInto(lblAction, action, name));
  ShowCounts();
}

void TProgressForm1::OnSync() {
  lblAction->setText(QStringLiteral("Synchronize with device, please wait."));
  ShowCounts();
  ssSBClose->SetEnabled(false);
  ssSBCancel->SetEnabled(false);
  ui::Application::ProcessMessages();
}

void TProgressForm1::OnRollback() {
  lblAction->setText(QStringLiteral("Processing failed, rolling back."));
  ui::Application::ProcessMessages();
}

void TProgressForm1::OnEnd() {
  const std::int32_t done = succeeded.load(), fail = failed.load();
  lblAction->setText(QStringLiteral("%1 files are successfully handled.").arg(done));
  lblDone->setText(QStringLiteral("%1 files are fail to handle.").arg(fail));
  lblLeft->setText(QStringLiteral("%1 files are canceled.").arg(ItemCount() - done - fail));
  lblReason->setText(fail > 0 && worker ? ReasonText(worker->Reason()) : QString());
  StopAtFirstFrame(GifCopy);
  StopAtFirstFrame(GifDelete);
  ssSBClose->SetEnabled(true);
  ssSBCancel->hide();
  ssSBOk->show();
  // What is left to do is OK: Enter or Space closes the window.
  ssSBOk->setFocus(Qt::OtherFocusReason);
  stopped = 1;
  ended = true;
}

void TProgressForm1::ssSBCancelClick(QWidget*) {
  if (stopped.load()) {
    if (FormCloseQuery()) SetModalResult(ui::mrOk);
    return;
  }
  pausing = 1;
  const int answer = ui::MessageBox(QStringLiteral("Are you sure to stop?"), QString(), ui::MB_YESNO, this);
  if (answer == ui::IDYES && !ended.load()) {
    ssSBCancel->SetEnabled(false);
    ssSBClose->SetEnabled(false);
    stopped = 1;
  }
  pausing = 0;
}

void TProgressForm1::ssSBOkClick(QWidget*) {
  if (FormCloseQuery()) SetModalResult(ui::mrOk);
}

bool TProgressForm1::FormCloseQuery() const { return stopped.load() && (ended.load() || !worker); }

void TProgressForm1::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery())
    ui::TForm::closeEvent(event);
  else
    event->ignore();
}

void TProgressForm1::done(int result) {
  if (FormCloseQuery()) ui::TForm::done(result);
}

void TProgressForm1::reject() {
  if (FormCloseQuery()) ui::TForm::reject();
}
