#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/temp_folder.h"
#include "tests/jobs/fake_preview.h"
#include "tests/jobs/jobs_test_support.h"
#include "tone/medialist/helpfunctionunit.h"
#include "tone/medialist/virtual_string_tree_helper.h"
#include "ui/application.h"

namespace {

TEST(ToneHelpers, LanguageNames) {
  struct {
    const char* code;
    const char* name;
  } cases[] = {{"en", "English"},
               {"  ", "Not Specified"},
               {"xx", "???"},
               {"eng", "English"},
               {"in", "Indonesian"},
               {"id", "Indonesian"},
               {"iw", "Hebrew"},
               {"he", "Hebrew"},
               {"de", "Deutsch"},
               {"bn", "Bengali; Bangla"},
               {"om", "(Afan) Oromo"},
               {"zu", "Zulu"},
               {"EN", "???"},
               {"e", "???"},
               {"", "???"}};
  for (const auto& c : cases) EXPECT_EQ(tone::LanguageName(c.code), c.name) << "\"" << c.code << "\"";
}

TEST(ToneHelpers, FileTitles) {
  struct {
    const char16_t* path;
    const char16_t* title;
  } cases[] = {{u"/music/song.live.mp3", u"song.live"},
               {u"/music/README", u"README"},
               {u"plain.mp3", u"plain"},
               {u"/folder.with.dots/name", u"name"},
               {u"/m/Chanson d\u00e9t\u00e9.ogg", u"Chanson d\u00e9t\u00e9"},
               {u"/m/bad\xd800.mp3", u"bad\ufffd"}};
  for (const auto& c : cases) EXPECT_EQ(tone::FileTitle(c.path), c.title) << U8(c.path);
}

class ToneList : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* column : {"Name", "Length", "Trimmed", "Output"}) tree_.AddColumn(column, 100);
    model_ = std::make_unique<tone::TVirtualStringTreeHelper>();
    model_->Attach(&tree_, 3);
    profile_.FormatExt = u".m4r";
    // The window refuses duplicates through its acceptance callback.
    model_->onAcceptFile = [this](const std::u16string& path, const MediaProbeInfo&) {
      return !model_->HasSourcePath(path);
    };
  }
  std::u16string Media(const std::string& name) {
    const std::string path = temp_.path() + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, "media");
    FakePreview::Probes()[path] = AudioProbe(30);
    return U16(path);
  }
  // One disc of two titles with chapters, as the loader hands it over.
  void LoadDisc(const std::u16string& disc) {
    model_->RemoveDiscItemsOf(model_->DiscName());
    model_->ClearTitles(model_->Titles());
    for (int t = 1; t <= 2; ++t) {
      TitleData title;
      title.titleNumber = t;
      title.titleItem = model_->BuildItem(u"Title", u"dvd:/d/VIDEO_TS/" + U16(std::to_string(t)),
                                          AudioProbe(100 * t), kSourceDvdTitle, profile_, false);
      title.titleItem->discName = disc;
      for (int c = 1; c <= 2; ++c) {
        MuiItemInfo* chapter = model_->BuildItem(u"Chapter", chapterAddress_, AudioProbe(50),
                                                 kSourceDvdChapter, profile_, false);
        chapter->discName = disc;
        title.chapters.push_back(chapter);
      }
      model_->Titles().push_back(title);
    }
    model_->SetDiscName(disc);
    model_->AddTitles(model_->Titles(), model_->AddDiscHeader(disc));
  }

  platform::TempFolder temp_{"tone-list"};
  FakePreviewRegistration fake_;
  ui::TVirtualStringTree tree_;
  std::unique_ptr<tone::TVirtualStringTreeHelper> model_;
  ProfileSetting profile_;
  std::u16string chapterAddress_ = u"dvd:/d/VIDEO_TS/1:1";
};

TEST_F(ToneList, DuplicateFilesAreRefused) {
  const std::u16string path = Media("A/a.mp3");
  const std::u16string otherCase = Media("a/a.mp3");
  EXPECT_FALSE(model_->HasSourcePath(path));
  EXPECT_EQ(model_->AddFile(path, profile_), 0);
  EXPECT_TRUE(model_->HasSourcePath(path));
  EXPECT_EQ(model_->AddFile(path, profile_), 1) << "the second attempt is a duplicate";
  EXPECT_EQ(model_->AddFile(otherCase, profile_), 0) << "another case is another file";
  EXPECT_EQ(tree_.GetText(tree_.GetLast(), 3).toStdString(), "a-1.m4r");

  // A chapter whose address equals a path asked for does not count.
  chapterAddress_ = Media("chapter.vob");
  LoadDisc(u"E:DISC");
  EXPECT_FALSE(model_->HasSourcePath(chapterAddress_));

  tree_.DeleteNode(tree_.GetFirst());
  EXPECT_FALSE(model_->HasSourcePath(path)) << "a removed row is no duplicate";
}

TEST_F(ToneList, TakingOutTheDiscDrive) {
  EXPECT_EQ(model_->AddFile(Media("keep.mp3"), profile_), 0);
  LoadDisc(u"E:DISC");
  ASSERT_EQ(model_->Titles().size(), 2u);
  model_->RemoveDiscDrives(1u << 5);  // F:
  EXPECT_EQ(model_->Titles().size(), 2u) << "another drive leaves the titles";
  EXPECT_EQ(tree_.RootNodeCount(), 2u);
  model_->RemoveDiscDrives(1u << 4);  // E:
  EXPECT_TRUE(model_->Titles().empty()) << "the items of the disc go at once";
  EXPECT_EQ(tree_.RootNodeCount(), 1u);
  EXPECT_EQ(tree_.TotalCount(), 1u);
  ASSERT_NE(model_->CurrentItem(), nullptr);
  EXPECT_EQ(model_->CurrentItem()->fileName, u"keep.mp3");
}

}  // namespace
