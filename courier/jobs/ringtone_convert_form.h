#pragma once

#include "courier/jobs/convert_progress_form.h"

// The conversion progress dialog of the ringtone dialog: no preview; an animation runs while
// the batch converts. The animation's picture is not in the skins, so its place is drawn
// plainly.
class TRingtoneConvert_Form1 : public ConvertProgressForm {
 public:
  explicit TRingtoneConvert_Form1(QWidget* owner);

  bool Animating() const { return animating; }

  QLabel* RxGIFAnimator1 = nullptr;

 protected:
  void CompleteSetup(ConverterSetup& record) override;
  void PrepareRun() override {}
  void RunStarted() override { SetAnimating(true); }
  void ClearPicture() override {}
  void RunPaused() override { SetAnimating(false); }
  void RunResumed() override { SetAnimating(true); }

 private:
  void SetAnimating(bool on);
  bool animating = false;
};
