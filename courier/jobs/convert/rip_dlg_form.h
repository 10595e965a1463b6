#pragma once

#include <QByteArray>

#include "courier/jobs/convert/convert_progress_form.h"

// The conversion progress dialog of the conversion dialog, with a live preview picture.
class TRipDlg_Form1 : public ConvertProgressForm {
 public:
  explicit TRipDlg_Form1(QWidget* owner);

  void cbPreviewClick();
  void OnFrame(const std::uint8_t* pixels, std::int32_t bytes) override;

  // The preview frame size: the picture's own when both sides are even and height ÷ width is
  // exactly 0.75, else 320 x 240.
  static void PreviewSize(int width, int height, std::int32_t& outWidth, std::int32_t& outHeight);

  QLabel* ImagePreview = nullptr;
  QCheckBox* cbPreview = nullptr;
  ClickLabel* lblPreview = nullptr;

 protected:
  void CompleteSetup(ConverterSetup& record) override;
  void PrepareRun() override;
  void RunStarted() override {}
  void ClearPicture() override;
  void RunPaused() override {}
  void RunResumed() override {}

 private:
  QByteArray previewStream;  // empty: none
  std::int32_t previewWidth = 320;
  std::int32_t previewHeight = 240;
};
