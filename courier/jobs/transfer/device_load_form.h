#pragma once

#include <cstdint>
#include <memory>

#include "ui/form.h"

class QLabel;
namespace ui {
class TTimer;
}

// "Loading device": waits, with a growing row of dots, until the main window's count of
// devices being loaded drops to zero; it cannot be closed before.
class TDeviceLoadForm1 : public ui::TForm {
 public:
  // `busyCount` belongs to the owner and outlives the dialog.
  TDeviceLoadForm1(QWidget* owner, const std::int32_t* busyCount);
  ~TDeviceLoadForm1() override;

  void Timer1Timer();
  bool FormCloseQuery() const { return *busyCount <= 0; }
  int DotCount() const { return dotCount; }

  QLabel* lblTip = nullptr;
  ui::TTimer* Timer1() const { return timer_.get(); }

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  const std::int32_t* busyCount;
  int dotCount = 0;
  std::unique_ptr<ui::TTimer> timer_;
};
