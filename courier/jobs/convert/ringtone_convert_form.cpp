/*
 * Builds the ringtone dialog's progress window on the shared progress form: an animation takes the
 * place of a picture, one setter starts and stops it for the run hooks, and the converter is set
 * up without a preview.
 */
#include "courier/jobs/convert/ringtone_convert_form.h"

#include "courier/jobs/helpers/form_parts.h"
#include "skin/skin_animation.h"

namespace {

constexpr int kWidth = 533;
constexpr int kHeight = 458;

}  // namespace

TRingtoneConvert_Form1::TRingtoneConvert_Form1(QWidget* owner)
    : ConvertProgressForm(owner, "TRingtoneConvert_Form1", kWidth, kHeight, 240, 21, 7) {
  RxGIFAnimator1 = new TSkinAnimation(this);
  RxGIFAnimator1->setObjectName("RxGIFAnimator1");
  // Centred across the window: (533 - 449) / 2 puts the left edge at 42.
  RxGIFAnimator1->setGeometry((kWidth - 449) / 2, 62, 449, 158);
  RxGIFAnimator1->LoadFrames(SkinPath("Forms/TRingtoneConvert_Form1.RxGIFAnimator1.bmp"));
  SetAnimating(false);
}

void TRingtoneConvert_Form1::CompleteSetup(ConverterSetup& record) { record.preview = 0; }

void TRingtoneConvert_Form1::SetAnimating(bool on) {
  animating = on;
  RxGIFAnimator1->SetAnimate(on);
}
