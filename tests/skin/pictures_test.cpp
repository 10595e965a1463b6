#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "skin/sspublic.h"
#include "skin_fixture.h"

namespace {

QString SkinsOf(const char* product) {
  return QDir(SUITE_BUNDLE_DIR).filePath(QString("sys/soft/%1/Skins").arg(product));
}

TEST(Pictures, NamedPicturesAtTheirSizes) {
  struct Case {
    const char* product;
    const char* file;
    int width, height;
  };
  const Case cases[] = {
      {"Corvana ClipMorph", "about.bmp", 417, 265},
      {"Corvana iPhone Tone Forge", "about.bmp", 417, 265},
      {"Corvana ClipMorph", "cprogress.bmp", 434, 12},
      {"Corvana iPhone Tone Forge", "cprog.bmp", 620, 8},
      {"Corvana iPhone Tone Forge", "pprog.bmp", 526, 8},
      {"Corvana iPhone Tone Forge", "slide.bmp", 45, 15},
      {"Corvana ClipMorph", "slide.bmp", 45, 15},
      {"Corvana ClipMorph", "start.bmp", 450, 260},
      {"Corvana ClipMorph", "pc2iphone.bmp", 240, 56},
      {"Corvana ClipMorph", "ipad2pc.bmp", 240, 56},
      {"Corvana ClipMorph", "blue.png", 12, 12},
      {"Corvana ClipMorph", "iPod Common.png", 120, 180},
      {"Corvana ClipMorph", "iPod Video(iPod 5G).png", 120, 180},
      {"Corvana iPhone Tone Forge", "Forms/TRingtoneForm1.bmp", 662, 681},
      {"Corvana ClipMorph", "Forms/TRingtoneForm1.bmp", 670, 527},
      {"Corvana iPhone Tone Forge", "Forms/TRingtoneForm1.ssSBConvert.bmp", 555, 48},
      {"Corvana ClipMorph", "Forms/TRingtoneForm1.ssSBPlay.bmp", 177, 62},
      {"Corvana ClipMorph", "Forms/TRipDlg_Form1.bmp", 530, 559},
      {"Corvana iPhone Tone Forge", "Forms/TRingtoneConvert_Form1.bmp", 533, 458},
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
  ASSERT_TRUE(Sspublic::PaintRegion(&form, &outline) || !form.mask().isEmpty());
  if (outline.isEmpty()) outline = form.mask();
  EXPECT_EQ(form.size(), QSize(662, 681));
  EXPECT_FALSE(outline.contains(QPoint(0, 0)));
  EXPECT_FALSE(outline.contains(QPoint(661, 680)));
  EXPECT_TRUE(outline.contains(QPoint(331, 340)));
  EXPECT_TRUE(outline.contains(QPoint(0, 340)));
  // No almost-magenta fringe: every pixel is either cut or clearly not magenta.
  const ui::TBitmap& g = skin->Glyph();
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x) {
      ui::TColor c = g.Pixel(x, y);
      if (c == ui::clFuchsia) continue;
      bool nearMagenta = ui::GetRValue(c) > 200 && ui::GetBValue(c) > 200 && ui::GetGValue(c) < 60;
      ASSERT_FALSE(nearMagenta) << x << "," << y;
    }
}

TEST(Pictures, ButtonStripsGiveButtonsOfTheFormsSizes) {
  TssSkinButton play;
  ASSERT_TRUE(play.LoadSkin(
      QDir(SkinsOf("Corvana iPhone Tone Forge")).filePath("Forms/TRingtoneForm1.ssSBPlay.bmp")));
  play.SetMask(true);
  EXPECT_EQ(play.size(), QSize(53, 52));
  EXPECT_FALSE(play.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(play.mask().contains(QPoint(26, 26)));
}

}  // namespace
