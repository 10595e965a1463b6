/*
 * Builds the controls of the progress dialog and drives a conversion batch from the first show to
 * the closing of the window. The owner fills in the setup and the tasks beforehand; the first show
 * event queues FormShow, which starts the converter and the poll timer. ProgTimer2Timer then
 * passes the polled position to ShowProgress, and once the converter no longer reports running it
 * hands the statuses to OnFinished and calls Close. An enabled ProgTimer2 doubles as the sign that
 * a run is in progress, which FormCloseQuery, AskStop and Abandon depend on.
 */
#include "courier/jobs/convert/convert_progress_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "courier/jobs/helpers/click_label.h"
#include "courier/jobs/helpers/form_parts.h"
#include "courier/jobs/helpers/job_environment.h"
#include "courier/jobs/helpers/time_text.h"
#include "platform/text.h"
#include "skin/skin_process.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "ui/message_box.h"
#include "ui/q_text.h"
#include "ui/timer.h"

namespace {

constexpr int kPollInterval = 200;  // ms
constexpr int kBarLeft = 48;
constexpr int kBarWidth = 434;

using ui::Q;

// seconds × 100 ÷ whole length, at most 100. A length below one second is done as soon as
// any progress of it is reported.
int Percent(long long seconds, long long length) {
  // Keeps a zero length out of the division below. Multiplying first preserves the fraction: 50 of
  // 200 seconds gives 5000 / 200 = 25.
  if (length <= 0) return seconds > 0 ? 100 : 0;
  return static_cast<int>(std::clamp(seconds * 100 / length, 0LL, 100LL));
}

}  // namespace

// Everything between the bars and the buttons is placed from barTop: with 100, the second bar sits
// at 140, the time line at 180 and the check box at 228.
ConvertProgressForm::ConvertProgressForm(QWidget* owner, const char* formClass, int width, int height,
                                         int barTop, int barHeight, int baseLine)
    : ui::TForm(owner, Qt::Dialog | Qt::FramelessWindowHint), ProgTimer2(std::make_unique<ui::TTimer>()) {
  setObjectName(formClass);
  ssSkinForm1 = MakeSkinForm(this, formClass, width, height);
  lblTitle = MakeLabel(this, "lblTitle", "Converting", 12, 6, true);
  lblBanner = MakeLabel(this, "lblBanner", "Creating File: ", 24, 36);
  lblBanner->setFixedWidth(width - 130);
  lblTaskIndex = MakeLabel(this, "lblTaskIndex", "[1/1]", width - 90, 36);
  lblTaskIndex->setFixedWidth(70);

  const QString bar = SkinPath("cprogress.bmp");
  const auto makeBar = [&](const char* name, int top) {
    auto* process = new TSkinProcess(this);
    process->setObjectName(name);
    process->setGeometry(kBarLeft, top, kBarWidth, barHeight);
    process->SetImage2(bar);
    process->SetBaseLine(baseLine);
    process->SetExtRange(0, process->width());
    return process;
  };
  SkinProcess1 = makeBar("SkinProcess1", barTop);
  SkinProcess2 = makeBar("SkinProcess2", barTop + 40);
  lblCurProg = MakeLabel(this, "lblCurProg", "0%", kBarLeft + kBarWidth + 4, barTop);
  lblAllProg = MakeLabel(this, "lblAllProg", "0%", kBarLeft + kBarWidth + 4, barTop + 40);
  lblCurProg->hide();
  lblAllProg->hide();

  const int timesTop = barTop + 80;
  TntLabel2 = MakeLabel(this, "TntLabel2", "Elapsed time:", kBarLeft, timesTop);
  lblPassed = MakeLabel(this, "lblPassed", "00:00:00", kBarLeft + 90, timesTop);
  TntLabel5 = MakeLabel(this, "TntLabel5", "/ Remaining time:", kBarLeft + 160, timesTop);
  lblRemaining = MakeLabel(this, "lblRemaining", "00:00:00", kBarLeft + 270, timesTop);
  TntLabel3 = MakeLabel(this, "TntLabel3", "Converted length of the current file:", kBarLeft, timesTop + 22);
  lblLength = MakeLabel(this, "lblLength", "00:00:00 / 00:00:00", kBarLeft + 230, timesTop + 22);
  lblLength->setFixedWidth(150);
  for (QLabel* label : {lblPassed, lblRemaining}) label->setFixedWidth(70);

  cbOpenFolder = new QCheckBox(this);
  cbOpenFolder->setObjectName("cbOpenFolder");
  cbOpenFolder->move(kBarLeft, timesTop + 48);
  lblOpenFolder = MakeClickLabel(this, "lblOpenFolder", "Open output folder when conversion completed",
                                 kBarLeft + 20, timesTop + 48);
  lblOpenFolder->TagControl = cbOpenFolder;
  lblOpenFolder->OnClick = [this](ClickLabel* sender) { lblCheckBoxClick(sender); };

  const int buttonsTop = height - 48;
  ssSBPause = MakeSkinButton(this, formClass, "ssSBPause", width - 220, buttonsTop, 90, 28, "Pause");
  ssSBContinue = MakeSkinButton(this, formClass, "ssSBContinue", width - 220, buttonsTop, 90, 28, "Continue");
  ssSBStop = MakeSkinButton(this, formClass, "ssSBStop", width - 120, buttonsTop, 90, 28, "Stop");
  ssSBClose = MakeSkinButton(this, formClass, "ssSBClose", width - 26, 6, 15, 13);
  ssSBPause->OnClick = [this](QWidget*) { ssSBPauseClick(); };
  ssSBContinue->OnClick = [this](QWidget*) { ssSBContinueClick(); };
  ssSBStop->OnClick = [this](QWidget*) { ssSBStopClick(); };
  ssSBClose->OnClick = [this](QWidget*) { ssSBCloseClick(); };

  ProgTimer2->SetInterval(kPollInterval);
  // Stays off until the converter has started; up to then the dialog closes without a question.
  ProgTimer2->SetEnabled(false);
  ProgTimer2->OnTimer = [this](ui::TTimer*) { ProgTimer2Timer(); };

  converter.Create("FfConverter");
  // The continue button takes the pause button's place while the run is paused.
  ssSBContinue->move(ssSBPause->pos());
  ssSBContinue->hide();
  if (owner) CenterOn(owner);
}

ConvertProgressForm::~ConvertProgressForm() { ProgTimer2->SetEnabled(false); }

// The record is copied into a member because the converter is given a pointer to it. The
// application folder replaces whatever the record carried, CompleteSetup adds the derived dialog's
// part, and events is set after both so that neither decides who receives them.
void ConvertProgressForm::SetConverterSetup(const ConverterSetup& record) {
  setup = record;
  const std::string folder = platform::Utf16ToUtf8(GetJobEnvironment().appFolder);
  std::memset(setup.appFolder, 0, sizeof setup.appFolder);
  platform::WriteFixed(setup.appFolder, folder);
  CompleteSetup(setup);
  setup.events = this;
  if (converter) converter->SetUp(&setup);
}

// Pass-through tasks count towards the total length but do not reach the converter, so its
// numbering differs from that of tasks. converterTasks translates: with A, B and C, and B passed
// through, it holds 0 and 2, and converter index 1 means task 2.
void ConvertProgressForm::AddTask(const TaskOutput& output, const CIInput& input, bool passThrough) {
  totalSeconds += input.rangeLength;
  if (!passThrough && converter) {
    converter->AddTask(&output, &input);
    converterTasks.push_back(static_cast<std::int32_t>(tasks.size()));
  }
  tasks.push_back({input.rangeLength, platform::ReadFixed(output.outputPath)});
}

bool ConvertProgressForm::IsOpenFolderChecked() const { return cbOpenFolder->isChecked(); }

void ConvertProgressForm::showEvent(QShowEvent* event) {
  ui::TForm::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // From the running loop, so that a failure's message box and Close find the dialog shown.
  QTimer::singleShot(0, this, [this] { FormShow(); });
}

// If the start fails, the timer is still off, so Close goes through without the stop question, and
// OnFinished is not called.
void ConvertProgressForm::FormShow() {
  ShowTaskHeader();
  ShowProgress(0, 0);
  PrepareRun();
  logText.clear();
  if (!converter || !converter->Start()) {
    ui::MessageBox("Fail to start conversion", "Convert", ui::MB_OK | ui::MB_ICONERROR, this);
    Close();
    return;
  }
  ProgTimer2->SetEnabled(true);
  startTime = Now();
  RunStarted();
}

// Besides the timer, AskStop and Abandon call this right after a Stop to collect the results at
// once.
void ConvertProgressForm::ProgTimer2Timer() {
  if (!converter) return;
  double seconds = 0;
  std::int32_t index = 0;
  const std::int32_t result = converter->Poll(&seconds, &index);
  if (result == kConvertRunning) {
    if (index >= 0 && index < static_cast<std::int32_t>(converterTasks.size()))
      ShowProgress(converterTasks[static_cast<std::size_t>(index)], static_cast<int>(seconds));
    return;
  }
  // Turned off first, so that the Close below takes the run as ended and asks nothing.
  ProgTimer2->SetEnabled(false);
  if (!tasks.empty())
    ShowProgress(static_cast<int>(tasks.size()) - 1, static_cast<int>(tasks.back().seconds));
  // Tasks start out as passed through, and those named in converterTasks are overwritten. With
  // converterTasks 0 and 2 and results 1 and 0, the three statuses are converted, passed through
  // and failed.
  std::vector<std::int32_t> statuses(tasks.size(), kTaskPassedThrough);
  std::vector<std::int32_t> values(converterTasks.size(), 0);
  if (!values.empty()) converter->GetResults(static_cast<std::int32_t>(values.size()), values.data());
  for (std::size_t j = 0; j < converterTasks.size(); ++j)
    statuses[static_cast<std::size_t>(converterTasks[j])] = values[j] != 0 ? kTaskConverted : kTaskFailed;
  if (OnFinished) OnFinished(static_cast<std::int32_t>(statuses.size()), statuses.data());
  // Under an open stop question inClose_ makes this return at once, and the Close that asked does
  // the closing.
  Close();
}

void ConvertProgressForm::ShowProgress(int task, int seconds) {
  // The display moves forward only: a position in an earlier task is dropped, and so is one past
  // the end, which covers an empty batch.
  if (task < currentTask || task >= static_cast<int>(tasks.size())) return;
  if (task > currentTask) {
    // Tasks stepped over, such as passed-through ones, count as done in full. With lengths 60, 40
    // and 100, going from task 0 to task 2 adds 100; 50 seconds into it the bars show 50 and 150 *
    // 100 / 200 = 75.
    for (int i = currentTask; i < task; ++i) doneSeconds += tasks[static_cast<std::size_t>(i)].seconds;
    currentTask = task;
    ShowTaskHeader();
  }
  const double length = tasks[static_cast<std::size_t>(task)].seconds;
  const int current = Percent(seconds, static_cast<long long>(length));
  lblCurProg->setText(QString("%1%").arg(current));
  SkinProcess1->Setprocess(current);
  const long long done = static_cast<long long>(seconds + doneSeconds);
  const int all = Percent(done, static_cast<long long>(totalSeconds));
  lblAllProg->setText(QString("%1%").arg(all));
  SkinProcess2->Setprocess(all);

  if (seconds != 0 && running) {
    const std::int64_t now = Now();
    // The first progress after a pause moves the start forward, so the wait is not counted as
    // elapsed. Started at 100, paused at 130 and seen again at 170, the start becomes 140 and the
    // elapsed time 30.
    if (pauseStart != 0) {
      startTime += now - pauseStart;
      pauseStart = 0;
    }
    const long long elapsed = now - startTime;
    lblPassed->setText(Q(FormatDuration(elapsed)));
    if (done > 0) {
      // Assumes the average speed so far: 150 of 200 seconds done in 30 leaves 50 * 30 / 150 = 10.
      const long long remaining =
          std::max(0LL, (static_cast<long long>(totalSeconds) - done) * elapsed / done);
      lblRemaining->setText(Q(FormatDuration(remaining)));
    }
  }
  lblLength->setText(Q(FormatDuration(seconds) + " / " + FormatDuration(static_cast<std::int64_t>(length))));
}

void ConvertProgressForm::ShowTaskHeader() {
  lblTaskIndex->setText(QString("[%1/%2]").arg(currentTask + 1).arg(tasks.size()));
  std::string name;
  if (currentTask < static_cast<int>(tasks.size())) {
    name = tasks[static_cast<std::size_t>(currentTask)].outputPath;
    const std::size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name = name.substr(cut + 1);
  }
  lblBanner->setText(FitNameInto(lblBanner, QStringLiteral("Creating File: %1"), Q(name)));
  ClearPicture();
}

void ConvertProgressForm::PauseRun() {
  if (converter) converter->Pause();
  running = false;
  pauseStart = Now();
  RunPaused();
}

void ConvertProgressForm::ssSBPauseClick() {
  ssSBContinue->show();
  ssSBPause->hide();
  PauseRun();
}

void ConvertProgressForm::ssSBContinueClick() {
  ssSBPause->show();
  ssSBContinue->hide();
  if (converter) converter->Resume();
  running = true;
  RunResumed();
}

bool ConvertProgressForm::FormCloseQuery() { return !ProgTimer2->Enabled() || AskStop(); }

bool ConvertProgressForm::AskStop() {
  // PauseRun does not swap the buttons, so a pause button that is not hidden means the user had
  // not paused the run. A run the user did pause stays paused after a No.
  const bool wasRunning = !ssSBPause->isHidden();
  if (wasRunning) PauseRun();
  const int answer = ui::MessageBox("Are your sure to stop the conversion?", "Convert",
                                    ui::MB_YESNO | ui::MB_ICONINFORMATION, this);
  // The poll timer runs inside the box's loop: a run that ended meanwhile has reported
  // already, so there is nothing left to stop or to resume.
  if (!ProgTimer2->Enabled()) return true;
  if (answer == ui::IDYES) {
    if (converter) converter->Stop();
    // One more poll picks up the stopped run's results; the timer is then turned off even if that
    // poll still said running.
    ProgTimer2Timer();
    ProgTimer2->SetEnabled(false);
    return true;
  }
  if (wasRunning) {
    if (converter) converter->Resume();
    running = true;
    RunResumed();
  }
  return false;
}

void ConvertProgressForm::FormClose() {
  // From here on converter is null, which the other methods test for.
  converter = nullptr;
  WriteConversionLog(logText);
}

void ConvertProgressForm::Close() {
  // The question's own loop can deliver another Close; inClose_ keeps it from opening a second
  // question.
  if (closed_ || inClose_) return;
  inClose_ = true;
  const bool allowed = FormCloseQuery();
  inClose_ = false;
  // A Yes to the stop question closes the dialog from the timer's handler already.
  if (!allowed || closed_) return;
  closed_ = true;
  FormClose();
  // The call is qualified because the dialog's own reject() leads back to Close, which would
  // return at closed_ and leave the window up.
  ui::TForm::reject();
}

// May arrive while the stop question is open. The Close calls made here then return at once, and
// whatever the answer, AskStop finds the timer off and lets the waiting Close finish.
void ConvertProgressForm::Abandon() {
  if (closed_) return;
  if (ProgTimer2->Enabled()) {
    if (converter) converter->Stop();
    ProgTimer2Timer();  // the stopped run reports its results and closes the dialog
    ProgTimer2->SetEnabled(false);
  }
  Close();
}

void ConvertProgressForm::closeEvent(QCloseEvent* event) {
  // Qt must not close the window by itself, since the user may still answer No in Close.
  event->ignore();
  Close();
}

void ConvertProgressForm::lblCheckBoxClick(ClickLabel* sender) {
  if (auto* box = qobject_cast<QCheckBox*>(sender ? sender->TagControl : nullptr)) box->toggle();
}

void ConvertProgressForm::OnFrame(const std::uint8_t*, std::int32_t) {}

// Pieces are joined as they come, with no line break added, until FormClose writes them out.
void ConvertProgressForm::OnLog(const char* text) {
  if (text) logText += text;
}
