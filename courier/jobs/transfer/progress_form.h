#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "courier/jobs/transfer/i_progress.h"
#include "ui/form.h"

class DoProgress;
class QLabel;
class TSkinAnimation;
class TssSkinButton;
class TssSkinForm;

// The modal progress window of a transfer job: shows what the worker does, lets the user stop
// it, and stays open until the job has ended. How a job runs:
//
//   TProgressForm1 form(mainWindow, environment.dataFolder);
//   DoProgress* worker = form.CreateWorker();
//   std::int32_t done = worker->AddFiles(device, container, items);
//   // freeing the form frees the worker
class TProgressForm1 : public ui::TForm, public IProgress {
 public:
  // The skin pictures come from `dataFolder` + "Skins/Forms/" (the data folder with its trailing
  // "/"), or from the job environment's data folder when none is given; a missing picture
  // leaves its control drawn without it.
  explicit TProgressForm1(QWidget* owner, const std::u16string& dataFolder = std::u16string());
  ~TProgressForm1() override;

  // Makes the suspended worker reporting to this window; once per window.
  DoProgress* CreateWorker();
  DoProgress* Worker() const { return worker.get(); }

  void OnBegin() override;
  void OnItem(const ProgressTask& task) override;
  void OnSync() override;
  void OnRollback() override;
  void OnEnd() override;
  std::uint8_t IsStopped() override { return stopped.load(); }
  std::uint8_t IsPaused() override { return pausing.load(); }
  void AddSucceeded(std::int32_t count) override { succeeded += count; }
  void AddFailed(std::int32_t count) override { failed += count; }
  int RunModal() override;

  void ssSBCancelClick(QWidget* sender);
  void ssSBOkClick(QWidget* sender);
  // The window closes only once the job has ended (or when it has no job to run).
  bool FormCloseQuery() const;

  std::int32_t Succeeded() const { return succeeded.load(); }
  std::int32_t Failed() const { return failed.load(); }
  bool JobEnded() const { return ended.load(); }

  TssSkinForm* ssSkinForm1;
  TSkinAnimation* GifCopy;
  TSkinAnimation* GifDelete;
  QLabel* lblStatus;
  QLabel* lblTitle;
  QLabel* lblDone;
  QLabel* lblLeft;
  QLabel* lblAction;
  QLabel* lblReason;  // why items failed, when that is known
  TssSkinButton* ssSBClose;
  TssSkinButton* ssSBCancel;
  TssSkinButton* ssSBOk;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  void reject() override;

 private:
  void FormShow();
  void ShowCounts();
  std::int32_t ItemCount() const;

  // Written by the worker, read on the main thread.
  std::atomic<std::int32_t> succeeded{0};
  std::atomic<std::int32_t> failed{0};
  // Written on the main thread, read by the worker.
  std::atomic<std::uint8_t> pausing{0};
  std::atomic<std::uint8_t> stopped{0};
  // Set when OnEnd ran: from then on the worker calls nothing on the main thread.
  std::atomic<bool> ended{false};
  std::unique_ptr<DoProgress> worker;
};
