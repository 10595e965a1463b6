/*
 * Checks the helpers that name languages and files, then the ringtone list's model working on a
 * real tree. AddFile asks the acceptance callback set in SetUp, which asks the model in turn
 * whether the path is listed already. Disc cases fill the title list and the tree rows together
 * through LoadDisc, so a removal has to show in both places.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tone_medialist/tone_list_fixture.h"
#include "tone/medialist/helpfunctionunit.h"
#include "ui/application.h"

namespace {

// The lookup is case-sensitive, so EN is unknown while en is found. Two spaces have an entry of
// their own, unlike the empty code, and the old and new codes of one language (in and id, iw and
// he) give the same name.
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

// Only the last extension is cut, and dots in a folder's name do not count. A lone surrogate,
// which UTF-8 cannot hold, comes out as U+FFFD.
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

class ToneList : public ToneListFixture {
 protected:
  void SetUp() override {
    // The base creates model_, so it has to run before the callback can be set.
    ToneListFixture::SetUp();
    // The window refuses duplicates through its acceptance callback.
    model_->onAcceptFile = [this](const std::u16string& path, const MediaProbeInfo&) {
      return !model_->HasSourcePath(path);
    };
  }
  // One disc of two titles with chapters, as the loader hands it over.
  void LoadDisc(const std::u16string& disc) {
    ShowDisc(disc, [&] {
      std::vector<TitleData> titles;
      for (int t = 1; t <= 2; ++t) {
        TitleData title;
        title.titleNumber = t;
        // Title 1 gets an address ending in /1 and 100 s, title 2 one ending in /2 and 200 s. The
        // four chapters all share chapterAddress_.
        title.titleItem = model_->BuildItem(u"Title", u"dvd:/d/VIDEO_TS/" + U16(std::to_string(t)),
                                            AudioProbe(100 * t), kSourceDvdTitle, profile_, false);
        title.titleItem->discName = disc;
        for (int c = 1; c <= 2; ++c) {
          MuiItemInfo* chapter = model_->BuildItem(u"Chapter", chapterAddress_, AudioProbe(50),
                                                   kSourceDvdChapter, profile_, false);
          chapter->discName = disc;
          title.chapters.push_back(chapter);
        }
        titles.push_back(title);
      }
      return titles;
    });
  }

  // A member rather than a constant, so that a case can give the chapters the address of a real
  // file before it loads the disc.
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
  // Both sources have the title a, so the later row's output is numbered instead of sharing a name
  // with the first.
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
  // The mask has one bit per drive letter, with A: as bit 0, so F: is bit 5 and E: is bit 4.
  model_->RemoveDiscDrives(1u << 5);  // F:
  EXPECT_EQ(model_->Titles().size(), 2u) << "another drive leaves the titles";
  // The two root rows are keep.mp3 and the disc's header; the titles sit below the header.
  EXPECT_EQ(tree_.RootNodeCount(), 2u);
  model_->RemoveDiscDrives(1u << 4);  // E:
  EXPECT_TRUE(model_->Titles().empty()) << "the items of the disc go at once";
  EXPECT_EQ(tree_.RootNodeCount(), 1u);
  // The total count includes child rows, so 1 shows that the header took its titles along.
  EXPECT_EQ(tree_.TotalCount(), 1u);
  ASSERT_NE(model_->CurrentItem(), nullptr);
  EXPECT_EQ(model_->CurrentItem()->fileName, u"keep.mp3");
}

}  // namespace
