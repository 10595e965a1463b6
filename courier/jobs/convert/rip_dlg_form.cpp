/*
 * Adds a live picture to the shared progress form. The set-up step fixes the frame size, the
 * preparation step builds an in-memory bitmap whose header describes that size, and each frame
 * that arrives is copied in behind the header and decoded into the picture label. Preparation
 * therefore has to follow set-up, and frames are dropped while no bitmap exists.
 */
#include "courier/jobs/convert/rip_dlg_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <cstring>

#include "courier/jobs/helpers/bitmap_stream.h"
#include "courier/jobs/helpers/click_label.h"
#include "courier/jobs/helpers/form_parts.h"
#include "ui/bitmap.h"

namespace {

constexpr int kWidth = 530;
constexpr int kHeight = 559;
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

}  // namespace

TRipDlg_Form1::TRipDlg_Form1(QWidget* owner)
    : ConvertProgressForm(owner, "TRipDlg_Form1", kWidth, kHeight, 340, 22, 9) {
  ImagePreview = new QLabel(this);
  ImagePreview->setObjectName("ImagePreview");
  ImagePreview->setGeometry((kWidth - kPictureWidth) / 2, 62, kPictureWidth, kPictureHeight);
  cbPreview = new QCheckBox(this);
  cbPreview->setObjectName("cbPreview");
  cbPreview->move(48, 310);
  lblPreview = MakeClickLabel(this, "lblPreview", "Show Preview", 68, 310);
  // Ticked before the signal is connected, so this first change does not run cbPreviewClick.
  cbPreview->setChecked(true);
  lblPreview->TagControl = cbPreview;
  lblPreview->OnClick = [this](ClickLabel* sender) { lblCheckBoxClick(sender); };
  // The box toggles the converter's preview whether the user clicks it or its label.
  QObject::connect(cbPreview, &QCheckBox::toggled, this, [this] { cbPreviewClick(); });
  ClearPicture();
}

void TRipDlg_Form1::PreviewSize(int width, int height, std::int32_t& outWidth, std::int32_t& outHeight) {
  // Whole numbers keep the ratio test exact: 640 x 480 gives 1920 on both sides and is kept, 400 x
  // 302 gives 1208 against 1200 and falls back.
  if (width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 && height * 4 == width * 3) {
    outWidth = width;
    outHeight = height;
  } else {
    outWidth = kPictureWidth;
    outHeight = kPictureHeight;
  }
}

void TRipDlg_Form1::CompleteSetup(ConverterSetup& record) {
  PreviewSize(ImagePreview->width(), ImagePreview->height(), previewWidth, previewHeight);
  record.preview = cbPreview->isChecked() ? 1 : 0;
  record.previewWidth = previewWidth;
  record.previewHeight = previewHeight;
}

void TRipDlg_Form1::PrepareRun() {
  const std::vector<std::uint8_t> header = MakeBitmapStream(previewWidth, previewHeight, true);
  previewStream = QByteArray(reinterpret_cast<const char*>(header.data()), qsizetype(header.size()));
  // Room for three bytes a pixel with no row padding, zero-filled: 320 x 240 takes 230400 bytes
  // after the header.
  previewStream.resize(BitmapHeaderSize() + qsizetype(previewWidth) * previewHeight * 3, '\0');
}

void TRipDlg_Form1::ClearPicture() {
  QPixmap black(ImagePreview->size());
  black.fill(Qt::black);
  ImagePreview->setPixmap(black);
}

void TRipDlg_Form1::OnFrame(const std::uint8_t* pixels, std::int32_t bytes) {
  if (previewStream.isEmpty() || pixels == nullptr || bytes <= 0) return;
  if (bytes > previewStream.size() - BitmapHeaderSize()) return;  // not a frame of the set-up size
  std::memcpy(previewStream.data() + BitmapHeaderSize(), pixels, static_cast<std::size_t>(bytes));
  ui::TBitmap picture;
  if (picture.LoadFromMemory(previewStream)) ImagePreview->setPixmap(QPixmap::fromImage(picture.ToImage()));
}

void TRipDlg_Form1::cbPreviewClick() {
  // The call only flips the converter's state. Without a converter just the picture changes, and
  // CompleteSetup passes the box's state on later.
  if (Converter()) Converter()->TogglePreview();
  ImagePreview->setVisible(cbPreview->isChecked());
}
