/*
 * Tests the crop and mark panels in two layers. FramePanel's static functions, which find the zone
 * under a point and work out a dragged rectangle, are run from tables without a widget. Live
 * panels then get mouse events by direct calls of their handler members, and background frames as
 * BMP bytes through UpdateBkBmp, with ComposeFrame returning the picture to be shown. A drag needs
 * OnMouseDown before OnMouseMove, because the press fixes the zone that later moves act on.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <thread>

#include "skin/crop_panel_ex.h"
#include "skin/mark_panel.h"
#include "skin_fixture.h"

namespace {

// Zones count clockwise from the top left corner: 1, 3, 5 and 7 are corners, 2, 4, 6 and 8 the
// sides between them, 9 the inside and 0 the outside. With a grip of 5 the left grip covers x = 40
// to 44 and the right one 275 to 279; 280 is already outside.
TEST(FramePanel, GripZones) {
  const QRect box(40, 30, 240, 180);  // R = 280, B = 210
  struct Case {
    int x, y, zone;
  };
  const Case cases[] = {
      {40, 30, 1},  {44, 34, 1},   {45, 30, 2},   {274, 30, 2},  {275, 30, 3},  {279, 34, 3},
      {279, 35, 4}, {279, 204, 4}, {279, 205, 5}, {100, 209, 6}, {40, 209, 7},  {40, 100, 8},
      {45, 35, 9},  {274, 204, 9}, {280, 100, 0}, {39, 100, 0},  {100, 210, 0}, {100, 29, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FramePanel::ZoneAt(box, 5, c.x, c.y), c.zone) << c.x << "," << c.y;
  EXPECT_EQ(FramePanel::ZoneCursor(1), ui::crSizeNWSE);
  EXPECT_EQ(FramePanel::ZoneCursor(9), ui::crSizeAll);
  EXPECT_EQ(FramePanel::ZoneCursor(0), ui::crDefault);
  // A small rectangle keeps all nine zones with smaller grips.
  const QRect small(10, 10, 9, 9);
  // (14, 14) is only 4 pixels from the corner, so an unshrunk grip of 5 would claim the middle of
  // this 9 by 9 box as zone 1.
  EXPECT_EQ(FramePanel::ZoneAt(small, 5, 14, 14), 9);
  EXPECT_EQ(FramePanel::ZoneAt(small, 5, 10, 10), 1);
  EXPECT_EQ(FramePanel::ZoneAt(small, 5, 18, 18), 5);
  EXPECT_EQ(FramePanel::ZoneAt(QRect(0, 0, 2, 2), 5, 1, 1), 9);
}

TEST(FramePanel, DragClamps) {
  const QSize panel(320, 240);
  struct Case {
    const char* name;
    int zone;
    QRect box;
    int dx, dy;
    QRect result;
  };
  // A side grip moves its own side and leaves the opposite one alone. In the first case the right
  // side stays at 280, so the least width of 15 puts the left side at 265. Moving keeps the size:
  // 320 - 240 = 80 is the furthest left edge. A box already narrower than 15 must not be widened
  // out of the panel: the one at x = 310 would end at 325, so it keeps its 10 pixels.
  const Case cases[] = {
      {"left grip right stops at 15", 8, QRect(40, 30, 240, 180), 500, 0, QRect(265, 30, 15, 180)},
      {"left grip past the edge", 8, QRect(40, 30, 240, 180), -100, 0, QRect(0, 30, 280, 180)},
      {"right grip past the edge", 4, QRect(40, 30, 240, 180), 100, 0, QRect(40, 30, 280, 180)},
      {"bottom grip up stops at 15", 6, QRect(40, 30, 240, 180), 0, -500, QRect(40, 30, 240, 15)},
      {"corner moves both sides", 1, QRect(40, 30, 240, 180), -10, 20, QRect(30, 50, 250, 160)},
      {"move keeps size at the edges", 9, QRect(40, 30, 240, 180), 500, -500, QRect(80, 0, 240, 180)},
      {"outside moves nothing", 0, QRect(40, 30, 240, 180), 30, 30, QRect(40, 30, 240, 180)},
      {"narrow box at the edge stays inside", 8, QRect(0, 30, 10, 180), 4, 0, QRect(0, 30, 10, 180)},
      {"narrow box right side stays", 4, QRect(310, 30, 10, 180), -4, 0, QRect(310, 30, 10, 180)},
      {"box outside is pulled back", 8, QRect(-5, 30, 10, 180), 3, 0, QRect(0, 30, 5, 180)},
      {"box larger than panel does not move", 9, QRect(0, 0, 400, 240), 10, 0, QRect(0, 0, 400, 240)},
  };
  for (const auto& c : cases) {
    QRect r = FramePanel::DragRect(c.zone, c.box, panel, c.dx, c.dy, 5);
    EXPECT_EQ(r, c.result) << c.name;
    // A box wider than the panel can never lie inside it.
    if (c.box.width() <= panel.width()) {
      EXPECT_TRUE(QRect(QPoint(0, 0), panel).contains(r)) << c.name;
    }
  }
}

struct PanelFixture : ::testing::Test {
  static QByteArray Frame(int w, int h, ui::TColor c) { return Picture(w, h, c).SaveToBmp(); }
};

TEST_F(PanelFixture, CropDimsOutsideTheRectangle) {
  TCropPanelEx p;
  p.resize(320, 240);
  p.SetColor(ui::clBlack);
  p.fSetCropLeft(40);
  p.fSetCropTop(30);
  p.fSetCropWidth(240);
  p.fSetCropHeight(180);
  ui::TBitmap frame = Picture(320, 240, ui::clWhite);
  frame.SetPixel(0, 0, ui::RGB(200, 100, 0));
  p.UpdateBkBmp(frame.SaveToBmp());
  struct Case {
    int transparent;
    ui::TColor outside;
  };
  // The percentage is how much of the frame shows over the panel's colour: white at 75 over black
  // gives 255 * 75 / 100 = 191.
  for (Case c : {Case{75, ui::RGB(191, 191, 191)}, Case{0, ui::clBlack}, Case{100, ui::clWhite}}) {
    p.fSetTransparent(c.transparent);
    ui::TBitmap shown = p.ComposeFrame();
    ASSERT_FALSE(shown.Empty());
    EXPECT_EQ(shown.Pixel(10, 100), c.outside) << c.transparent;
    EXPECT_EQ(shown.Pixel(100, 100), ui::clWhite) << c.transparent;
  }
  p.fSetTransparent(75);
  EXPECT_EQ(p.ComposeFrame().Pixel(0, 0), ui::RGB(150, 75, 0));  // upright: the top-left pixel stays top-left
  // Values outside 0 to 100 wrap round the 101 possible ones: -1 + 101 = 100 and 150 - 101 = 49.
  p.fSetTransparent(-1);
  EXPECT_EQ(p.Transparent(), 100);
  p.fSetTransparent(150);
  EXPECT_EQ(p.Transparent(), 49);
  // The stored frame is still 320 wide, and one that does not match the panel is not shown.
  p.resize(330, 240);
  EXPECT_TRUE(p.ComposeFrame().Empty());
}

TEST_F(PanelFixture, FrameFromAnotherThreadRepaintsOnTheMainThread) {
  TMarkPanel p;
  p.resize(64, 48);
  std::thread worker([&] { p.UpdateBkBmp(Frame(64, 48, ui::RGB(1, 2, 3))); });
  worker.join();
  ui::TBitmap shown = p.ComposeFrame();
  ASSERT_FALSE(shown.Empty());
  EXPECT_EQ(shown.Pixel(5, 5), ui::RGB(1, 2, 3));
  QEventLoop loop;
  // Posted events run in the order they were posted, so a repaint request queued by the worker is
  // handled before this quit.
  QMetaObject::invokeMethod(
      &loop, [&] { loop.quit(); }, Qt::QueuedConnection);
  loop.exec();  // the queued repaint request runs without harm
}

TEST_F(PanelFixture, DraggingRaisesDragEventsEvenOutside) {
  TCropPanelEx p;
  p.resize(320, 240);
  p.SetBox(QRect(40, 30, 240, 180));
  int drags = 0;
  p.OnDragCrop = [&](FramePanel*) { ++drags; };
  p.OnMouseDown(&p, ui::mbLeft, ui::ssLeft, 5, 5);  // outside the rectangle
  EXPECT_EQ(p.HitZone(), 0);
  // A drag that began in zone 0 still raises OnDragCrop but leaves the rectangle alone.
  p.OnMouseMove(&p, ui::ssLeft, 50, 50);
  EXPECT_EQ(drags, 1);
  EXPECT_EQ(p.CropLeft(), 40);
  p.OnMouseUp(&p, ui::mbLeft, 0, 50, 50);
  p.OnMouseDown(&p, ui::mbLeft, ui::ssLeft, 100, 100);  // inside: move
  EXPECT_EQ(p.HitZone(), 9);
  EXPECT_EQ(ui::ScreenCursor::Get(), ui::crSizeAll);
  p.OnMouseMove(&p, ui::ssLeft, 90, 95);
  // The pointer went 10 left and 5 up from (100, 100), and so did the box.
  EXPECT_EQ(QRect(p.CropLeft(), p.CropTop(), p.CropWidth(), p.CropHeight()), QRect(30, 25, 240, 180));
  p.OnMouseMove(&p, 0, 400, 400);  // no button: the drag ends, the cursor follows the zone
  EXPECT_FALSE(p.Dragging());
  EXPECT_EQ(ui::ScreenCursor::Get(), ui::crDefault);
}

TEST_F(PanelFixture, MarkPanelSwitchesItsHandlers) {
  TMarkPanel p;
  p.resize(100, 100);
  EXPECT_FALSE(p.OnPaint || p.OnMouseDown || p.OnMouseMove || p.OnMouseUp);
  p.fSetEnableMark(true);
  EXPECT_TRUE(p.OnPaint && p.OnMouseDown && p.OnMouseMove && p.OnMouseUp);
  // Switching off must clear a handler that the owner has put in, not just the panel's own.
  p.OnMouseDown = [](FramePanel*, ui::TMouseButton, ui::TShiftState, int, int) {};
  p.fSetEnableMark(false);
  EXPECT_FALSE(p.OnPaint || p.OnMouseDown || p.OnMouseMove || p.OnMouseUp);
  EXPECT_FALSE(p.EnableMark());
  p.fSetMarkWidth(20);
  EXPECT_EQ(p.MarkWidth(), 20);
}

}  // namespace
