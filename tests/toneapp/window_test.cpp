// The main window offscreen and the about box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <mutex>

#include "courier/jobs/medialist/mui_item_info.h"
#include "platform/shell_open.h"
#include "platform/temp_folder.h"
#include "skin/skin_process.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "tone/app/about_form.h"
#include "tone/app/ringtone_form.h"
#include "tone_fixture.h"
#include "ui/action.h"
#include "ui/application.h"
#include "ui/mask_edit.h"
#include "ui/message_box.h"

using namespace tonetest;

namespace {

// The slider begins at x = 76 and is 506 pixels long. The left cut button touches its mark with
// its right edge, so it sits at kL + offset - kCutWidth; the right one touches with its left edge
// and rests at kL + kW, which is 582.
constexpr int kL = 76;
constexpr int kW = 506;
constexpr int kCutWidth = 23;

// --- the main window -----------------------------------------------------------------------

class WindowTest : public RingtoneWindowTest {
 protected:
  void SetUp() override {
    // Comes before the window is made, so that a box raised by the constructor is recorded and
    // answered too.
    RecordBoxes(ui::IDOK);
    form_ = std::make_unique<TRingtoneForm1>();
  }
  void TearDown() override {
    // The window goes first, while the box hook still answers for it. form_ is inherited and would
    // otherwise outlive environment_, since members of the derived class are destroyed before
    // those of its base. TakeBoxes then empties the record for the next test.
    form_.reset();
    ui::SetMessageBoxHook({});
    TakeBoxes();
  }

  ScopedEnvironment environment_{BundleDataFolder()};
};

TEST_F(WindowTest, StartsEmptyWithEditingDisabledAndAnOutputFolder) {
  // Each of these needs an item in the list. The stop button is disabled but stays visible, while
  // the cancel button is hidden and the convert button shown.
  for (const char* name : {"ssSBPlay", "ssSBLimitPlay", "ssSBCutLeft", "ssSBCutRight", "ssSBConvert",
                           "btnRename", "btnClearAll", "edtTrimStart", "edtTrimEnd", "ssSBMyStop"})
    EXPECT_FALSE(Enabled(name)) << name;
  EXPECT_TRUE(Visible("ssSBMyStop"));
  EXPECT_FALSE(Visible("ssSBCancel"));
  EXPECT_TRUE(Visible("ssSBConvert"));
  EXPECT_FALSE(Visible("ssSBPlayPause"));
  EXPECT_FALSE(Visible("ssSBLimitPlayPause"));
  const QString folder = form_->OutputFolder();
  EXPECT_TRUE(folder.endsWith("/Corvana Studio/Ringtones/")) << folder.toStdString();
  // The default output folder is already on disk once the window is built, without a conversion
  // having run.
  EXPECT_TRUE(Exists(folder.toStdString()));
  EXPECT_EQ(form_->VstListGetPopupMenu(), nullptr);
  EXPECT_EQ(U8(form_->RingtoneProfile().FormatExt), ".m4r");
  EXPECT_EQ(form_->RingtoneProfile().AudioBitRate, 64000);
  EXPECT_EQ(form_->Tree().HeaderColumnCount(), 4);
  // Draws offscreen without a phone layer or a list.
  form_->show();
  ui::Application::ProcessMessages();
  form_->close();
}

TEST_F(WindowTest, PhoneControlsFollowThePhone) {
  form_->AttachMedium(Medium());
  EXPECT_FALSE(Enabled("cbExport"));
  EXPECT_FALSE(Enabled("CheckList"));
  // Read instead of assumed, so the test holds whichever way the box starts. A click on the label
  // must leave it alone while no phone is there and flip it once one is.
  const bool checked = form_->ExportBox()->isChecked();
  form_->lblExportClick();
  EXPECT_EQ(form_->ExportBox()->isChecked(), checked);

  SimulatedPhone phone;
  ASSERT_TRUE(phone.Attach());
  // The controls are checked only after the message loop has run, because the phone's arrival may
  // still be waiting there. The same goes for its departure below.
  ui::Application::ProcessMessages();
  EXPECT_TRUE(Enabled("cbExport"));
  EXPECT_TRUE(Enabled("CheckList"));
  form_->lblExportClick();
  EXPECT_NE(form_->ExportBox()->isChecked(), checked);
  phone.Detach();
  ui::Application::ProcessMessages();
  EXPECT_FALSE(Enabled("cbExport"));
  form_.reset();  // leaves the medium before the phone goes
}

TEST_F(WindowTest, AddsSoundOnceAndTrimsTheCurrentItem) {
  const Media& media = GetMedia();
  ASSERT_TRUE(Exists(media.tone30Wav));
  // A picture without sound is skipped silently.
  EXPECT_FALSE(form_->AddInputFiles({U16(media.videoOnlyMp4)}));
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(form_->Tree().RootNodeCount(), 0u);

  ASSERT_TRUE(form_->AddInputFiles({U16(media.tone30Wav)}));
  // Adding the same path again returns false and names the file in a box. The video without sound
  // also returned false, but showed none.
  EXPECT_FALSE(form_->AddInputFiles({U16(media.tone30Wav)}));
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"Add Files: " + media.tone30Wav + " exists!"}));
  EXPECT_EQ(form_->Tree().RootNodeCount(), 1u);
  for (const char* name :
       {"ssSBPlay", "ssSBLimitPlay", "ssSBCutLeft", "ssSBConvert", "edtTrimStart", "btnClearAll"})
    EXPECT_TRUE(Enabled(name)) << name;
  EXPECT_EQ(form_->TrimStartEdit()->Text().toStdString(), "00:00:00");
  EXPECT_EQ(form_->TrimEndEdit()->Text().toStdString(), "00:00:30");
  EXPECT_NE(form_->VstListGetPopupMenu(), nullptr);

  MuiItemInfo* item = form_->CurrentItem();
  ASSERT_NE(item, nullptr);
  form_->TrimStartEdit()->SetText("00:00:10");
  form_->TrimEndEdit()->SetText("00:00:20");
  // Only the start is applied by a call, yet the range follows both texts: 10 to 20 seconds gives
  // a start of 10 and a length of 10.
  form_->ApplyTrimStartText();
  EXPECT_NEAR(item->taskView.input.rangeStart, 10, 1e-9);
  EXPECT_NEAR(item->taskView.input.rangeLength, 10, 1e-9);
  // 10 of 30 seconds along 506 pixels is 168.666, so the button belongs at 76 + 168.666 - 23 =
  // 221.666, and the cast cuts that to 221.
  EXPECT_EQ(form_->CutLeft()->x(), static_cast<int>(kL + 168.666 - kCutWidth));
  EXPECT_EQ(form_->Tree().GetText(form_->Tree().GetFirst(), 2).toStdString(), "00:00:10");
  // Five minutes lies past the end of a 30 second sound, so the end is pulled back to 00:00:30 and
  // the text is rewritten to match.
  form_->TrimEndEdit()->SetText("00:05:00");
  form_->ApplyTrimEndText();
  EXPECT_EQ(form_->TrimEndEdit()->Text().toStdString(), "00:00:30");

  // A second item takes the focus; coming back shows the first one's range again.
  ASSERT_TRUE(form_->AddInputFiles({U16(media.tone3Wav)}));
  EXPECT_EQ(form_->TrimEndEdit()->Text().toStdString(), "00:00:03");
  form_->Tree().ClearSelection();
  form_->Tree().SetFocusedNode(form_->Tree().GetFirst());
  EXPECT_EQ(form_->TrimStartEdit()->Text().toStdString(), "00:00:10");
  EXPECT_EQ(form_->TrimEndEdit()->Text().toStdString(), "00:00:30");

  // Unchecking and checking reach every node.
  form_->ActUnCheckAllExecute();
  EXPECT_EQ(form_->Tree().GetFirst()->checkState, ui::csUncheckedNormal);
  form_->ActCheckAllExecute();
  EXPECT_EQ(form_->Tree().GetFirst()->checkState, ui::csCheckedNormal);

  // Removing the first focuses its next sibling; removing the last empties everything.
  form_->Tree().SetSelected(form_->Tree().GetFirst(), true);
  form_->ActRemoveExecute();
  ASSERT_EQ(form_->Tree().RootNodeCount(), 1u);
  EXPECT_EQ(form_->Tree().FocusedNode(), form_->Tree().GetFirst());
  // The next sibling is selected as well as focused, which is why the second removal works without
  // selecting anything first.
  EXPECT_TRUE(ui::TVirtualStringTree::Selected(form_->Tree().GetFirst()));
  form_->ActRemoveExecute();
  EXPECT_EQ(form_->Tree().RootNodeCount(), 0u);
  EXPECT_EQ(form_->CurrentItem(), nullptr);
  // An empty masked edit keeps only its literals.
  EXPECT_EQ(form_->TrimStartEdit()->Text().toStdString(), "::");
  EXPECT_EQ(form_->TrimEndEdit()->Text().toStdString(), "::");
  EXPECT_FALSE(Enabled("ssSBCutLeft"));
  EXPECT_FALSE(Enabled("btnClearAll"));
  // With no item left, the marks go back to the full slider, from 0 over all 506 pixels.
  EXPECT_DOUBLE_EQ(form_->Marks().MarkStart(), 0);
  EXPECT_DOUBLE_EQ(form_->Marks().MarkWidth(), kW);
}

TEST_F(WindowTest, OnlyTheRemovalOfAMediumFromAVolumeCounts) {
  const Media& media = GetMedia();
  ASSERT_TRUE(form_->AddInputFiles({U16(media.tone30Wav)}));
  // Each message differs from the one that counts in a single field: the event, the device type or
  // the media flag. All three must match before the window looks for discs to drop.
  const DeviceChangeMessage ignored[] = {
      {0x8000, DBT_DEVTYP_VOLUME, 0xFFFFFFFF, DBTF_MEDIA},
      {DBT_DEVICEREMOVECOMPLETE, 5, 0xFFFFFFFF, DBTF_MEDIA},
      {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME, 0xFFFFFFFF, 0},
  };
  for (const DeviceChangeMessage& message : ignored) form_->WMDeviceChange(message);
  EXPECT_EQ(form_->Tree().RootNodeCount(), 1u);
  // A disc taken out whose files are not listed leaves the list.
  form_->WMDeviceChange({DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME, 0xFFFFFFFF, DBTF_MEDIA});
  EXPECT_EQ(form_->Tree().RootNodeCount(), 1u);
  EXPECT_TRUE(Enabled("ssSBCutLeft"));
}

TEST_F(WindowTest, DraggingACutButtonMovesItAndTheItemsRange) {
  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone30Wav)}));
  TssSkinButton* left = form_->CutLeft();
  EXPECT_EQ(left->x(), kL - kCutWidth);
  // Mouse positions are relative to the button. The press fixes the point at which it is held,
  // here 5 pixels in.
  left->MouseDown(ui::mbLeft, {}, 5, 5);
  left->MouseMove({}, 5 + 253, 5);  // half the slider
  // The button has moved along with the mouse by now, so the same screen point has a smaller
  // position inside it: 5 + 253 less the 253 already moved is 5 again. Leaving out the correction
  // would drag the button twice as far.
  left->MouseUp(ui::mbLeft, {}, 5 + 253 - (left->x() - (kL - kCutWidth)), 5);
  EXPECT_EQ(left->x(), kL + 253 - kCutWidth);
  // 253 of 506 pixels is half of 30 seconds, so the range starts at 15 and the 15 seconds behind
  // it remain.
  EXPECT_NEAR(form_->CurrentItem()->taskView.input.rangeStart, 15, 1e-9);
  EXPECT_NEAR(form_->CurrentItem()->taskView.input.rangeLength, 15, 1e-9);
  EXPECT_EQ(form_->TrimStartEdit()->Text().toStdString(), "00:00:15");
  EXPECT_EQ(form_->Tree().GetText(form_->Tree().GetFirst(), 2).toStdString(), "00:00:15");
  // Without a press, moves do nothing.
  form_->CutRight()->MouseMove({}, -300, 5);
  EXPECT_EQ(form_->CutRight()->x(), kL + kW);
}

TEST_F(WindowTest, TrimEditsApplyOnEnterAndOnLeaving) {
  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone30Wav)}));
  ui::TMaskEdit* start = form_->TrimStartEdit();
  start->SetText("00:00:04");
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);  // leaving the edit applies it
  // sendEvent delivers at once, so the range can be read on the next line without a run of the
  // message loop, and the window need not be shown.
  QApplication::sendEvent(start, &leave);
  EXPECT_NEAR(form_->CurrentItem()->taskView.input.rangeStart, 4, 1e-9);
  form_->TrimEndEdit()->SetText("00:00:09");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(form_->TrimEndEdit(), &enter);
  // The start of 4 seconds applied above stays, so an end at 9 leaves a length of 5.
  EXPECT_NEAR(form_->CurrentItem()->taskView.input.rangeLength, 5, 1e-9);
}

TEST_F(WindowTest, EscapeLeavesTheWindowOpenAndTheSmallActionsShowTheirWindows) {
  form_->show();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &escape);
  EXPECT_TRUE(form_->isVisible());

  // The about box and the phone's list open modally; each is closed from inside its loop.
  std::vector<std::string> shown;
  auto closeActive = [&shown] {
    // Must be queued before the action runs, because a modal window does not return until it is
    // closed. The timer fires inside that window's own loop. If no modal window is active, nothing
    // is noted and the comparison of names fails.
    QTimer::singleShot(0, [&shown] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        shown.push_back(modal->objectName().toStdString());
        modal->close();
      }
    });
  };
  closeActive();
  form_->FindAction("ActAbout")->Execute();
  closeActive();
  form_->ActCheckListExecute();
  EXPECT_EQ(shown, (std::vector<std::string>{"TAboutForm", "TListForm"}));

  std::vector<std::string> opened;
  // The opener refers to a local vector, so it is cleared again before the test ends. It keeps
  // only the last argument, which is the address, and starts no browser.
  platform::SetShellOpener([&](const std::vector<std::string>& argv) {
    opened.push_back(argv.back());
    return true;
  });
  // Set after the window was built: the actions look the addresses up when they run, not when the
  // window is made.
  environment_.context().homePage = u"https://home.example/";
  environment_.context().supportPage = u"https://help.example/";
  form_->FindAction("ActHome")->Execute();
  form_->FindAction("ActSupport")->Execute();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://home.example/", "https://help.example/"}));
  platform::SetShellOpener({});
  form_->FindAction("ActClose")->Execute();
  EXPECT_FALSE(form_->isVisible());
}

// --- the about box -------------------------------------------------------------------------

TEST(AboutBox, ShowsTheEnvironmentAndOpensItsLinks) {
  ScopedEnvironment environment(BundleDataFolder());
  // The values are filled in before the box is constructed, so that its labels can take them up
  // from the start.
  environment.context().productVersion = u"1.2.3";
  environment.context().homePage = u"https://home.example/";
  environment.context().supportPage = u"https://help.example/";
  environment.context().copyrightLine = u"(c) us";
  std::vector<std::string> opened;
  platform::SetShellOpener([&](const std::vector<std::string>& argv) {
    opened.push_back(argv.back());
    return true;
  });
  TAboutForm about(nullptr);
  ASSERT_TRUE(about.Loaded());
  EXPECT_EQ(about.size(), QSize(417, 265));
  EXPECT_EQ(about.VersionLabel()->text().toStdString(), "1.2.3");
  EXPECT_EQ(about.CopyrightLabel()->text().toStdString(), "(c) us");
  about.LinkLabelClick(about.HomeLink());
  about.LinkLabelClick(about.SupportLink());
  EXPECT_EQ(opened, (std::vector<std::string>{"https://home.example/", "https://help.example/"}));
  EXPECT_EQ(about.ModalResult(), ui::mrNone);  // a link leaves the box open
  // A press of the right button on the skin closes the box and counts as cancelling.
  about.Skin()->MouseDown(ui::mbRight, {}, 10, 10);
  EXPECT_EQ(about.ModalResult(), ui::mrCancel);
  platform::SetShellOpener({});
}

TEST(AboutBox, AMissingPictureKeepsTheBoxClosed) {
  // An empty data folder has no pictures, so loading the skin fails inside the constructor.
  platform::TempFolder empty("toneapp-noskin");
  ScopedEnvironment environment(empty.path());
  RecordBoxes(ui::IDOK);
  TAboutForm about(nullptr);
  EXPECT_FALSE(about.Loaded());
  // Open has to return at once here. If it entered its modal loop, nothing in this test would
  // close the box.
  EXPECT_EQ(about.Open(), ui::mrCancel);
  const std::vector<std::string> boxes = TakeBoxes();
  // One box for the constructor and Open together: the missing file is reported by name and not a
  // second time.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Skins/about.bmp"), std::string::npos);
  ui::SetMessageBoxHook({});
}

}  // namespace
