/*
 * Checks which rows leave the media list when a disc's volume goes away. The path rule is tested
 * first on its own, as a table of paths and mount points; the fixture then fills a real tree
 * through the helper, removes volumes and reads the top-level rows back. The title and chapter
 * items are built by the helper but kept by the fixture, which hands them back for freeing in
 * TearDown, while tree and helper still exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "courier/jobs/medialist/virtual_string_tree_helper.h"
#include "fake_preview.h"
#include "jobs_test_support.h"
#include "platform/temp_folder.h"

namespace {

using ui::PVirtualNode;

// A plain prefix test would fail here: "/media/cdrom2/VIDEO_TS" starts with "/media/cdrom" but
// lies on another volume. A trailing slash on the mount point changes nothing, an empty path or
// mount point matches nothing, and "/" holds absolute paths but not the drive form "E:DISC".
TEST(DiscVolume, PathsOnAVolumeGoByWholeComponents) {
  struct {
    const char16_t* path;
    const char16_t* mountPoint;
    bool on;
  } cases[] = {{u"/media/cdrom", u"/media/cdrom", true},
               {u"/media/cdrom/VIDEO_TS", u"/media/cdrom", true},
               {u"/media/cdrom/VIDEO_TS", u"/media/cdrom/", true},
               {u"/media/cdrom/LABEL", u"/media/cd", false},
               {u"/media/cdrom2/VIDEO_TS", u"/media/cdrom", false},
               {u"/media/cd", u"/media/cdrom", false},
               {u"/media", u"/media/cdrom", false},
               {u"/home/me/VIDEO_TS", u"/", true},
               {u"", u"/media/cdrom", false},
               {u"/media/cdrom", u"", false},
               {u"E:DISC", u"/", false}};
  for (const auto& c : cases)
    EXPECT_EQ(TVirtualStringTreeHelper::PathOnVolume(c.path, c.mountPoint), c.on)
        << U8(c.path) << " on " << U8(c.mountPoint);
}

class DiscVolumeList : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* column : {"File Name", "File Length", "Output Name"}) tree_.AddColumn(column, 100);
    model_ = std::make_unique<TVirtualStringTreeHelper>();
    model_->Attach(&tree_, 2);
    profile_.FormatExt = u".mp4";
  }
  // A plain file whose path lies on the volume too: only disc rows go with a volume.
  void AddFile(const std::string& name) {
    const std::string path = temp_.path() + name;
    WriteFile(path, "media");
    // Registered under the very path that AddFile gets, and before that call.
    FakePreview::Probes()[path] = AudioProbe(10);
    // A failed ASSERT leaves just this helper, and the calling test goes on.
    ASSERT_EQ(model_->AddFile(U16(path), profile_), 0);
  }
  void AddDisc(const std::u16string& disc) {
    TitleData title;
    title.titleNumber = 1;
    title.titleItem = model_->BuildItem(u"Title 1", u"dvd:" + disc + u"/1", VideoProbe(60), kSourceDvdTitle,
                                        profile_, false);
    // Title and chapter both carry the disc's path, the same one the header row is made from.
    title.titleItem->discName = disc;
    MuiItemInfo* chapter =
        model_->BuildItem(u"Chapter 1", u"dvd:chapter", VideoProbe(60), kSourceDvdChapter, profile_, false);
    chapter->discName = disc;
    title.chapters.push_back(chapter);
    std::vector<TitleData> list{title};
    model_->AddTitles(list, model_->AddDiscHeader(disc));
    // The copy holds the same item pointers as the rows, so the items can still be freed after the
    // local list is gone.
    kept_.push_back(list[0]);
  }
  // Walks siblings at the top level without going down to children, so a disc counts as one name
  // however many titles and chapters it has.
  std::vector<std::string> RootNames() const {
    std::vector<std::string> names;
    for (PVirtualNode node = tree_.GetFirst(); node; node = ui::TVirtualStringTree::GetNextSibling(node))
      names.push_back(U8(model_->ItemOfNode(node)->fileName));
    return names;
  }
  void TearDown() override { model_->ClearTitles(kept_); }

  platform::TempFolder temp_{"disc-volume"};
  FakePreviewRegistration fake_;
  ui::TVirtualStringTree tree_;
  // Declared after tree_, so it is destroyed before the tree it is attached to.
  std::unique_ptr<TVirtualStringTreeHelper> model_;
  ProfileSetting profile_;
  std::vector<TitleData> kept_;  // the items the rows point at, freed at the end
};

TEST_F(DiscVolumeList, OnlyTheDiscsOnTheRemovedVolumeLeave) {
  AddDisc(u"/media/cdrom/VIDEO_TS");
  AddFile("file.mp3");
  AddDisc(u"/media/cd/LABEL");
  AddDisc(u"/media/cdrom2/VIDEO_TS");
  // The path stays below /media/cdrom even with the ".." resolved, as /media/cdrom/OTHER, so this
  // disc must leave as well.
  AddDisc(u"/media/cdrom/VIDEO_TS/../OTHER");
  ASSERT_EQ(RootNames().size(), 5u);

  model_->RemoveDiscItemsOnVolume(u"/media/cdrom");
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"file.mp3", "/media/cd/LABEL", "/media/cdrom2/VIDEO_TS"}));
  // Nothing was selected any more: the first item row takes the focus.
  EXPECT_EQ(tree_.FocusedNode(), tree_.GetFirst());
  EXPECT_TRUE(ui::TVirtualStringTree::Selected(tree_.GetFirst()));

  model_->RemoveDiscItemsOnVolume(u"/media/usb");
  EXPECT_EQ(RootNames().size(), 3u) << "another volume takes nothing";
  // With the trailing slash this takes /media/cd/LABEL; the cdrom2 disc needs the call of its own
  // that follows.
  model_->RemoveDiscItemsOnVolume(u"/media/cd/");
  model_->RemoveDiscItemsOnVolume(u"/media/cdrom2");
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"file.mp3"}));
  // The drive form works beside it.
  AddDisc(u"E:DISC");
  model_->RemoveDiscItems(true, 0xFFFFFFFFu, u"");
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"file.mp3"}));
}

}  // namespace
