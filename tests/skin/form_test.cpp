/*
 * Runs TssSkinForm against plain QWidgets and reads the effects back from the widget. A picture
 * goes in through SetPicture or LoadGlyph; what comes out is the window's size, its frame flag and
 * its outline, which Sspublic::PaintRegion hands back for a form. The fixture tests share one form
 * and count the skin's callbacks. The later tests build their own widgets, because the shape mode
 * or the designing flag has to be set before the skin exists.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include "skin/ss_form.h"
#include "skin/sspublic.h"
#include "skin/window_snapshot.h"
#include "skin_fixture.h"

namespace {

struct FormFixture : ::testing::Test {
  void SetUp() override {
    skin = new TssSkinForm(&form);
    // A counter takes the place of the real move, so a press can be seen to begin one without a
    // pointer being dragged.
    skin->StartMove = [this](QWidget* f) {
      ++moves;
      EXPECT_EQ(f, &form);
      return true;
    };
    skin->OnRegionChanged = [this](TssSkinForm*) { ++regionChanges; };
  }
  QRegion Outline() {
    QRegion r;
    // EXPECT and not ASSERT, which cannot leave a function that returns a value. With no region
    // stored the check fails and the caller gets an empty region.
    EXPECT_TRUE(Sspublic::PaintRegion(&form, &r));
    return r;
  }
  QWidget form;
  TssSkinForm* skin;
  int moves = 0;
  int regionChanges = 0;
};

TEST_F(FormFixture, PictureGivesOutlineAndSizes) {
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(skin->size(), QSize(200, 100));
  ui::TBitmap b = Picture(400, 300, 0x102030);
  b.SetPixel(0, 0, ui::clFuchsia);
  skin->SetPicture(b);
  EXPECT_EQ(skin->geometry(), QRect(0, 0, 400, 300));
  EXPECT_EQ(form.size(), QSize(400, 300));
  EXPECT_FALSE(Outline().contains(QPoint(0, 0)));
  EXPECT_TRUE(Outline().contains(QPoint(1, 0)));
  EXPECT_EQ(regionChanges, 1);
  skin->SetColor(0x102030);  // now the body is cut and the corner stays
  EXPECT_TRUE(Outline().contains(QPoint(0, 0)));
  EXPECT_FALSE(Outline().contains(QPoint(5, 5)));
}

TEST_F(FormFixture, ScalingFrom96To120KeepsTheRatioForLaterPictures) {
  skin->SetPicture(Picture(400, 300, 0x102030));
  // 400 * 120 / 96 = 500 and 300 * 120 / 96 = 375.
  skin->ChangeScale(120, 96);
  EXPECT_EQ(skin->Glyph().Width(), 500);
  EXPECT_EQ(skin->Glyph().Height(), 375);
  EXPECT_EQ(form.size(), QSize(500, 375));
  EXPECT_EQ(Outline().boundingRect(), QRect(0, 0, 500, 375));
  skin->SetPicture(Picture(400, 300, 0x405060));
  EXPECT_EQ(skin->Glyph().Width(), 500);
  EXPECT_EQ(form.size(), QSize(500, 375));
  // Same ratio again: nothing to scale.
  EXPECT_FALSE(skin->ScalePicture() && skin->ScaleNumerator() == skin->ScaleDenominator());
}

TEST_F(FormFixture, AnyButtonRaisesMouseDownAndStartsTheMove) {
  std::vector<ui::TMouseButton> seen;
  skin->OnMouseDown = [&](TssSkinForm*, ui::TMouseButton b, ui::TShiftState, int, int) { seen.push_back(b); };
  skin->MouseDown(ui::mbRight, ui::ssRight, 10, 10);
  skin->MouseDown(ui::mbLeft, ui::ssLeft, 10, 10);
  EXPECT_EQ(seen, (std::vector<ui::TMouseButton>{ui::mbRight, ui::mbLeft}));
  EXPECT_EQ(moves, 2);
}

TEST_F(FormFixture, EmptyOrMissingPictureLeavesTheWindowAsItWas) {
  form.resize(321, 123);
  skin->SetPicture(ui::TBitmap());
  EXPECT_EQ(form.size(), QSize(321, 123));
  // A null target only asks whether the form has a region.
  EXPECT_FALSE(Sspublic::PaintRegion(&form, nullptr));
  EXPECT_EQ(regionChanges, 0);
  // The new directory is empty, so about.bmp cannot be found in it.
  QTemporaryDir dir;
  EXPECT_FALSE(skin->LoadGlyph(dir.filePath("about.bmp")));
  // Unskinned, but usable: the window gets its frame back.
  EXPECT_FALSE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form.size(), QSize(321, 123));
}

TEST_F(FormFixture, AllTransparentPictureHidesEverything) {
  skin->SetPicture(Picture(40, 30, ui::clFuchsia));
  // PaintRegion still answers true here: an empty region that is stored hides everything, while no
  // region at all leaves the window uncut.
  EXPECT_TRUE(Outline().isEmpty());
  EXPECT_EQ(form.size(), QSize(40, 30));
}

TEST(SkinFormTranslucent, WithoutWindowShapesTheCutPixelsArePaintedClear) {
  // The mode outlives this test, so the last line sets Auto again. The checks are all EXPECT,
  // since an ASSERT could return before that line.
  Sspublic::SetTopLevelShape(Sspublic::TopLevelShape::Translucent);
  QWidget form;
  auto* skin = new TssSkinForm(&form);
  ui::TBitmap b = Picture(40, 30, 0x204060);
  b.SetPixel(0, 0, ui::clFuchsia);
  skin->SetPicture(b);
  EXPECT_TRUE(form.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(form.mask().isEmpty());
  QImage face(skin->size(), QImage::Format_ARGB32_Premultiplied);
  // Starting from white shows that the alpha of 0 is painted and not left over.
  face.fill(Qt::white);
  skin->render(&face, QPoint(), QRegion(), QWidget::RenderFlags());
  EXPECT_EQ(qAlpha(face.pixel(0, 0)), 0);
  // Colours carry red in the low byte: 0x204060 is red 0x60, green 0x40, blue 0x20.
  EXPECT_EQ(face.pixel(5, 5), qRgb(0x60, 0x40, 0x20));
  QImage shot = SnapshotWindow(&form);
  EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(shot.pixel(39, 29)), 255);
  Sspublic::SetTopLevelShape(Sspublic::TopLevelShape::Mask);
  QWidget masked;
  auto* skin2 = new TssSkinForm(&masked);
  skin2->SetPicture(b);
  EXPECT_FALSE(masked.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_FALSE(masked.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(masked.mask().contains(QPoint(1, 0)));
  Sspublic::SetTopLevelShape(Sspublic::TopLevelShape::Auto);
}

TEST(SkinFormDesign, DesigningKeepsTheFrameAndSetsNoRegion) {
  QWidget form;
  auto* skin = new TssSkinForm(&form, true);
  skin->SetPicture(Picture(60, 40, 0x112233));
  EXPECT_FALSE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(Sspublic::PaintRegion(&form, nullptr));
  EXPECT_EQ(form.size(), QSize(60, 40));
}

}  // namespace
