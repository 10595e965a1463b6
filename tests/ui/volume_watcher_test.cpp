#include "ui/volume_watcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/temp_folder.h"
#include "tests/support/files.h"
#include "ui/main_thread.h"

namespace {

using Points = std::vector<std::string>;

class VolumeWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteTable({"/", "/media/cdrom", "/media/usb stick"}); }
  // A table in the kernel's format; a space in a mount point is written as \040.
  void WriteTable(const Points& points) { testsupport::WriteMountTable(table_, points, "auto"); }
  bool Start() {
    return watcher_.Start(
        [this](const Points& gone) {
          onMainThread_ = onMainThread_ && ui::IsMainThread();
          reports_.push_back(gone);
        },
        table_);
  }
  // Runs the reports queued for the main thread.
  static void Deliver() { QCoreApplication::sendPostedEvents(); }

  platform::TempFolder temp_{"volume-watcher"};
  std::string table_ = temp_.path() + "mounts";
  ui::VolumeWatcher watcher_;
  std::vector<Points> reports_;
  bool onMainThread_ = true;
};

TEST_F(VolumeWatcherTest, ReportsTheMountPointsThatWentAway) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(watcher_.MountPoints(), (Points{"/", "/media/cdrom", "/media/usb stick"}));

  // A new volume is remembered, never reported.
  WriteTable({"/", "/media/cdrom", "/media/usb stick", "/media/dvd"});
  watcher_.Rescan();
  Deliver();
  EXPECT_TRUE(reports_.empty());

  WriteTable({"/", "/media/dvd"});
  watcher_.Rescan();
  EXPECT_TRUE(reports_.empty()) << "reports wait for the main thread's loop";
  Deliver();
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0], (Points{"/media/cdrom", "/media/usb stick"}));
  EXPECT_EQ(watcher_.MountPoints(), (Points{"/", "/media/dvd"}));

  // Nothing changed: nothing reported again.
  watcher_.Rescan();
  Deliver();
  EXPECT_EQ(reports_.size(), 1u);
  // A table that reads empty (gone, or caught half written) takes no volume away.
  WriteTable({});
  watcher_.Rescan();
  Deliver();
  EXPECT_EQ(reports_.size(), 1u);
  EXPECT_EQ(watcher_.MountPoints(), (Points{"/", "/media/dvd"}));
}

TEST_F(VolumeWatcherTest, AStackedMountPointGoesOnlyWithItsLastMount) {
  WriteTable({"/", "/media/cdrom", "/media/cdrom"});
  ASSERT_TRUE(Start());
  WriteTable({"/", "/media/cdrom"});
  watcher_.Rescan();
  Deliver();
  EXPECT_TRUE(reports_.empty());
  WriteTable({"/"});
  watcher_.Rescan();
  Deliver();
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0], (Points{"/media/cdrom"}));
}

TEST_F(VolumeWatcherTest, AReadFromAnotherThreadReportsOnTheMainThread) {
  ASSERT_TRUE(Start());
  WriteTable({"/"});
  std::thread([this] { watcher_.Rescan(); }).join();
  Deliver();
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_TRUE(onMainThread_);
}

TEST_F(VolumeWatcherTest, StoppingDropsQueuedReports) {
  ASSERT_TRUE(Start());
  WriteTable({"/"});
  watcher_.Rescan();
  watcher_.Stop();
  Deliver();
  EXPECT_TRUE(reports_.empty());
  // A watcher destroyed with a report queued leaves nothing behind that runs.
  {
    ui::VolumeWatcher gone;
    ASSERT_TRUE(gone.Start([this](const Points& points) { reports_.push_back(points); }, table_));
    WriteTable({"/"});
    gone.Rescan();
  }
  Deliver();
  EXPECT_TRUE(reports_.empty());
}

TEST_F(VolumeWatcherTest, AMissingTableIsNotWatched) {
  EXPECT_FALSE(
      watcher_.Start([this](const Points& points) { reports_.push_back(points); }, temp_.path() + "none"));
  watcher_.Rescan();
  Deliver();
  EXPECT_TRUE(reports_.empty());
  // Starting again on a good table works, and restarting re-reads it.
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Start());
  EXPECT_EQ(watcher_.MountPoints().size(), 3u);
  watcher_.Stop();
  watcher_.Stop();
}

TEST_F(VolumeWatcherTest, TheSystemTableCanBeWatched) {
  ui::VolumeWatcher system;
  ASSERT_TRUE(system.Start([](const Points&) {}));
  EXPECT_FALSE(system.MountPoints().empty());
  system.Stop();
}

}  // namespace
