#pragma once

#include "courier/jobs/convert/convert_progress_form.h"

class TSkinAnimation;

// The conversion progress dialog of the ringtone dialog: no preview; an animation runs while
// the batch converts.
class TRingtoneConvert_Form1 : public ConvertProgressForm {
 public:
  explicit TRingtoneConvert_Form1(QWidget* owner);

  bool Animating() const { return animating; }

  TSkinAnimation* RxGIFAnimator1 = nullptr;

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
