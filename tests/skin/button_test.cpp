/*
 * Drives the skin buttons by calling their mouse methods directly, then checks the state, the
 * callbacks and the painted pixels that result. Pictures come from Strip(), which lays state
 * images side by side in colours that tell them apart. The table tests build a new button for each
 * case, so no press or hover carries over. The later tests follow a click into a form's modal
 * result and an action, then cover scaling, masks and hover passed along linked buttons.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "skin/ss_button.h"
#include "skin/sspublic.h"
#include "skin_fixture.h"
#include "ui/action.h"
#include "ui/action_list.h"
#include "ui/form.h"
#include "ui/message_box.h"

namespace {

using State = TssCustomButton::State;

TEST(SkinButton, StripGivesSizeAndStateImages) {
  TssSkinButton b;
  // Three images of 60 by 26 side by side make a picture 180 wide; the button takes the size of
  // one image.
  b.SetSkin(Strip(60, 26, 3));
  EXPECT_EQ(b.size(), QSize(60, 26));
  struct Case {
    const char* name;
    std::function<void(TssSkinButton&)> act;
    State state;
    int image;
  };
  const Case cases[] = {
      {"normal", [](TssSkinButton&) {}, State::Normal, 0},
      {"mouse over", [](TssSkinButton& x) { x.MouseEnter(); }, State::MouseOn, 1},
      {"pressed", [](TssSkinButton& x) { x.MouseDown(ui::mbLeft, ui::ssLeft, 3, 3); }, State::MouseDown, 2},
      {"disabled with 3 images looks normal", [](TssSkinButton& x) { x.SetEnabled(false); }, State::Disabled,
       0},
  };
  for (const auto& c : cases) {
    TssSkinButton x;
    x.SetSkin(Strip(60, 26, 3));
    c.act(x);
    EXPECT_EQ(x.CurrentState(), c.state) << c.name;
    QImage shot = x.grab().toImage();
    // Image n is painted with red n * 60 + 20, so the centre pixel tells which one was drawn: 20
    // for normal, 80 for mouse over, 140 for pressed.
    EXPECT_EQ(shot.pixelColor(30, 13).red(), c.image * 60 + 20) << c.name;
  }
}

TEST(SkinButton, MouseSequencesAndTheClickRule) {
  using Step = std::function<void(TssSkinButton&)>;
  auto down = [](ui::TMouseButton b) { return Step([b](TssSkinButton& x) { x.MouseDown(b, 0, 5, 5); }); };
  auto up = [](ui::TMouseButton b) { return Step([b](TssSkinButton& x) { x.MouseUp(b, 0, 5, 5); }); };
  auto move = [](int px, int py) { return Step([px, py](TssSkinButton& x) { x.MouseMove(0, px, py); }); };
  Step enter = [](TssSkinButton& x) { x.MouseEnter(); };
  Step leave = [](TssSkinButton& x) { x.MouseLeave(); };
  Step disable = [](TssSkinButton& x) { x.SetEnabled(false); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int clicks, downs, ups;
    State state;
  };
  // A click needs a left press that never strays outside by a move. On a 60 by 26 button, x = 61
  // or -1 cancels it for good, even after coming back, while (60, 26) still counts as inside.
  // MouseLeave alone changes the final state but not the click. OnMouseUp is reported in every
  // case, also without a click and on a disabled button.
  const Case cases[] = {
      {"press and release", {enter, down(ui::mbLeft), up(ui::mbLeft)}, 1, 1, 1, State::MouseOn},
      {"moved out before release",
       {enter, down(ui::mbLeft), move(61, 5), up(ui::mbLeft)},
       0,
       1,
       1,
       State::Normal},
      {"out and back in is not enough",
       {enter, down(ui::mbLeft), move(-1, 5), enter, move(5, 5), up(ui::mbLeft)},
       0,
       1,
       1,
       State::MouseOn},
      {"edge still inside", {enter, down(ui::mbLeft), move(60, 26), up(ui::mbLeft)}, 1, 1, 1, State::MouseOn},
      {"right button never clicks", {enter, down(ui::mbRight), up(ui::mbRight)}, 0, 1, 1, State::MouseOn},
      {"leave keeps pressed state", {enter, down(ui::mbLeft), leave, up(ui::mbLeft)}, 1, 1, 1, State::Normal},
      {"disabled ignores the release",
       {enter, down(ui::mbLeft), disable, up(ui::mbLeft)},
       0,
       1,
       1,
       State::Disabled},
  };
  for (const auto& c : cases) {
    TssSkinButton b;
    b.SetSkin(Strip(60, 26, 3));
    int clicks = 0, downs = 0, ups = 0;
    b.OnClick = [&](QWidget*) { ++clicks; };
    b.OnMouseDown = [&](QWidget*, ui::TMouseButton, ui::TShiftState, int, int) { ++downs; };
    b.OnMouseUp = [&](QWidget*, ui::TMouseButton, ui::TShiftState, int, int) { ++ups; };
    // The steps share one button in order, so each acts on the state the previous one left.
    for (auto& s : c.steps) s(b);
    EXPECT_EQ(clicks, c.clicks) << c.name;
    EXPECT_EQ(downs, c.downs) << c.name;
    EXPECT_EQ(ups, c.ups) << c.name;
    EXPECT_EQ(b.CurrentState(), c.state) << c.name;
  }
  TssSkinButton b;
  int clicks = 0;
  b.OnClick = [&](QWidget*) { ++clicks; };
  b.Click();  // not from the button's own release
  EXPECT_EQ(clicks, 0);
}

TEST(SkinButton, ModalResultAndActions) {
  ui::TForm form;
  auto* b = new TssSkinButton(&form);
  b->SetModalResult(ui::mrCancel);
  int result = -1;
  ui::TActionList list(&form);
  ui::TAction* act = list.Add("ActClose");
  int executed = 0;
  act->OnExecute = [&](ui::TAction*) { ++executed; };
  b->SetAction(act);
  // ShowModal() blocks in its own event loop, so the click is queued beforehand and runs inside
  // that loop. Made directly, it would come before the form is modal.
  QMetaObject::invokeMethod(
      &form,
      [&] {
        b->MouseDown(ui::mbLeft, ui::ssLeft, 1, 1);
        b->MouseUp(ui::mbLeft, 0, 1, 1);
      },
      Qt::QueuedConnection);
  result = form.ShowModal();
  EXPECT_EQ(result, ui::mrCancel);
  // No OnClick is set yet, so the click runs the action as well as setting the form's result.
  EXPECT_EQ(executed, 1);
  // OnClick wins over the action; the action's state drives the button.
  int clicked = 0;
  b->OnClick = [&](QWidget*) { ++clicked; };
  b->MouseDown(ui::mbLeft, ui::ssLeft, 1, 1);
  b->MouseUp(ui::mbLeft, 0, 1, 1);
  EXPECT_EQ(clicked, 1);
  // Still 1 from the modal run: the second click went to OnClick alone.
  EXPECT_EQ(executed, 1);
  act->SetEnabled(false);
  EXPECT_FALSE(b->isEnabled());
  // A button with modal result 0 gives the form 0, whatever it had.
  auto* zero = new TssSkinButton(&form);
  // A value other than mrNone is put in first, so that the check below can only pass if the click
  // overwrote it.
  form.SetModalResult(ui::mrOk);
  zero->MouseDown(ui::mbLeft, ui::ssLeft, 1, 1);
  zero->MouseUp(ui::mbLeft, 0, 1, 1);
  EXPECT_EQ(form.ModalResult(), ui::mrNone);
}

TEST(SkinButton, DivNumScalingAndMask) {
  TssSkinButton b;
  b.SetSkin(Strip(60, 26, 3));
  // Neither 5 nor 0 is taken over; the count stays at the 3 images it had.
  b.SetDivNum(5);
  EXPECT_EQ(b.DivNum(), 3);
  b.SetDivNum(0);
  EXPECT_EQ(b.DivNum(), 3);
  b.ChangeScale(120, 96);
  // The whole strip is scaled, not each image: 180 * 120 / 96 = 225, and a third of that gives the
  // button's width of 75.
  EXPECT_EQ(b.ScaledSkin().Width(), 225);
  EXPECT_EQ(b.ScaledSkin().Height(), 30);
  EXPECT_EQ(b.size(), QSize(75, 30));
  b.SetSkin(Strip(60, 26, 3));  // a later picture takes the stored ratio
  EXPECT_EQ(b.size(), QSize(75, 30));

  TssSkinButton m;
  ui::TBitmap strip = Strip(20, 10, 3);
  strip.SetPixel(0, 0, ui::clFuchsia);   // cut in image 0
  // Images are 20 wide, so x = 21 is column 1 of image 1. Were the mask made from that image too,
  // it would cut (1, 1), which must remain.
  strip.SetPixel(21, 1, ui::clFuchsia);  // in image 1: not part of the outline
  m.SetSkin(strip);
  m.SetMask(true);
  EXPECT_FALSE(m.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(m.mask().contains(QPoint(1, 1)));
  m.SetMask(false);
  // An empty region is how Qt reports a widget without a mask, not one that is fully cut away.
  EXPECT_TRUE(m.mask().isEmpty());

  TssSkinButton none;
  none.SetName("ssSBNone");
  EXPECT_EQ(none.size(), QSize(50, 30));
  EXPECT_FALSE(none.HasPicture());
}

TEST(LinkButton, CyclesAreRefusedOrEndWhereTheyBegan) {
  std::vector<QString> messages;
  // Answers the message box in place of a user, so the test does not wait on a dialog, and keeps
  // the text for checking.
  ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
    messages.push_back(r.text);
    return ui::IDOK;
  });
  TssLinkButton a, b, c;
  a.SetLinkButton(&b);
  // a already links to b, so this direct cycle is refused: one message, and b keeps no link.
  b.SetLinkButton(&a);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], QString::fromUtf8("ButtonToLink 属性不能循环指定！ "));
  EXPECT_EQ(b.ButtonToLink(), nullptr);
  b.SetLinkButton(&c);
  c.SetLinkButton(&a);  // a → b → c → a: allowed, but notifications stop after one round
  int enters = 0;
  for (TssLinkButton* x : {&a, &b, &c}) x->OnMouseEnter = [&](QWidget*) { ++enters; };
  a.MouseEnter();
  // The notification goes a, b, c and ends on returning to a, so each handler runs once; a second
  // round would count more than 3.
  EXPECT_EQ(enters, 3);
  EXPECT_TRUE(a.MouseInside() && b.MouseInside() && c.MouseInside());
  // Starting at c instead shows that the round may begin at any of these buttons and still reaches
  // the other two.
  c.MouseLeave();
  EXPECT_FALSE(a.MouseInside() || b.MouseInside() || c.MouseInside());
  // The hook refers to the local messages, so it must be removed before that vector goes out of
  // scope.
  ui::SetMessageBoxHook(nullptr);
}

}  // namespace
