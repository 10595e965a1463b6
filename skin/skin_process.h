#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "skin/ss_button.h"
#include "ui/bitmap.h"
#include "ui/shift_state.h"

class QWidget;

// The stretched picture that fills a TSkinProcess track from its start to the position.
class SkinFillImage : public QWidget {
 public:
  using MouseEvent =
      std::function<void(QWidget* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y)>;

  explicit SkinFillImage(QWidget* parent);
  ui::TBitmap& Picture() { return picture_; }
  MouseEvent OnMouseDown;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ui::TBitmap picture_;
};

// The progress bar and position slider of the skinned windows: this control marks the track;
// a fill image and, for a slider, a thumb button are placed beside it on the same parent. The
// position is a percentage of the extent range. Main thread only.
class TSkinProcess : public QWidget {
 public:
  using MouseEvent =
      std::function<void(QWidget* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y)>;

  explicit TSkinProcess(QWidget* parent = nullptr);
  ~TSkinProcess() override;

  // The control's own picture (the track), drawn at its top-left corner.
  ui::TBitmap& Picture() { return picture_; }

  // A missing or unreadable picture file leaves an empty picture (nothing drawn); the returned
  // value tells. The bar then still works, only without that picture.
  bool SetImage2(const QString& path);
  bool SetImage3(const QString& path);
  void SetBaseLine(int y);
  void SetExtRange(int start, int length);
  void SetImage2Range(int start, int width);
  void SetFreeMode(bool on) { freeMode_ = on; }
  void SetMoveChangeNotify(bool on) { moveChangeNotify_ = on; }
  void Setprocess(int position);
  int Getprocess() const;
  int ControlImage3Left(int x) const;
  static bool LoadImageA(ui::TBitmap& picture, const QString& path);

  void ChangeScale(int m, int d);
  void ChangeControlScale(QWidget* control) const;

  void Image3OnMouseDown(QWidget* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y);
  void Image3OnMouseMove(QWidget* sender, ui::TShiftState shift, int x, int y);
  void Image3OnMouseUp(QWidget* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y);
  void MyOnMouseDown(QWidget* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y);
  void Image2OnMouseDown(QWidget* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y);

  SkinFillImage* Fill() const { return fill_; }
  TssSkinButton* Thumb() const { return thumb_; }
  int BaseLine() const { return baseLine_; }
  int ExtentStart() const { return extentStart_; }
  int ExtentLength() const { return extentLength_; }
  bool Dragging() const { return dragging_; }

  std::function<void(TSkinProcess* sender, int position)> OnProcessChange;
  // The control's own mouse-down event; SetImage3 takes it over and calls the previous one on.
  MouseEvent OnMouseDown;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int ThumbCentre() const;

  ui::TBitmap picture_;
  // Owned by this control although they sit on its parent; guarded, since the parent may
  // delete them first.
  QPointer<SkinFillImage> fill_;
  QPointer<TssSkinButton> thumb_;
  bool dragging_ = false;
  int grabX_ = 0;
  int baseLine_ = 0;
  int extentStart_ = 0;
  int extentLength_ = 0;
  bool freeMode_ = false;
  bool fillRangeFixed_ = false;
  bool moveChangeNotify_ = false;
  MouseEvent savedOnMouseDown_;
  int scaleNumerator_ = 1;
  int scaleDenominator_ = 1;
};
