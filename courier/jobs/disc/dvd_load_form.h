#pragma once

#include <memory>

#include "courier/jobs/disc/disc_load_worker.h"
#include "courier/jobs/disc/dvd_load_status.h"
#include "ui/form.h"

class QLabel;
class QPushButton;
namespace ui {
class TTimer;
}

// "Loading DVD": runs one background operation of a media list on a worker thread, shows
// the two lines the worker sends, offers Cancel and closes at the first tick after the
// worker is done. It cannot be closed before that.
class TDVDLoadForm1 : public ui::TForm, public DvdLoadStatus {
 public:
  explicit TDVDLoadForm1(QWidget* owner);
  ~TDVDLoadForm1() override;

  // The operation block: kind 0 is the disc load; the request's parse is what runs.
  int kind = 0;
  DiscLoadRequest request;

  void FormShow();
  void Timer1Timer();
  void btnCancelClick() { RequestCancel(); }
  bool FormCloseQuery() const { return done; }
  bool Done() const { return done; }

  // DvdLoadStatus / DiscLoadDialog.
  void NotifyUpdate() override;
  void ShowStatus(const QString& text) override;
  void LoadFinished() override { done = true; }

  QLabel* lblIFO = nullptr;
  QLabel* lblTitle = nullptr;
  QPushButton* btnCancel = nullptr;
  ui::TTimer* Timer1() const { return timer_.get(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowLines();

  bool done = false;  // main thread only
  std::unique_ptr<ui::TTimer> timer_;
  DiscLoadWorker worker_;
};
