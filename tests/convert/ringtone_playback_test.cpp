// The preview playback of the ringtone windows over the fake preview module: where the slider
// stands, when playback ends, and where the slider seeks.
#include "courier/jobs/ringtone/ringtone_playback.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <vector>

#include "courier/jobs/medialist/mui_item_info.h"
#include "fake_modules.h"
#include "platform/temp_folder.h"
#include "skin/skin_process.h"

namespace {

// A 30-second item trimmed to 10 s from 10 s on.
MuiItemInfo TrimmedItem() {
  MuiItemInfo item;
  item.taskView.input.probe.duration = 30;
  item.taskView.input.probe.audioCount = 1;
  item.taskView.input.rangeStart = 10;
  item.taskView.input.rangeLength = 10;
  return item;
}

class PlaybackTest : public ::testing::Test {
 protected:
  // A slider of 100 pixels, with a knob whose centre shows the position, set up as the windows do.
  void SetUp() override {
    const QString knob = QString::fromStdString(folder.path() + "/knob.bmp");
    QImage picture(8, 12, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(knob, "BMP"));
    slider.setGeometry(0, 0, 100, 12);
    slider.SetImage3(knob);
    slider.SetExtRange(0, 100);
    slider.SetImage2Range(0, 100);
    slider.SetFreeMode(true);
    area.setGeometry(5, 6, 36, 24);
  }
  PreviewScript& preview() { return FakePreviewModule::Script(); }

  platform::TempFolder folder;
  FakeModules modules;
  QWidget window;
  TSkinProcess slider{&window};
  QWidget area{&window};
  MuiItemInfo item = TrimmedItem();
  RingtonePlayback playback;
};

TEST_F(PlaybackTest, ThePositionMovesTheSliderOverTheWholeFileOrEndsThePlay) {
  struct Case {
    const char* name;
    bool trimmed;
    double position;
    std::int32_t result;  // of the module's position read
    bool stops;
    int slider;  // when it goes on
  };
  const Case cases[] = {
      {"whole file, halfway", false, 15, 0, false, 50},
      {"whole file, a fraction is cut", false, 29.9, 0, false, 99},
      {"whole file, at its end", false, 30, 0, true, 0},
      {"whole file, a read error", false, 3, 1, true, 0},
      {"trimmed, inside the range shows the share of the whole file", true, 19, 0, false, 63},
      {"trimmed, at the range's end", true, 20, 0, true, 0},
      {"trimmed, past the range's end", true, 25, 0, true, 0},
  };
  for (const Case& c : cases) {
    preview() = PreviewScript();
    ASSERT_TRUE(playback.Start(&item, c.trimmed, &area, &slider)) << c.name;
    EXPECT_DOUBLE_EQ(playback.End(), c.trimmed ? 20 : 30) << c.name;
    EXPECT_FALSE(area.isVisible()) << c.name;
    EXPECT_EQ(preview().plays, 1) << c.name;
    preview().position = c.position;
    preview().positionResult = c.result;
    int stops = 0;
    playback.ShowPosition(&slider, [&] {
      ++stops;
      playback.Close();
      slider.Setprocess(0);
    });
    EXPECT_EQ(stops, c.stops ? 1 : 0) << c.name;
    EXPECT_EQ(slider.Getprocess(), c.slider) << c.name;
    EXPECT_TRUE(preview().seeks.empty()) << c.name << ": the timer's own moves seek";
    playback.Close();
  }
}

TEST_F(PlaybackTest, TheSliderSeeksInWholeSecondsOfTheWholeFile) {
  struct Case {
    int position;
    std::int32_t seconds;
  };
  const Case cases[] = {{0, 0}, {20, 6}, {33, 9}, {50, 15}, {99, 29}, {100, 30}};
  ASSERT_TRUE(playback.Start(&item, true, &area, &slider));
  preview().seeks.clear();
  std::vector<std::int32_t> expected;
  for (const Case& c : cases) {
    playback.Seek(c.position);
    expected.push_back(c.seconds);
  }
  EXPECT_EQ(preview().seeks, expected);
  playback.Close();
  playback.Seek(50);  // nothing open: no seek
  EXPECT_EQ(preview().seeks, expected);
}

TEST_F(PlaybackTest, AFailedOpenPlaysNothing) {
  preview().openResult = false;
  EXPECT_FALSE(playback.Start(&item, false, &area, &slider));
  EXPECT_EQ(playback.Module(), nullptr);
  EXPECT_EQ(preview().plays, 0);
  playback.Pause();
  playback.Resume();
  int stops = 0;
  playback.ShowPosition(&slider, [&] { ++stops; });
  EXPECT_EQ(stops, 0);
  EXPECT_FALSE(playback.Start(nullptr, false, &area, &slider));
}

}  // namespace
