#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "platform/temp_folder.h"
#include "tests/toneapp/tone_fixture.h"
#include "tone/app/ringtone_form.h"
#include "ui/main_thread.h"
#include "ui/message_box.h"
#include "ui/virtual_tree_view.h"

using namespace tonetest;

namespace {

// The window follows a private mount table; the test rewrites it and has it read again.
class WindowVolumeTest : public RingtoneWindowTest {
 protected:
  void SetUp() override {
    RecordBoxes(ui::IDOK);
    form_ = std::make_unique<TRingtoneForm1>();
    WriteTable({"/", cdrom_, usb_});
    ASSERT_TRUE(form_->WatchVolumes(table_));
  }
  void TearDown() override {
    form_.reset();
    ui::SetMessageBoxHook({});
    TakeBoxes();
  }
  void WriteTable(const std::vector<std::string>& points) { testsupport::WriteMountTable(table_, points); }
  // The table now lists `points`; the window gets the change on its loop.
  void Unmount(const std::vector<std::string>& points) {
    WriteTable(points);
    form_->Volumes().Rescan();
    QCoreApplication::sendPostedEvents();
  }

  ScopedEnvironment environment_{BundleDataFolder()};
  platform::TempFolder temp_{"toneapp-volume"};
  std::string table_ = temp_.path() + "mounts";
  std::string cdrom_ = temp_.path() + "cdrom";
  std::string usb_ = temp_.path() + "usb";
};

TEST_F(WindowVolumeTest, TakingOutADiscDropsItsRowsAndKeepsTheFiles) {
  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone30Wav)}));
  form_->ListModel().AddDiscHeader(U16(cdrom_ + "/VIDEO_TS"));
  ASSERT_EQ(form_->Tree().RootNodeCount(), 2u);

  Unmount({"/", cdrom_});  // a volume without a listed disc
  EXPECT_EQ(form_->Tree().RootNodeCount(), 2u);
  Unmount({"/"});
  ASSERT_EQ(form_->Tree().RootNodeCount(), 1u);
  EXPECT_EQ(form_->CurrentItem()->sourcePath, U16(GetMedia().tone30Wav));
  EXPECT_TRUE(Enabled("ssSBCutLeft")) << "the file stays editable";
}

TEST_F(WindowVolumeTest, TakingOutTheOnlyDiscEmptiesTheWindow) {
  form_->ListModel().AddDiscHeader(U16(usb_ + "/LABEL"));
  form_->EnableAfterDvdLoad();
  ASSERT_TRUE(Enabled("btnClearAll"));
  Unmount({"/", cdrom_});
  EXPECT_EQ(form_->Tree().RootNodeCount(), 0u);
  EXPECT_FALSE(Enabled("btnClearAll"));
  EXPECT_FALSE(Enabled("ssSBCutLeft"));
}

TEST_F(WindowVolumeTest, AChangeQueuedWhenTheWindowGoesReachesNothing) {
  form_->ListModel().AddDiscHeader(U16(cdrom_ + "/VIDEO_TS"));
  WriteTable({"/"});
  form_->Volumes().Rescan();
  // The change is taken and waits for the loop: the window still lists the disc when it goes.
  ASSERT_EQ(form_->Volumes().MountPoints(), std::vector<std::string>{"/"});
  ASSERT_EQ(form_->Tree().RootNodeCount(), 1u);
  form_.reset();
  // The window that follows, often made where the old one lay, lists a disc of the same volume:
  // the old window's report must reach neither of them.
  form_ = std::make_unique<TRingtoneForm1>();
  form_->ListModel().AddDiscHeader(U16(cdrom_ + "/VIDEO_TS"));
  bool queueRan = false;
  ui::PostToMainThread([&queueRan] { queueRan = true; });
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(queueRan) << "the loop ran past the old window's report";
  EXPECT_EQ(form_->Tree().RootNodeCount(), 1u) << "the old window's report reached a window";
}

}  // namespace
