/*
 * Checks the skin pictures under SUITE_BUNDLE_DIR together with the classes that show them. Some
 * tests open the files directly with QImage to pin down sizes and pixels; others load them into
 * TssSkinForm, TssSkinButton or TSkinAnimation and check the outline, the button size or the
 * frames that result. Button strips hold their states side by side and animations their frames, so
 * one image is always the strip's width divided by their number. The layouts rely on these sizes,
 * so a replaced picture has to keep them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include "skin/skin_animation.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "skin/sspublic.h"
#include "skin_fixture.h"

namespace {

// filePath only joins the names and does not look at the disk; a wrong product name shows up later
// as a picture that fails to load.
QString SkinsOf(const char* product) {
  return QDir(SUITE_BUNDLE_DIR).filePath(QString("sys/soft/%1/Skins").arg(product));
}

TEST(Pictures, NamedPicturesAtTheirSizes) {
  struct Case {
    const char* product;
    const char* file;
    int width, height;
  };
  // Sizes are those of the whole file. A strip is listed at its full width: the convert button's
  // 740 pixels are four images of 185.
  const Case cases[] = {
      {"Corvana ClipMorph", "about.bmp", 417, 265},
      {"Corvana iPhone Tone Forge", "about.bmp", 417, 265},
      {"Corvana ClipMorph", "cprogress.bmp", 434, 12},
      {"Corvana iPhone Tone Forge", "cprog.bmp", 620, 8},
      {"Corvana iPhone Tone Forge", "pprog.bmp", 526, 8},
      {"Corvana iPhone Tone Forge", "slide.bmp", 45, 15},
      {"Corvana ClipMorph", "slide.bmp", 45, 15},
      {"Corvana ClipMorph", "start.bmp", 450, 260},
      {"Corvana ClipMorph", "pc2iphone.bmp", 320, 56},
      {"Corvana ClipMorph", "ipad2pc.bmp", 320, 56},
      {"Corvana ClipMorph", "blue.png", 12, 12},
      {"Corvana ClipMorph", "iPod Common.png", 120, 180},
      {"Corvana ClipMorph", "iPod Video(iPod 5G).png", 120, 180},
      {"Corvana iPhone Tone Forge", "Forms/TRingtoneForm1.bmp", 662, 681},
      {"Corvana ClipMorph", "Forms/TRingtoneForm1.bmp", 670, 527},
      {"Corvana iPhone Tone Forge", "Forms/TRingtoneForm1.ssSBConvert.bmp", 740, 48},
      {"Corvana ClipMorph", "Forms/TRingtoneForm1.ssSBPlay.bmp", 236, 62},
      {"Corvana ClipMorph", "Forms/TRipDlg_Form1.bmp", 530, 559},
      {"Corvana iPhone Tone Forge", "Forms/TRingtoneConvert_Form1.bmp", 533, 458},
      // The faces of the windows, at the sizes the windows are laid out for.
      {"Corvana ClipMorph", "Forms/TConvertForm1.bmp", 670, 527},
      {"Corvana iPhone Tone Forge", "Forms/TListForm.bmp", 492, 409},
      {"Corvana ClipMorph", "Forms/TDeviceLoadForm1.bmp", 345, 68},
      {"Corvana ClipMorph", "Forms/TDVDLoadForm1.bmp", 441, 105},
      // Animations: twelve frames side by side.
      {"Corvana ClipMorph", "Forms/TProgressForm1.GifCopy.bmp", 12 * 420, 60},
      {"Corvana ClipMorph", "Forms/TProgressForm1.GifDelete.bmp", 12 * 420, 60},
      {"Corvana ClipMorph", "Forms/TRingtoneConvert_Form1.RxGIFAnimator1.bmp", 12 * 449, 158},
  };
  for (const auto& c : cases) {
    QImage image(QDir(SkinsOf(c.product)).filePath(c.file));
    ASSERT_FALSE(image.isNull()) << c.product << " " << c.file;
    EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.product << " " << c.file;
  }
}

TEST(Pictures, SkinsAreCutAtTheirCornersOnly) {
  QWidget form;
  auto* skin = new TssSkinForm(&form);
  ASSERT_TRUE(
      skin->LoadGlyph(QDir(SkinsOf("Corvana iPhone Tone Forge")).filePath("Forms/TRingtoneForm1.bmp")));
  QRegion outline;
  // Where the outline ends up depends on the shape mode: in the region kept for painting or in the
  // window's own mask. Either will do, and the next line falls back to the mask.
  ASSERT_TRUE(Sspublic::PaintRegion(&form, &outline) || !form.mask().isEmpty());
  if (outline.isEmpty()) outline = form.mask();
  EXPECT_EQ(form.size(), QSize(662, 681));
  EXPECT_FALSE(outline.contains(QPoint(0, 0)));
  // The last pixel of a 662 by 681 window. The two points expected inside are the middle and the
  // left edge at half height, where nothing may be cut.
  EXPECT_FALSE(outline.contains(QPoint(661, 680)));
  EXPECT_TRUE(outline.contains(QPoint(331, 340)));
  EXPECT_TRUE(outline.contains(QPoint(0, 340)));
  // No almost-magenta fringe: every pixel is either cut or clearly not magenta.
  const ui::TBitmap& g = skin->Glyph();
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x) {
      // Only exact clFuchsia is cut. A blended edge pixel such as RGB(250, 10, 250) would stay in
      // the outline and show as a pink rim, hence the wider test for pixels that were not skipped.
      ui::TColor c = g.Pixel(x, y);
      if (c == ui::clFuchsia) continue;
      bool nearMagenta = ui::GetRValue(c) > 200 && ui::GetBValue(c) > 200 && ui::GetGValue(c) < 60;
      ASSERT_FALSE(nearMagenta) << x << "," << y;
    }
}

TEST(Pictures, ButtonStripsGiveButtonsOfTheFormsSizes) {
  TssSkinButton play;
  // The number of images is set before the strip is loaded, so that the button takes the size of
  // one image and not of the strip.
  play.SetDivNum(kSkinStripStates);
  ASSERT_TRUE(play.LoadSkin(
      QDir(SkinsOf("Corvana iPhone Tone Forge")).filePath("Forms/TRingtoneForm1.ssSBPlay.bmp")));
  // With the mask on, the button itself is cut like a window: its corner is left out, its middle
  // stays.
  play.SetMask(true);
  EXPECT_EQ(play.size(), QSize(53, 52));
  EXPECT_FALSE(play.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(play.mask().contains(QPoint(26, 26)));
}

// Windows that write their own title get a title band without text, so the title is not drawn
// twice: each row of the band is one colour where the title would stand.
TEST(Pictures, OwnTitledWindowsHaveAPlainBand) {
  const std::pair<const char*, const char*> cases[] = {
      {"Corvana ClipMorph", "Forms/TSettingsMuiForm1.bmp"},
      {"Corvana ClipMorph", "Forms/TSettingSaveAsForm1.bmp"},
      {"Corvana ClipMorph", "Forms/TRipDlg_Form1.bmp"},
      {"Corvana ClipMorph", "Forms/TRingtoneConvert_Form1.bmp"},
      {"Corvana iPhone Tone Forge", "Forms/TRingtoneConvert_Form1.bmp"},
      {"Corvana ClipMorph", "Forms/TProgressForm1.bmp"},
  };
  for (auto [product, file] : cases) {
    const QImage face(QDir(SkinsOf(product)).filePath(file));
    ASSERT_FALSE(face.isNull()) << file;
    // Each row is compared with its own pixel at x = 14, so the band may shade from top to bottom
    // but not from left to right.
    for (int y = 6; y < 26; ++y)
      for (int x = 14; x < 200; ++x)
        ASSERT_EQ(face.pixel(x, y), face.pixel(14, y)) << file << " at " << x << "," << y;
  }
}

// Every button strip of both products carries four states; the disabled one (image 3) looks
// different from the normal one, and a disabled button shows it.
TEST(Pictures, DisabledButtonsLookDisabled) {
  // Counts the strips looked at. Without it a missing or empty directory would pass, since the
  // loop would have nothing to check.
  int strips = 0;
  for (const char* product : {"Corvana ClipMorph", "Corvana iPhone Tone Forge"}) {
    QDir forms(QDir(SkinsOf(product)).filePath("Forms"));
    // The two dots pick names made of a form and a control, such as TRingtoneForm1.ssSBPlay.bmp,
    // and leave out the window faces such as TListForm.bmp.
    QStringList files = forms.entryList({"*.*.bmp"}, QDir::Files);
    // These four strips lie one level up, beside Forms. Index 8 is the first letter after "Corvana
    // ", so only the ClipMorph product adds them.
    for (const char* own : {"pc2iphone.bmp", "iphone2pc.bmp", "pc2ipad.bmp", "ipad2pc.bmp"})
      if (product[8] == 'C') files << QString("../%1").arg(own);
    for (const QString& file : files) {
      // Animations hold twelve frames and not button states, so the comparison below does not
      // apply to them.
      if (file.contains(".GifCopy") || file.contains(".GifDelete") || file.contains(".RxGIFAnimator1"))
        continue;
      const QImage strip(forms.filePath(file));
      ASSERT_FALSE(strip.isNull()) << product << " " << file.toStdString();
      // A remainder would shift the cuts, and every image after the first would show a piece of
      // its neighbour.
      ASSERT_EQ(strip.width() % kSkinStripStates, 0) << file.toStdString();
      const int w = strip.width() / kSkinStripStates;
      EXPECT_NE(strip.copy(0, 0, w, strip.height()), strip.copy(3 * w, 0, w, strip.height()))
          << product << " " << file.toStdString();
      ++strips;
    }
  }
  EXPECT_GT(strips, 40);

  TssSkinButton convert;
  convert.SetDivNum(kSkinStripStates);
  ASSERT_TRUE(convert.LoadSkin(
      QDir(SkinsOf("Corvana iPhone Tone Forge")).filePath("Forms/TRingtoneForm1.ssSBConvert.bmp")));
  EXPECT_EQ(convert.size(), QSize(185, 48));
  const QImage strip = convert.ScaledSkin().ToImage();
  const auto face = [&convert] {
    // QImage counts pictures of different formats as unequal, so both sides of the comparisons are
    // brought to RGB888.
    QImage shot(convert.size(), QImage::Format_RGB888);
    convert.render(&shot);
    return shot;
  };
  EXPECT_EQ(face(), strip.copy(0, 0, 185, 48).convertToFormat(QImage::Format_RGB888)) << "normal: image 0";
  convert.SetEnabled(false);
  EXPECT_EQ(face(), strip.copy(3 * 185, 0, 185, 48).convertToFormat(QImage::Format_RGB888))
      << "disabled: image 3";
}

// The progress windows' animations: frames as wide as the control, cycling while animated,
// and distinct from one another so that the picture moves.
TEST(SkinAnimation, PlaysTheFramesOfItsStrip) {
  TSkinAnimation copy;
  copy.resize(420, 60);
  ASSERT_TRUE(
      copy.LoadFrames(QDir(SkinsOf("Corvana ClipMorph")).filePath("Forms/TProgressForm1.GifCopy.bmp")));
  EXPECT_EQ(copy.FrameCount(), 12);
  const QImage first = copy.FrameImage();
  copy.SetFrame(6);
  EXPECT_NE(first, copy.FrameImage()) << "the frames differ";
  // With twelve frames 13 becomes 1, and -1 below becomes 11, the last one.
  copy.SetFrame(13);
  EXPECT_EQ(copy.Frame(), 1) << "frames wrap";
  copy.SetFrame(-1);
  EXPECT_EQ(copy.Frame(), 11);

  QEventLoop loop;
  copy.SetInterval(1);
  // Starting at 0 means that frame 2 can only be reached by the animation's own steps.
  copy.SetFrame(0);
  copy.SetAnimate(true);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  // An animation that never advances ends the loop after five seconds and fails the check below,
  // instead of hanging the run.
  deadline.start(5000);
  QTimer poll;
  // The poll leaves the loop as soon as frame 2 is seen, so a working animation does not wait for
  // the deadline.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (copy.Frame() >= 2) loop.quit();
  });
  poll.start(1);
  loop.exec();
  EXPECT_GE(copy.Frame(), 2) << "it advances while animated";
  copy.SetAnimate(false);
  copy.SetFrame(0);
  EXPECT_EQ(copy.Frame(), 0);

  // With no frames there is no count to wrap by, so animating must cope with zero and FrameImage
  // gives a null picture.
  TSkinAnimation missing;
  missing.resize(420, 60);
  EXPECT_FALSE(missing.LoadFrames("no such picture.bmp"));
  EXPECT_EQ(missing.FrameCount(), 0);
  missing.SetAnimate(true);  // nothing to play, nothing breaks
  EXPECT_TRUE(missing.FrameImage().isNull());
}

}  // namespace
