/*
 * Checks how a preview request becomes the record handed to the preview module, and how frames,
 * sound and log text come back through the wrapper. The Preview fixture fills one valid request,
 * which a test alters before it calls Open. The fake module keeps what it received in a shared
 * script, and the test reads it there. Module callbacks are called directly on the wrapper, so no
 * media is decoded. Two free functions that compute picture sizes are tested on their own first.
 */
#include "courier/jobs/ringtone/preview_wrapper.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cstring>
#include <memory>

#include "convert_test_support.h"
#include "courier/jobs/medialist/mui_item_info.h"
#include "fake_modules.h"
#include "skin/crop_panel_ex.h"
#include "skin/mark_panel.h"

namespace {

// At 320 x 300 and 16:9 the full width needs 320 * 9 / 16 = 180 rows, which fit. At 400 x 150 and
// 4:3 it would need 300, so the height decides and the width becomes 150 * 4 / 3 = 200.
TEST(FitToAspect, FitsWidthFirstThenHeightAndRounds) {
  struct Case {
    int w, h, aw, ah, wantW, wantH;
  } cases[] = {
      {320, 240, 4, 3, 320, 240},   // exact
      {320, 300, 16, 9, 320, 180},  // width-bound
      {400, 150, 4, 3, 200, 150},   // height-bound
      {103, 77, 4, 3, 100, 76},     // 103 x 77.25 -> 102.66 x 77 -> rounded down
      {320, 240, 0, 0, 320, 240},   // no aspect: the area itself
  };
  for (const Case& c : cases) {
    const FittedSize size = FitToAspect(c.w, c.h, c.aw, c.ah);
    EXPECT_EQ(size.width, c.wantW) << c.w << "x" << c.h << " at " << c.aw << ":" << c.ah;
    EXPECT_EQ(size.height, c.wantH) << c.w << "x" << c.h << " at " << c.aw << ":" << c.ah;
  }
}

// The width goes to the nearest multiple of eight, with the midpoint going up: 323 is 3 above 320
// and drops back, 324 is 4 above and rises to 328.
TEST(MainFrameSize, RoundsWidthToEightAndHeightToEven) {
  EXPECT_EQ(MainFrameSize(323, 241).width, 320);
  EXPECT_EQ(MainFrameSize(324, 241).width, 328);
  EXPECT_EQ(MainFrameSize(324, 241).height, 240);
  EXPECT_EQ(MainFrameSize(320, 240).width, 320);
}

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    item.sourcePath = u"/media/clip.mp4";
    CIInput& input = item.taskView.input;
    input.rangeStart = 3;
    input.rangeLength = 4;
    input.audioStreamId = 0x1100;
    input.probe.duration = 10;
    input.probe.videoCount = 1;
    input.probe.width = 322;
    input.probe.height = 241;
    input.probe.aspectWidth = 16;
    input.probe.aspectHeight = 9;
    request.item = &item;
    request.aspectWidth = 4;
    request.aspectHeight = 3;
    // Left, top, right and bottom, not a width and height: 330 - 10 = 320 by 260 - 20 = 240,
    // exactly 4:3.
    request.area = {10, 20, 330, 260};
    request.videoParent = &parent;
  }
  PreviewScript& script() { return FakePreviewModule::Script(); }

  DialogSandbox sandbox;
  FakeModules modules;
  MuiItemInfo item;
  QWidget parent;
  PreviewRequest request;
  // Declared last and so destroyed first, while the module registration, the item and the parent
  // widget still exist.
  PreviewWrapper wrapper;
};

TEST_F(Preview, OpenFillsTheRecordAndPlacesTheDisplay) {
  TMarkPanel mark(&parent);
  TCropPanelEx crop(&parent);
  request.markPanel = &mark;
  request.cropEnabled = true;
  request.cropArea = {0, 0, 200, 200};
  request.cropPanel = &crop;
  request.mainFrame = true;
  ASSERT_TRUE(wrapper.Open(request));
  ASSERT_EQ(script().opened.size(), 1u);
  const PreviewOpenRecord& record = script().opened[0];
  const FfPreviewEvent* events = record.events;  // a packed field: read by value
  EXPECT_EQ(events, static_cast<FfPreviewEvent*>(&wrapper));
  EXPECT_EQ(record.mark, 1);
  EXPECT_EQ(record.displayWidth, 320);
  EXPECT_EQ(record.displayHeight, 240);
  EXPECT_EQ(record.recordVersion, 1);
  EXPECT_EQ(record.crop, 1);
  EXPECT_EQ(record.cropWidth, 200);  // 16:9 in 200 x 200
  EXPECT_EQ(record.cropHeight, 112);
  EXPECT_EQ(record.mainWidth, 320);
  EXPECT_EQ(record.mainHeight, 240);
  EXPECT_STREQ(record.input.path, "/media/clip.mp4");
  EXPECT_EQ(record.input.audioStreamId, 0x1100);
  EXPECT_EQ(mark.geometry(), QRect(10, 20, 320, 240));
  // The 112 rows are centred in the 200 high crop area: (200 - 112) / 2 = 44.
  EXPECT_EQ(crop.geometry(), QRect(0, 44, 200, 112));
  // The parent is not shown here, so isVisible would be false in any case; isHidden tells whether
  // the panel itself was shown.
  EXPECT_FALSE(mark.isHidden());
  EXPECT_FALSE(crop.isHidden());
  EXPECT_NE(wrapper.GetModule(), nullptr);
  // The module's opening log goes; only what comes after stays.
  EXPECT_EQ(wrapper.LogText(), "");
}

TEST_F(Preview, WholeFileOrTrimmedRange) {
  ASSERT_TRUE(wrapper.Open(request));
  // The same request is opened twice: untrimmed it covers the probed 10 s from 0, trimmed it takes
  // the item's own range.
  request.trimmed = true;
  ASSERT_TRUE(wrapper.Open(request));
  ASSERT_EQ(script().opened.size(), 2u);
  EXPECT_DOUBLE_EQ(script().opened[0].input.rangeStart, 0);
  EXPECT_DOUBLE_EQ(script().opened[0].input.rangeLength, 10);
  EXPECT_DOUBLE_EQ(script().opened[1].input.rangeStart, 3);
  EXPECT_DOUBLE_EQ(script().opened[1].input.rangeLength, 4);
  // The second open replaced the first module.
  EXPECT_EQ(script().alive, 1);
}

TEST_F(Preview, AudioOnlySourceHidesTheDisplayAndCropPanel) {
  item.taskView.input.probe.videoCount = 0;
  TCropPanelEx crop(&parent);
  request.cropEnabled = true;
  request.cropArea = {0, 0, 100, 100};
  request.cropPanel = &crop;
  // A top-level widget starts out hidden, so without this the check on the parent would pass even
  // if Open did nothing.
  parent.show();
  ASSERT_TRUE(wrapper.Open(request));
  EXPECT_TRUE(parent.isHidden());
  EXPECT_TRUE(crop.isHidden());
}

TEST_F(Preview, FailedOpenKeepsThePreviousModule) {
  ASSERT_TRUE(wrapper.Open(request));
  I_FfPreview* first = wrapper.GetModule();
  script().openResult = false;
  EXPECT_FALSE(wrapper.Open(request));
  EXPECT_EQ(wrapper.GetModule(), first);
  // One live module means that the one which failed to open was released and the earlier one kept.
  EXPECT_EQ(script().alive, 1);
}

TEST_F(Preview, MissingModuleOrOverlongPathFails) {
  item.sourcePath = std::u16string(600, u'a');
  EXPECT_FALSE(wrapper.Open(request));
  // The path is refused before the module's open is reached, so nothing is recorded.
  EXPECT_TRUE(script().opened.empty());
  item.sourcePath = u"/media/clip.mp4";
  modules.preview.reset();
  EXPECT_FALSE(wrapper.Open(request));
  EXPECT_EQ(wrapper.GetModule(), nullptr);
}

TEST_F(Preview, AudioFormatNeedsAllThreeValues) {
  std::int32_t channels = 0, rate = 0, bits = 0;
  EXPECT_FALSE(wrapper.GetAudioFormat(channels, rate, bits));
  // The callback takes rate, channels, bits, while the getter hands back channels, rate, bits.
  wrapper.OnAudioFormat(44100, 2, 16);
  ASSERT_TRUE(wrapper.GetAudioFormat(channels, rate, bits));
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(bits, 16);
  wrapper.OnAudioFormat(44100, 0, 16);
  EXPECT_FALSE(wrapper.GetAudioFormat(channels, rate, bits));
}

TEST_F(Preview, SamplesGoToTheReceiverUntilClose) {
  int received = 0;
  EXPECT_TRUE(wrapper.SetSampleReceiver([&](const std::uint8_t*, std::int32_t bytes) { received += bytes; }));
  const std::uint8_t block[8] = {};
  wrapper.OnAudioSamples(block, 8);
  EXPECT_EQ(received, 8);
  wrapper.Close();
  // Close drops the receiver too, so a late block is ignored and the total stays at 8.
  wrapper.OnAudioSamples(block, 8);
  EXPECT_EQ(received, 8);
  EXPECT_FALSE(wrapper.SetSampleReceiver(nullptr));
}

TEST_F(Preview, FramesOfTheOpenSizeReachThePanelsOthersAreDropped) {
  TMarkPanel mark(&parent);
  request.markPanel = &mark;
  request.mainFrame = true;
  ASSERT_TRUE(wrapper.Open(request));
  std::vector<std::uint8_t> frame(320 * 240 * 3, 0x40);
  wrapper.OnFrame(frame.data(), 100);  // a short frame fills the start
  EXPECT_TRUE(wrapper.FrameReady());
  wrapper.OnMarkFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
  EXPECT_EQ(mark.ComposeFrame().Width(), 320);
  // 360,000 bytes, against the 230,400 that a 320 x 240 picture of three bytes per pixel holds.
  std::vector<std::uint8_t> tooBig(400 * 300 * 3, 0);
  wrapper.OnCropFrame(tooBig.data(), static_cast<std::int32_t>(tooBig.size()));  // no crop stream
  wrapper.OnMarkFrame(tooBig.data(), static_cast<std::int32_t>(tooBig.size()));  // does not fit
  EXPECT_EQ(wrapper.FrameImage().size(), 54 + 320 * 240 * 3);
}

TEST_F(Preview, CloseWritesTheLogEachTime) {
  ASSERT_TRUE(wrapper.Open(request));
  wrapper.OnLog("played\n");
  wrapper.Close();
  EXPECT_EQ(script().closes, 1);
  EXPECT_EQ(wrapper.GetModule(), nullptr);
  EXPECT_EQ(ReadFile(sandbox.Path("logs.log")), "played\n");
  WriteFile(sandbox.Path("logs.log"), "changed");
  // The module is already gone and is not closed again, but the log text outlives it and replaces
  // the changed file.
  wrapper.Close();
  EXPECT_EQ(script().closes, 1);
  EXPECT_EQ(ReadFile(sandbox.Path("logs.log")), "played\n");
}

}  // namespace
