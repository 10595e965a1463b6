/*
 * Runs the conversion progress dialogs against a scripted converter and checks what they show,
 * report and write. Tasks go into the dialog first, FormShow starts the run, and each call of
 * ProgTimer2Timer stands for one timer tick that takes the next scripted poll; when the polls are
 * used up, the run has ended. Results then return through OnFinished in the dialog's own task
 * order. Time comes from a replaceable clock and message box answers from the sandbox, so no test
 * waits or needs a user.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <algorithm>
#include <cstring>
#include <memory>

#include "convert_test_support.h"
#include "courier/jobs/convert/ringtone_convert_form.h"
#include "courier/jobs/convert/rip_dlg_form.h"
#include "courier/jobs/helpers/click_label.h"
#include "fake_modules.h"
#include "skin/skin_process.h"
#include "skin/ss_button.h"
#include "ui/timer.h"

namespace {

TaskOutput Output(const std::string& path) {
  TaskOutput output{};
  // The structure was zeroed, so copying at most one byte less than the field leaves a terminating
  // zero even when the path is cut.
  std::strncpy(output.outputPath, path.c_str(), sizeof output.outputPath - 1);
  return output;
}

CIInput Input(double seconds) {
  CIInput input{};
  input.rangeLength = seconds;
  return input;
}

int Count(const std::vector<std::string>& calls, const std::string& name) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

class ProgressDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog = std::make_unique<TRipDlg_Form1>(nullptr);
    // The clock reads a field of the test, so time moves when a test sets it and not by itself.
    dialog->Now = [this] { return now; };
    // The values are copied so that they can be checked after the call, and the counter shows a
    // run that is reported twice.
    dialog->OnFinished = [this](std::int32_t count, const std::int32_t* values) {
      statuses.assign(values, values + count);
      ++finishedCalls;
    };
  }
  // Three tasks of 10, 20 and 30 s; the second passes through.
  void AddThreeTasks() {
    dialog->SetConverterSetup(ConverterSetup{});
    dialog->AddTask(Output("/out/a.mp4"), Input(10), false);
    dialog->AddTask(Output("/out/b.mp4"), Input(20), true);
    dialog->AddTask(Output("/out/c.mp4"), Input(30), false);
  }
  ConverterScript& script() { return FakeConverter::Script(); }

  DialogSandbox sandbox;
  FakeModules modules;
  std::unique_ptr<TRipDlg_Form1> dialog;
  std::int64_t now = 1000;
  std::vector<std::int32_t> statuses;
  int finishedCalls = 0;
};

TEST_F(ProgressDialog, SetUpRecordNamesTheFolderThePreviewAndTheDialog) {
  AddThreeTasks();
  const ConverterSetup& setup = script().setup;
  EXPECT_EQ(std::string(setup.appFolder), sandbox.folder + "/");
  EXPECT_EQ(setup.preview, 1);
  EXPECT_EQ(setup.previewWidth, 320);
  EXPECT_EQ(setup.previewHeight, 240);
  const FfConvertEvent* events = setup.events;  // a packed field: read by value
  EXPECT_EQ(events, static_cast<FfConvertEvent*>(dialog.get()));
  EXPECT_EQ(script().taskPaths, (std::vector<std::string>{"/out/a.mp4", "/out/c.mp4"}));
  // The position is the module's task number and the value the dialog's: module task 1 is dialog
  // task 2, because the task that passes through was not handed over.
  EXPECT_EQ(dialog->ConverterTasks(), (std::vector<std::int32_t>{0, 2}));
}

TEST_F(ProgressDialog, ResultsMapBackToTheirTasksAndTheDialogCloses) {
  AddThreeTasks();
  // No polls are scripted, so the first tick finds the run ended. The module's two results go to
  // tasks 0 and 2, and the task it never saw gets -1.
  script().results = {1, 0};
  dialog->FormShow();
  ASSERT_TRUE(dialog->ProgTimer()->Enabled());
  dialog->ProgTimer2Timer();
  EXPECT_EQ(finishedCalls, 1);
  EXPECT_EQ(statuses, (std::vector<std::int32_t>{1, -1, 0}));
  EXPECT_TRUE(dialog->Closed());
  EXPECT_EQ(dialog->Converter(), nullptr);
  EXPECT_EQ(Count(script().calls, "Release"), 1);
}

// A batch with nothing to convert still ends through the timer and reports -1 for both tasks, so
// the caller hears of it in the usual way.
TEST_F(ProgressDialog, PassThroughOnlyBatchGivesTheModuleNothing) {
  dialog->SetConverterSetup(ConverterSetup{});
  dialog->AddTask(Output("/in/a.mp3"), Input(5), true);
  dialog->AddTask(Output("/in/b.mp3"), Input(6), true);
  dialog->FormShow();
  dialog->ProgTimer2Timer();
  EXPECT_EQ(Count(script().calls, "AddTask"), 0);
  EXPECT_EQ(statuses, (std::vector<std::int32_t>{-1, -1}));
}

TEST_F(ProgressDialog, SkippedTaskCountsAsDoneAndPercentagesStopAt100) {
  AddThreeTasks();
  // The module reports its task 1 (the dialog's task 2) at once: tasks 0 and 1 are done.
  script().polls = {{kConvertRunning, 45, 1}};
  dialog->FormShow();
  dialog->ProgTimer2Timer();
  EXPECT_EQ(dialog->CurrentTask(), 2);
  EXPECT_DOUBLE_EQ(dialog->DoneSeconds(), 30);
  EXPECT_EQ(dialog->lblTaskIndex->text(), "[3/3]");
  EXPECT_EQ(dialog->lblBanner->text(), "Creating File: c.mp4");
  EXPECT_EQ(dialog->lblCurProg->text(), "100%");  // 45 of 30 s
  EXPECT_EQ(dialog->lblAllProg->text(), "100%");  // 75 of 60 s
  // Unlike the percentages, this text is not capped: it shows 45 s reached in a task of 30 s.
  EXPECT_EQ(dialog->lblLength->text(), "00:00:45 / 00:00:30");
}

TEST_F(ProgressDialog, PausedTimeIsNotElapsedAndRemainingNeedsProgress) {
  AddThreeTasks();
  script().polls = {{kConvertRunning, 0, 0}, {kConvertRunning, 5, 0}, {kConvertRunning, 10, 0}};
  dialog->FormShow();  // starts at 1000
  now = 1004;
  dialog->ProgTimer2Timer();  // 0 s converted: no times yet
  // With 0 s converted there is no rate to estimate from, so both labels keep their zeros although
  // 4 s have passed.
  EXPECT_EQ(dialog->lblPassed->text(), "00:00:00");
  EXPECT_EQ(dialog->lblRemaining->text(), "00:00:00");
  now = 1010;
  dialog->ProgTimer2Timer();  // 5 of 60 s after 10 s: 110 s to go
  EXPECT_EQ(dialog->lblPassed->text(), "00:00:10");
  // At half a second converted per second, 60 s take 120 s, of which 10 are gone.
  EXPECT_EQ(dialog->lblRemaining->text(), "00:01:50");
  dialog->ssSBPauseClick();
  EXPECT_FALSE(dialog->Running());
  now = 1100;  // 90 s paused
  dialog->ssSBContinueClick();
  now = 1110;
  // The pause counts up to the first progress after it: 10 s converted in 10 s, 50 s to go.
  dialog->ProgTimer2Timer();
  // 1110 - 1000 is 110 s, and the 100 s from the pause at 1010 to this poll are taken off.
  EXPECT_EQ(dialog->lblPassed->text(), "00:00:10");
  EXPECT_EQ(dialog->lblRemaining->text(), "00:00:50");
  EXPECT_EQ(Count(script().calls, "Pause"), 1);
  EXPECT_EQ(Count(script().calls, "Resume"), 1);
}

// Asking pauses a running conversion, and No resumes it. The second half asks when the user has
// already paused: the second Pause comes from the button, the question adds none, and No leaves
// the run paused.
TEST_F(ProgressDialog, StopQuestionNoResumesOnlyARunThatWasRunning) {
  AddThreeTasks();
  script().polls = {{kConvertRunning, 1, 0}, {kConvertRunning, 2, 0}};
  dialog->FormShow();
  sandbox.answers = {ui::IDNO};
  dialog->ssSBStopClick();
  ASSERT_EQ(sandbox.boxes.size(), 1u);
  EXPECT_EQ(sandbox.boxes[0].text, "Are your sure to stop the conversion?");
  EXPECT_EQ(sandbox.boxes[0].caption, "Convert");
  EXPECT_FALSE(dialog->Closed());
  EXPECT_TRUE(dialog->Running());
  EXPECT_EQ(Count(script().calls, "Pause"), 1);
  EXPECT_EQ(Count(script().calls, "Resume"), 1);

  dialog->ssSBPauseClick();
  sandbox.answers = {ui::IDNO};
  dialog->ssSBCloseClick();
  EXPECT_FALSE(dialog->Running());
  EXPECT_EQ(Count(script().calls, "Pause"), 2);
  EXPECT_EQ(Count(script().calls, "Resume"), 1);
  EXPECT_EQ(finishedCalls, 0);
}

// Yes stops the module and still collects its results, so the caller gets a status for each task.
// Closing after that asks no second question, and the timer is off, so no later tick can report
// again.
TEST_F(ProgressDialog, StopQuestionYesStopsReportsAndCloses) {
  AddThreeTasks();
  script().polls = {{kConvertRunning, 1, 0}};
  script().results = {0, 0};
  dialog->FormShow();
  sandbox.answers = {ui::IDYES};
  dialog->ssSBStopClick();
  EXPECT_EQ(Count(script().calls, "Stop"), 1);
  EXPECT_EQ(finishedCalls, 1);
  EXPECT_EQ(statuses, (std::vector<std::int32_t>{0, -1, 0}));
  EXPECT_TRUE(dialog->Closed());
  EXPECT_FALSE(dialog->ProgTimer()->Enabled());
  EXPECT_EQ(sandbox.boxes.size(), 1u);
}

// The poll timer fires inside the stop question's loop, and the run has ended by then: the
// end is reported once and the window closes, whatever the answer; nothing is stopped.
class StopQuestionAtTheEnd : public ProgressDialog, public ::testing::WithParamInterface<int> {};

TEST_P(StopQuestionAtTheEnd, ReportsOnceAndCloses) {
  AddThreeTasks();
  script().results = {1, 1};
  dialog->FormShow();
  // This hook plays the question's message loop: it polls once, which ends the run, and then gives
  // the answer. The code after the question therefore has to look at the state again before it
  // stops or resumes anything.
  ui::SetMessageBoxHook([this](const ui::MessageBoxRequest&) {
    dialog->ProgTimer2Timer();
    return GetParam();
  });
  dialog->ssSBStopClick();
  EXPECT_EQ(finishedCalls, 1);
  EXPECT_EQ(statuses, (std::vector<std::int32_t>{1, -1, 1}));
  EXPECT_EQ(Count(script().calls, "Stop"), 0);
  EXPECT_TRUE(dialog->Closed());
}

// The generator turns the button values into the suffixes Yes and No, so a failing case can be
// told from its name.
INSTANTIATE_TEST_SUITE_P(Answers, StopQuestionAtTheEnd, ::testing::Values(ui::IDYES, ui::IDNO),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == ui::IDYES ? "Yes" : "No");
                         });

// A run that did not start has no results, so OnFinished stays silent and the caller sees just the
// closed dialog.
TEST_F(ProgressDialog, FailedStartShowsTheMessageAndNeverReports) {
  AddThreeTasks();
  script().startResult = false;
  dialog->FormShow();
  ASSERT_EQ(sandbox.boxes.size(), 1u);
  EXPECT_EQ(sandbox.boxes[0].text, "Fail to start conversion");
  EXPECT_EQ(sandbox.boxes[0].flags, ui::MB_OK | ui::MB_ICONERROR);
  EXPECT_TRUE(dialog->Closed());
  EXPECT_EQ(finishedCalls, 0);
}

TEST_F(ProgressDialog, MissingConverterModuleIsNeverCalled) {
  modules.converter.reset();
  // A second dialog is needed because the fixture's own was built in SetUp, while the module was
  // still registered.
  TRipDlg_Form1 orphan(nullptr);
  EXPECT_EQ(orphan.Converter(), nullptr);
  orphan.SetConverterSetup(ConverterSetup{});
  orphan.AddTask(Output("/out/a.mp4"), Input(3), false);
  orphan.FormShow();
  // A tick after the failed start must do nothing; a second message box would break the count
  // below.
  orphan.ProgTimer2Timer();
  EXPECT_TRUE(orphan.Closed());
  ASSERT_EQ(sandbox.boxes.size(), 1u);
  EXPECT_EQ(sandbox.boxes[0].text, "Fail to start conversion");
}

TEST_F(ProgressDialog, LogIsWrittenWhenTheDialogCloses) {
  AddThreeTasks();
  // Longer than the new log, so a leftover tail would show if the file were overwritten without
  // being cut.
  WriteFile(sandbox.Path("logs.log"), "an older and much longer log text");
  script().duringPoll = [](FfConvertEvent* events) { events->OnLog("frame=1\n"); };
  dialog->FormShow();
  dialog->ProgTimer2Timer();
  EXPECT_EQ(ReadFile(sandbox.Path("logs.log")), "frame=1\n");
}

TEST_F(ProgressDialog, PreviewFramesShowAndTheBoxTogglesThePreview) {
  AddThreeTasks();
  dialog->FormShow();
  std::vector<std::uint8_t> frame(320 * 240 * 3, 0);
  // Blue comes first in each three-byte pixel, so the byte at offset 2 is red.
  for (std::size_t i = 2; i < frame.size(); i += 3) frame[i] = 255;  // red, top-down rows
  dialog->OnFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
  const QImage shown = dialog->ImagePreview->pixmap().toImage();
  ASSERT_EQ(shown.size(), QSize(320, 240));
  EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(255, 0, 0));
  // A click on the label works the check box, which hides the picture and tells the module once.
  dialog->lblPreview->OnClick(dialog->lblPreview);
  EXPECT_FALSE(dialog->cbPreview->isChecked());
  EXPECT_TRUE(dialog->ImagePreview->isHidden());
  EXPECT_EQ(Count(script().calls, "Toggle"), 1);
}

// The ratio must hold exactly: 162 x 121 fails because 162 * 3 = 486 and 121 * 4 = 484, though 162
// / 4 and 121 / 3 both cut to 40. For 0 x 0 the products are equal, so an empty picture needs its
// own way to the default size.
TEST(PreviewSize, UsesThePictureOnlyAtExactlyFourByThree) {
  struct Case {
    int width, height, wantWidth, wantHeight;
  } cases[] = {{320, 240, 320, 240},
               {160, 120, 160, 120},
               {322, 240, 320, 240},
               {0, 0, 320, 240},
               {162, 121, 320, 240}};
  for (const Case& c : cases) {
    std::int32_t w = 0, h = 0;
    TRipDlg_Form1::PreviewSize(c.width, c.height, w, h);
    EXPECT_EQ(w, c.wantWidth) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.wantHeight) << c.width << "x" << c.height;
  }
}

TEST(RingtoneProgress, KeepsTheCallersPreviewSizeAndAnimatesWhileRunning) {
  DialogSandbox sandbox;
  FakeModules modules;
  TRingtoneConvert_Form1 dialog(nullptr);
  ConverterSetup given{};
  given.preview = 1;
  given.previewWidth = 11;
  given.previewHeight = 7;
  dialog.SetConverterSetup(given);
  const ConverterSetup& setup = FakeConverter::Script().setup;
  // The caller asked for a preview; this dialog turns it off but passes the 11 x 7 size on
  // untouched.
  EXPECT_EQ(setup.preview, 0);
  EXPECT_EQ(setup.previewWidth, 11);
  EXPECT_EQ(setup.previewHeight, 7);
  dialog.AddTask(Output("/out/a.m4r"), Input(3), false);
  FakeConverter::Script().polls = {{kConvertRunning, 1, 0}};
  EXPECT_FALSE(dialog.Animating());
  dialog.FormShow();
  EXPECT_TRUE(dialog.Animating());
  dialog.ssSBPauseClick();
  EXPECT_FALSE(dialog.Animating());
  dialog.ssSBContinueClick();
  EXPECT_TRUE(dialog.Animating());
  // The first tick uses up the one scripted poll, and the second ends the run and closes the
  // dialog.
  dialog.ProgTimer2Timer();
  dialog.ProgTimer2Timer();
  EXPECT_TRUE(dialog.Closed());
}

}  // namespace
