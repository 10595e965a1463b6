/*
 * Checks that a list drops the rows of a disc when its volume is unmounted, with the same cases
 * run for two dialog types. The fixture points a dialog at a mount table in a temporary folder,
 * and a case removes a volume by rewriting that table without it. Rescan() then notices the
 * change, but the rows go only when the posted events are delivered, so a case must do all three
 * steps in that order before it looks at the tree.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "courier/jobs/convert/convert_form.h"
#include "courier/jobs/ringtone/ringtone_form.h"
#include "fake_preview.h"
#include "jobs_test_support.h"
#include "platform/temp_folder.h"
#include "ui/combo_box.h"
#include "ui/message_box.h"
#include "ui/virtual_tree_view.h"

namespace {

// Both dialogs of the transfer application follow a private mount table; the test rewrites
// it and has it read again.
template <typename Dialog>
class DialogVolume : public ::testing::Test {
 protected:
  // The hook answers message boxes with OK, so none can block the run. The table is written before
  // WatchVolumes() so that both volumes count as mounted from the start.
  void SetUp() override {
    ui::SetMessageBoxHook([](const ui::MessageBoxRequest&) { return ui::IDOK; });
    dialog_ = Make();
    WriteTable({"/", cdrom_, usb_});
    ASSERT_TRUE(dialog_->WatchVolumes(table_));
  }
  void TearDown() override {
    dialog_.reset();
    ui::SetMessageBoxHook(nullptr);
  }
  static std::unique_ptr<Dialog> Make();
  void WriteTable(const std::vector<std::string>& points) { testsupport::WriteMountTable(table_, points); }
  // Takes the mount points that remain, not the one that goes.
  void Unmount(const std::vector<std::string>& points) {
    WriteTable(points);
    dialog_->Volumes().Rescan();
    QCoreApplication::sendPostedEvents();
  }
  // A plain file row and a disc header on the cdrom volume.
  void Fill() {
    const std::string path = temp_.path() + "file.mp3";
    WriteFile(path, "media");
    // The canned probe is stored under the path before AddFile() is called for it.
    FakePreview::Probes()[path] = AudioProbe(30);
    ProfileSetting profile;
    profile.FormatExt = u".mp3";
    ASSERT_EQ(dialog_->ListModel().AddFile(U16(path), profile), 0);
    dialog_->ListModel().AddDiscHeader(U16(cdrom_ + "/VIDEO_TS"));
  }
  ui::TVirtualStringTree& Tree() { return dialog_->VstList->Tree(); }

  // Declaration order matters: the three paths below are initialised from temp_, and dialog_ comes
  // last so that it is destroyed before the fake and the folder.
  platform::TempFolder temp_{"dialog-volume"};
  FakePreviewRegistration fake_;
  std::string table_ = temp_.path() + "mounts";
  std::string cdrom_ = temp_.path() + "cdrom";
  std::string usb_ = temp_.path() + "usb";
  std::unique_ptr<Dialog> dialog_;
};

// The two constructors take different arguments, so each dialog type has its own specialisation of
// Make().
template <>
std::unique_ptr<TConvertForm1> DialogVolume<TConvertForm1>::Make() {
  return std::make_unique<TConvertForm1>(nullptr, true);
}
template <>
std::unique_ptr<courier::TRingtoneForm1> DialogVolume<courier::TRingtoneForm1>::Make() {
  return std::make_unique<courier::TRingtoneForm1>(nullptr);
}

using Dialogs = ::testing::Types<TConvertForm1, courier::TRingtoneForm1>;
TYPED_TEST_SUITE(DialogVolume, Dialogs);

TYPED_TEST(DialogVolume, TakingOutADiscDropsItsRowsOnly) {
  this->Fill();
  ASSERT_EQ(this->Tree().RootNodeCount(), 2u);
  // Inside a typed test the fixture is a dependent base class, so its members are reached through
  // this->.
  this->Unmount({"/", this->cdrom_});  // a volume without a listed disc
  EXPECT_EQ(this->Tree().RootNodeCount(), 2u);
  this->Unmount({"/"});
  ASSERT_EQ(this->Tree().RootNodeCount(), 1u);
  EXPECT_EQ(this->dialog_->ListModel().ItemOfNode(this->Tree().GetFirst())->source, 0);
  // A row must still hold the focus after the removal.
  EXPECT_NE(this->Tree().FocusedNode(), nullptr);
}

TYPED_TEST(DialogVolume, TakingOutTheOnlyDiscClearsTheList) {
  this->dialog_->ListModel().AddDiscHeader(U16(this->usb_ + "/LABEL"));
  this->Unmount({"/", this->cdrom_});
  EXPECT_EQ(this->Tree().RootNodeCount(), 0u);
  // With no row left, the audio box has nothing to choose for and is disabled.
  EXPECT_FALSE(this->dialog_->cboAudio->isEnabled());
  // A change queued when the dialog goes reaches nothing.
  this->dialog_->ListModel().AddDiscHeader(U16(this->cdrom_ + "/VIDEO_TS"));
  // Done by hand instead of through Unmount(), which would deliver the events at once. Here the
  // dialog is destroyed between the rescan and the delivery.
  this->WriteTable({"/"});
  this->dialog_->Volumes().Rescan();
  this->dialog_.reset();
  QCoreApplication::sendPostedEvents();
}

}  // namespace
