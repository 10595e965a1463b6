/*
 * Checks how the list drops a disc that is known by its mount path instead of a drive letter.
 * LoadDisc puts one title into the title list and under a header row, and RemoveDiscVolume then
 * has to match the path and clear the right one or both. The last case sets a load dialog on the
 * model, which changes who may touch the titles.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "courier/jobs/disc/disc_load_dialog.h"
#include "tests/tone_medialist/tone_list_fixture.h"
#include "ui/application.h"

namespace {

class ToneVolume : public ToneListFixture {
 protected:
  // A disc as the loader leaves it: its title in the title list and under a header row.
  void LoadDisc(const std::u16string& disc) {
    ShowDisc(disc, [&] {
      TitleData title;
      title.titleNumber = 1;
      title.titleItem = model_->BuildItem(u"Title", u"dvd:" + disc + u"/1", AudioProbe(100), kSourceDvdTitle,
                                          profile_, false);
      title.titleItem->discName = disc;
      return std::vector<TitleData>{title};
    });
  }
};

TEST_F(ToneVolume, TakingOutTheDiscOfAVolume) {
  ASSERT_EQ(model_->AddFile(Media("keep.mp3"), profile_), 0);
  LoadDisc(u"/media/cdrom/LABEL");
  ASSERT_EQ(model_->Titles().size(), 1u);

  // Matching goes by whole path parts: /media/cd begins the disc's path as text but is another
  // folder, and LABEL2 only extends its last part.
  for (const char16_t* other : {u"/media/cd", u"/media/cdrom2", u"/media/cdrom/LABEL2"}) {
    model_->RemoveDiscVolume(other);
    EXPECT_EQ(model_->Titles().size(), 1u) << U8(other) << " leaves the titles";
    EXPECT_EQ(tree_.RootNodeCount(), 2u) << U8(other);
  }
  model_->RemoveDiscVolume(u"/media/cdrom");
  EXPECT_TRUE(model_->Titles().empty()) << "the items of the disc go at once";
  EXPECT_EQ(tree_.TotalCount(), 1u);
  ASSERT_NE(model_->CurrentItem(), nullptr);
  EXPECT_EQ(model_->CurrentItem()->fileName, u"keep.mp3");
}

TEST_F(ToneVolume, ARowOfAnEarlierDiscGoesWithoutTouchingTheLoadedOne) {
  LoadDisc(u"/media/usb/VIDEO_TS");
  // The loaded disc's rows stay listed when an older header of another volume goes.
  model_->AddDiscHeader(u"/media/cdrom/OLD");
  ASSERT_EQ(tree_.RootNodeCount(), 2u);
  // The title list belongs to the disc loaded last, on /media/usb. AddDiscHeader alone does not
  // change that, so only the header row goes here.
  model_->RemoveDiscVolume(u"/media/cdrom");
  EXPECT_EQ(tree_.RootNodeCount(), 1u);
  EXPECT_EQ(model_->Titles().size(), 1u);
  model_->RemoveDiscVolume(u"/media/usb");
  EXPECT_EQ(tree_.RootNodeCount(), 0u);
  EXPECT_TRUE(model_->Titles().empty());
}

// Stands for the wait dialog of a disc load that is running.
class RunningLoad : public DiscLoadDialog {
 public:
  void ShowStatus(const QString&) override {}
  void LoadFinished() override {}
};

TEST_F(ToneVolume, ARunningLoadKeepsItsTitles) {
  LoadDisc(u"/media/cdrom/VIDEO_TS");
  RunningLoad load;
  // While a load dialog is set, the title list belongs to the running load and the model must
  // leave it alone.
  model_->SetLoadForm(&load);
  EXPECT_FALSE(model_->HasDiscOnVolume(u"/media/usb"));
  EXPECT_TRUE(model_->HasDiscOnVolume(u"/media/cdrom")) << "its listed header still counts";
  model_->RemoveDiscVolume(u"/media/cdrom");
  EXPECT_EQ(tree_.RootNodeCount(), 0u);
  EXPECT_EQ(model_->Titles().size(), 1u) << "the worker's titles are left to it";
  // With the header gone, the title still in the list does not count during the load; it counts
  // again once the dialog is taken off.
  EXPECT_FALSE(model_->HasDiscOnVolume(u"/media/cdrom"));
  model_->SetLoadForm(nullptr);
  EXPECT_TRUE(model_->HasDiscOnVolume(u"/media/cdrom"));
}

}  // namespace
