#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plug/i_ff_converter.h"
#include "plug/plug_auto_ptr.h"
#include "ui/form.h"

class ClickLabel;
class QCheckBox;
class QLabel;
class TSkinProcess;
class TssSkinButton;
class TssSkinForm;
namespace ui {
class TTimer;
}

// One task of a conversion batch: its length and output path.
struct ItemInfoEx {
  double seconds = 0;
  std::string outputPath;
};

// Statuses handed to OnFinished, one per task.
constexpr std::int32_t kTaskPassedThrough = -1;  // not given to the converter
constexpr std::int32_t kTaskFailed = 0;
constexpr std::int32_t kTaskConverted = 1;

// What the two conversion progress dialogs share: they run a batch through "FfConverter",
// poll it on a timer, show the current file, two bars and the times, pause, continue and stop
// it, hand one status per task to OnFinished and write the converter's log to "logs.log"
// when they close. Main thread only; the converter's events arrive inside Poll.
class ConvertProgressForm : public ui::TForm, public FfConvertEvent {
 public:
  // Caller's order: construct, SetConverterSetup, AddTask for every task, set OnFinished,
  // ShowModal, IsOpenFolderChecked, free.
  void SetConverterSetup(const ConverterSetup& record);
  void AddTask(const TaskOutput& output, const CIInput& input, bool passThrough);
  bool IsOpenFolderChecked() const;

  std::function<void(std::int32_t count, const std::int32_t* statuses)> OnFinished;
  // The clock of the elapsed and remaining times, in whole seconds.
  std::function<std::int64_t()> Now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };

  // Handlers of the stored form.
  void FormShow();
  void ProgTimer2Timer();
  void ssSBPauseClick();
  void ssSBContinueClick();
  void ssSBStopClick() { Close(); }
  void ssSBCloseClick() { Close(); }
  bool FormCloseQuery();
  void FormClose();
  void lblCheckBoxClick(ClickLabel* sender);

  // The framework's Close: asks FormCloseQuery, then FormClose and the window goes.
  void Close();
  bool Closed() const { return closed_; }
  // The run's target went away: stops the conversion without asking and closes.
  void Abandon();

  // FfConvertEvent: slot 0 and 1 forward to the dialog's own operations.
  void OnFrame(const std::uint8_t* pixels, std::int32_t bytes) override;
  void OnLog(const char* text) override;

  // State the dialog shows, for the owner and the tests.
  I_FfConverter* Converter() const { return converter.get(); }
  const std::vector<ItemInfoEx>& Tasks() const { return tasks; }
  const std::vector<std::int32_t>& ConverterTasks() const { return converterTasks; }
  double DoneSeconds() const { return doneSeconds; }
  int CurrentTask() const { return currentTask; }
  bool Running() const { return running; }
  const std::string& LogText() const { return logText; }
  ui::TTimer* ProgTimer() const { return ProgTimer2.get(); }

  TssSkinForm* ssSkinForm1 = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblBanner = nullptr;
  QLabel* lblTaskIndex = nullptr;
  TSkinProcess* SkinProcess1 = nullptr;
  TSkinProcess* SkinProcess2 = nullptr;
  QLabel* lblCurProg = nullptr;
  QLabel* lblAllProg = nullptr;
  QLabel* TntLabel2 = nullptr;
  QLabel* lblPassed = nullptr;
  QLabel* TntLabel5 = nullptr;
  QLabel* lblRemaining = nullptr;
  QLabel* TntLabel3 = nullptr;
  QLabel* lblLength = nullptr;
  QCheckBox* cbOpenFolder = nullptr;
  ClickLabel* lblOpenFolder = nullptr;
  TssSkinButton* ssSBPause = nullptr;
  TssSkinButton* ssSBContinue = nullptr;
  TssSkinButton* ssSBStop = nullptr;
  TssSkinButton* ssSBClose = nullptr;

 protected:
  // `formClass` names the skin pictures; the bars are `barHeight` high with `baseLine`.
  ConvertProgressForm(QWidget* owner, const char* formClass, int width, int height, int barTop, int barHeight,
                      int baseLine);
  ~ConvertProgressForm() override;

  // What the two dialogs do differently.
  virtual void CompleteSetup(ConverterSetup& record) = 0;
  virtual void PrepareRun() = 0;
  virtual void RunStarted() = 0;
  virtual void ClearPicture() = 0;
  virtual void RunPaused() = 0;
  virtual void RunResumed() = 0;

  void reject() override { Close(); }
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

  PlugPtr<I_FfConverter> converter;
  ConverterSetup setup{};

 private:
  void ShowProgress(int task, int seconds);
  void ShowTaskHeader();
  void PauseRun();
  bool AskStop();

  std::vector<ItemInfoEx> tasks;
  std::vector<std::int32_t> converterTasks;
  double totalSeconds = 0;
  double doneSeconds = 0;
  int currentTask = 0;
  std::int64_t startTime = 0;
  bool running = true;
  std::int64_t pauseStart = 0;
  std::string logText;
  std::unique_ptr<ui::TTimer> ProgTimer2;
  bool closed_ = false;
  bool inClose_ = false;
  bool shown_ = false;
};
