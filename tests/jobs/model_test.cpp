/*
 * Tests the list model that sits behind a media tree, from probing a file to naming, moving,
 * checking and removing its row, and the combo box that offers output profiles. A fake probe
 * registry, keyed by path, stands in for media decoding, so a test registers what a path contains
 * before the model adds it. The main fixture joins a tree, a model and a default profile, and
 * records message box texts instead of showing them. Disc titles live in the model's title list as
 * well as in tree rows, and several tests depend on those two lifetimes being separate. Two
 * derived fixtures add four rows to drag and a loaded profile store.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "courier/jobs/medialist/common_unit1.h"
#include "courier/jobs/medialist/virtual_string_tree_helper.h"
#include "courier/jobs/profiles/converter_settings.h"
#include "fake_preview.h"
#include "jobs_test_support.h"
#include "platform/temp_folder.h"
#include "ui/combo_box.h"
#include "ui/message_box.h"

namespace {

using ui::PVirtualNode;

// The shape {300, 2} gives a title of 300 seconds with two chapter rows of 150 seconds each.
struct TitleShape {
  double seconds;
  int chapters;  // 0: a single-chapter title, listed without chapters
};

class ListModel : public ::testing::Test {
 protected:
  // The model is attached with 2 as its output name column, which matches the third column added
  // here. Tests recognise an untouched profile by id 7 and by the .mp4 extension on output names.
  // The hook answers OK at once, so a test that provokes a message box does not wait for a user.
  void SetUp() override {
    for (const char* column : {"File Name", "File Length", "Output Name"}) tree_.AddColumn(column, 100);
    tree_.Options().editable = true;
    model_ = std::make_unique<TVirtualStringTreeHelper>();
    model_->Attach(&tree_, 2);
    profile_.ProfileId = 7;
    profile_.FormatExt = u".mp4";
    profile_.Width = 320;
    profile_.Height = 240;
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& request) {
      prompts_.push_back(request.text.toStdString());
      return ui::IDOK;
    });
  }
  // The hook captures the fixture, so it has to go before the fixture is destroyed.
  void TearDown() override { ui::SetMessageBoxHook(nullptr); }

  // A file of that name in the temporary folder that the fake probe describes.
  std::u16string Media(const std::string& name, const MediaProbeInfo& probe) {
    const std::string path = temp_.path() + name;
    // A name may carry a folder, as in "0/a.mp4", which lets two files share a file name.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, "media");
    // The key is the same UTF-8 path that is returned as UTF-16, so the probe is found only if the
    // model passes the path on unchanged.
    FakePreview::Probes()[path] = probe;
    return U16(path);
  }
  // Relies on the model appending a file as the last root row. If AddFile fails, the expectation
  // reports the name, and the returned item is not the one asked for.
  MuiItemInfo* Add(const std::string& name, const MediaProbeInfo& probe = AudioProbe(10)) {
    EXPECT_EQ(model_->AddFile(Media(name, probe), profile_), 0) << name;
    return model_->ItemOfNode(tree_.GetLastChild(tree_.RootNode()));
  }
  // Loads a disc the way the DVD loader does: title and chapter items into the title list,
  // then a header and the titles under it.
  PVirtualNode AddDisc(const std::u16string& disc, const std::vector<TitleShape>& shapes) {
    // This is the model's own list, not a copy. Titles of an earlier call stay in it unless
    // ClearTitles ran, and AddTitles below receives the whole list.
    std::vector<TitleData>& titles = model_->Titles();
    // Numbering starts at 1 in each call, so a second disc loaded in the same test would repeat
    // the names "Title 1" and so on.
    int number = 0;
    for (const TitleShape& shape : shapes) {
      TitleData title;
      title.titleNumber = ++number;
      const std::u16string titleName = u"Title " + U16(std::to_string(number));
      title.titleItem = model_->BuildItem(titleName, u"dvd:/disc/VIDEO_TS/" + U16(std::to_string(number)),
                                          VideoProbe(shape.seconds), kSourceDvdTitle, profile_, false);
      title.titleItem->discName = disc;
      // With 0 chapters the loop does not run, so the division by shape.chapters inside it never
      // sees a zero.
      for (int c = 1; c <= shape.chapters; ++c) {
        MuiItemInfo* chapter =
            model_->BuildItem(titleName + u" Chapter " + U16(std::to_string(c)), u"dvd:chapter",
                              VideoProbe(shape.seconds / shape.chapters), kSourceDvdChapter, profile_, false);
        chapter->discName = disc;
        title.chapters.push_back(chapter);
      }
      titles.push_back(title);
    }
    model_->SetDiscName(disc);
    PVirtualNode header = model_->AddDiscHeader(disc);
    model_->AddTitles(titles, header);
    return header;
  }
  // Walks with GetNext, which descends into children, so titles and chapters are included in
  // display order.
  std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
      texts.push_back(tree_.GetText(node, column).toStdString());
    return texts;
  }
  // Follows nextSibling only, so a disc contributes its header and not the titles below it.
  std::vector<std::string> RootNames() {
    std::vector<std::string> names;
    for (PVirtualNode node = tree_.GetFirst(); node; node = node->nextSibling)
      names.push_back(U8(model_->ItemOfNode(node)->fileName));
    return names;
  }
  // Matches the source name, not the output name, and returns the first hit in tree order. With
  // several rows of one name the later ones have to be reached by position. A disc header is found
  // by its disc name, and null means that no such row exists.
  PVirtualNode NodeNamed(const std::string& fileName) {
    for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
      if (U8(model_->ItemOfNode(node)->fileName) == fileName) return node;
    return nullptr;
  }
  std::string FocusedName() {
    const MuiItemInfo* item = model_->CurrentItem();
    return item ? U8(item->fileName) : "";
  }
  // Replaces the selection. The names have to be listed, because the node found is passed on
  // without a null check.
  void Select(const std::vector<std::string>& names) {
    tree_.ClearSelection();
    for (const std::string& name : names) tree_.SetSelected(NodeNamed(name), true);
  }
  // Goes through the tree's editor as a user would, so the model's trimming, extension and
  // uniqueness rules take part. The assertion leaves only this helper, and the calling test
  // continues.
  void Rename(PVirtualNode node, const std::string& text) {
    tree_.SetFocusedNode(node);
    model_->EditName();
    ASSERT_TRUE(tree_.IsEditing());
    tree_.SetEditText(QString::fromStdString(text));
    tree_.EndEditNode();
  }

  // Members are destroyed in reverse order, so the model goes before the tree it is attached to.
  // That order matters because a model being destroyed removes its rows and handlers from the
  // tree.
  platform::TempFolder temp_{"jobs-model"};
  FakePreviewRegistration fake_;
  ui::TVirtualStringTree tree_;
  std::unique_ptr<TVirtualStringTreeHelper> model_;
  ProfileSetting profile_;
  std::vector<std::string> prompts_;
};

// AddFile answers 0 for an added file, -1 for one that can't be used and 1 for one that
// onAcceptFile refuses. The durations 0.9 and 1.0 pin the limit: one full second is the shortest
// accepted. NaN needs its own case because it compares false with any number, so a plain "shorter
// than one second" test would let it through.
TEST_F(ListModel, AddFileResults) {
  MediaProbeInfo noStreams{};
  noStreams.duration = 30;
  struct Case {
    const char* name;
    bool writeFile;
    bool known;
    MediaProbeInfo probe;
    int expected;
  } cases[] = {
      {"missing.mp3", false, true, AudioProbe(10), -1},
      {"unknown.mp3", true, false, AudioProbe(10), -1},
      {"short.mp3", true, true, AudioProbe(0.9), -1},
      {"second.mp3", true, true, AudioProbe(1.0), 0},
      {"silent.bin", true, true, noStreams, -1},
      {"nan.mp3", true, true, AudioProbe(std::nan("")), -1},
      {"video.avi", true, true, VideoProbe(5, 320, 240, false), 0},
      {"refused.mp3", true, true, AudioProbe(10), 1},
  };
  // The other cases do not contain "refused" in their path, so this callback turns away only the
  // last one.
  model_->onAcceptFile = [](const std::u16string& path, const MediaProbeInfo&) {
    return path.find(u"refused") == std::u16string::npos;
  };
  for (const Case& c : cases) {
    const std::string path = temp_.path() + c.name;
    if (c.writeFile) WriteFile(path, "x");
    if (c.known) FakePreview::Probes()[path] = c.probe;
    EXPECT_EQ(model_->AddFile(U16(path), profile_), c.expected) << c.name;
  }
  // The probe describes a good ten second file, so only the size of zero can cause the refusal.
  WriteFile(temp_.path() + "empty.mp3", "");
  FakePreview::Probes()[temp_.path() + "empty.mp3"] = AudioProbe(10);
  EXPECT_EQ(model_->AddFile(U16(temp_.path() + "empty.mp3"), profile_), -1) << "an empty file";
  const std::string longName =
      std::string(200, 'n') + "/" + std::string(200, 'n') + "/" + std::string(200, 'n');
  EXPECT_EQ(model_->AddFile(U16(temp_.path() + longName), profile_), -1)
      << "a path beyond the record's field";
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"second.mp3", "video.avi"}));

  // The file has no sound, so there is no audio stream to select and the index is -1. The subtitle
  // list is never empty in the same way: its first entry is the choice of no subtitle, with the id
  // -1.
  const MuiItemInfo* video = model_->ItemOfNode(NodeNamed("video.avi"));
  EXPECT_EQ(video->audioIndex, -1);
  EXPECT_TRUE(video->audioStreams.empty());
  ASSERT_EQ(video->subtitles.size(), 1u);
  EXPECT_EQ(video->subtitles[0].id, -1);
  EXPECT_EQ(video->subtitles[0].text, "No Subtitle");
  for (PVirtualNode node = tree_.GetFirst(); node; node = node->nextSibling) {
    EXPECT_EQ(node->checkType, ui::ctTriStateCheckBox);
    EXPECT_EQ(node->checkState, ui::csCheckedNormal);
  }
}

TEST_F(ListModel, WithoutPreviewModuleNothingIsUsable) {
  // The file and its probe are both valid, so the -1 below can come only from the registration
  // that is dropped next.
  const std::u16string path = Media("a.mp3", AudioProbe(10));
  fake_.reg.reset();
  EXPECT_EQ(model_->AddFile(path, profile_), -1);
}

TEST_F(ListModel, BuildItemFields) {
  MediaProbeInfo probe = VideoProbe(61.5, 640, 360);
  probe.mediaFlags = kMediaFromDisc;
  probe.audioCount = 2;
  // The second stream starts as a copy of the first, so it stays stereo while its id, codec and
  // language change.
  probe.audio[1] = probe.audio[0];
  probe.audio[1].id = 0x81;
  SetText(probe.audio[1].language, sizeof probe.audio[1].language, "");
  SetText(probe.audio[1].codecName, sizeof probe.audio[1].codecName, "ac3");
  probe.subtitleCount = 1;
  probe.subtitles[0].id = 0x20;
  SetText(probe.subtitles[0].text, sizeof probe.subtitles[0].text, "fre");
  bool told = false;
  // The callback has to run between two steps: after the profile was copied into the item, and
  // before anything is derived from that copy. The changes made here therefore show up below in
  // the .m4v output name and the watermark width of 480, while the height keeps the profile's 240.
  model_->onItemCreated = [&](MuiItemInfo* item) {
    told = true;
    EXPECT_EQ(item->profile.ProfileId, 7) << "the profile copy is in place";
    item->profile.FormatExt = u".m4v";
    item->profile.Width = 480;
  };
  MuiItemInfo* item = Add("clip.final.avi", probe);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(told);
  EXPECT_EQ(item->fileName, u"clip.final.avi");
  // Only the last extension is replaced: "clip.final.avi" loses ".avi" and keeps ".final".
  EXPECT_EQ(item->outputName, u"clip.final.m4v") << "the item's own profile names the output";
  EXPECT_EQ(item->source, kSourceFile);
  ASSERT_EQ(item->audioStreams.size(), 2u);
  EXPECT_EQ(item->audioStreams[0].text, "0x1100 aac eng stereo");
  EXPECT_EQ(item->audioStreams[1].text, "0x81 ac3  stereo") << "an empty text leaves two blanks";
  EXPECT_EQ(item->audioIndex, 0);
  // Index 0 is the entry for no subtitle, so the probe's real stream is at index 1 and is not
  // chosen by default. That is also why subtitleStreamId is -1 further down.
  EXPECT_EQ(item->subtitleIndex, 0);
  ASSERT_EQ(item->subtitles.size(), 2u);
  EXPECT_EQ(item->subtitles[1].id, 0x20);
  EXPECT_EQ(item->subtitles[1].text, "0x20 fre");
  EXPECT_EQ(item->taskView.watermark.refWidth, 480);
  EXPECT_EQ(item->taskView.watermark.refHeight, 240);

  const CIInput& input = item->taskView.input;
  EXPECT_EQ(std::string(input.path), temp_.path() + "clip.final.avi");
  EXPECT_EQ(input.recordVersion, 256);
  EXPECT_EQ(input.mediaFlags, kMediaFromDisc);
  // A new item covers the whole file: the range starts at 0 and is as long as the probed duration
  // of 61.5 seconds.
  EXPECT_EQ(input.rangeStart, 0);
  EXPECT_EQ(input.rangeLength, 61.5);
  EXPECT_EQ(input.videoWidth, 640);
  EXPECT_EQ(input.videoHeight, 360);
  EXPECT_EQ(input.pictureFit, 1);
  EXPECT_EQ(input.videoStreamId, 0x1011);
  EXPECT_EQ(input.audioStreamId, 0x1100);
  EXPECT_EQ(input.subtitleStreamId, -1);
  EXPECT_EQ(input.probe.duration, 61.5);
  EXPECT_EQ(std::string(input.probe.videoCodecName), "h264");

  // The callback would change the next item's extension to .m4v as well, and the name expected
  // below is README.mp4. A source name without an extension simply gets the profile's one
  // appended.
  model_->onItemCreated = nullptr;
  MuiItemInfo* audio = Add("README", AudioProbe(3));
  EXPECT_EQ(audio->outputName, u"README.mp4");
  EXPECT_EQ(audio->taskView.input.videoStreamId, -1);
}

TEST_F(ListModel, AddFilesReportsBadFilesAndFocusesTheLastRow) {
  const std::u16string first = Media("one.mp3", AudioProbe(10));
  // This file exists on disk but has no probe entry, so it fails as unreadable media and not as a
  // missing file.
  const std::u16string bad = U16(temp_.path() + "two.mp3");
  WriteFile(temp_.path() + "two.mp3", "not media");
  const std::u16string third = Media("three.mp3", AudioProbe(10));
  // One bad file does not stop the batch: the third is still added. The result is true because at
  // least one file was usable.
  EXPECT_TRUE(model_->AddFiles({first, bad, third}, true, profile_));
  EXPECT_EQ(prompts_,
            std::vector<std::string>{"File '" + U8(bad) +
                                     "' is not a valid media file or its format is not supported."});
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"one.mp3", "three.mp3"}));
  EXPECT_EQ(FocusedName(), "three.mp3");
  EXPECT_EQ(tree_.SelectedCount(), 1u);
  EXPECT_TRUE(tree_.Selected(NodeNamed("three.mp3")));

  prompts_.clear();
  // With no file added the result is false, even though the reporting flag is off.
  EXPECT_FALSE(model_->AddFiles({bad}, false, profile_));
  EXPECT_TRUE(prompts_.empty()) << "no report asked for";
}

// The names have to be unique after the extension was replaced, so a.mp3 and a.wav collide as
// a.m4r. In the last case the sources a-1.wav and a.wav take a-1.m4r and a.m4r, so a.ogg finds
// both the plain name and number 1 in use and gets a-2.m4r. The comparison is case sensitive.
TEST_F(ListModel, UniqueOutputNames) {
  struct Case {
    const char* label;
    std::vector<std::string> files;
    const char* ext;
    std::vector<std::string> names;
  } cases[] = {
      {"second gets -1", {"a.mp4", "a.mp4"}, ".mp4", {"a.mp4", "a-1.mp4"}},
      {"numbers are not reused", {"a.mp4", "a-1.mp4", "a.mp4"}, ".mp4", {"a.mp4", "a-1.mp4", "a-2.mp4"}},
      {"case matters", {"A.mp4", "a.mp4"}, ".mp4", {"A.mp4", "a.mp4"}},
      {"other sources, same output", {"a.mp3", "a.wav", "a.ogg"}, ".m4r", {"a.m4r", "a-1.m4r", "a-2.m4r"}},
      {"numbered source name", {"a-1.wav", "a.wav", "a.ogg"}, ".m4r", {"a-1.m4r", "a.m4r", "a-2.m4r"}},
  };
  for (const Case& c : cases) {
    // Names of the previous case would otherwise still count as taken.
    tree_.Clear();
    profile_.FormatExt = U16(c.ext);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      // Each in its own folder, so equal names are different files.
      const std::string folder = std::to_string(i) + "/";
      names.push_back(U8(Add(folder + c.files[i])->outputName));
    }
    EXPECT_EQ(names, c.names) << c.label;
  }
}

TEST_F(ListModel, FreedNumbersAreTakenAgainAndTitlesCount) {
  Add("1/s.mp4");
  Add("2/s.mp4");
  Add("3/s.mp4");
  Select({"s.mp4"});  // the first row named s.mp4 in tree order
  tree_.ClearSelection();
  // The three rows share the source name s.mp4, so NodeNamed can't tell them apart and the second
  // is picked by position.
  tree_.SetSelected(tree_.GetFirst()->nextSibling, true);  // the row named s-1.mp4
  model_->RemoveSelected();
  EXPECT_EQ(Column(2), (std::vector<std::string>{"s.mp4", "s-2.mp4"}));
  // After the removal s.mp4 and s-2.mp4 are in use, so number 1 is free again. The next file finds
  // 1 and 2 taken and gets 3.
  EXPECT_EQ(U8(Add("4/s.mp4")->outputName), "s-1.mp4") << "the lowest free number";
  EXPECT_EQ(U8(Add("5/s.mp4")->outputName), "s-3.mp4");

  AddDisc(u"E:MOVIE", {{100, 0}});
  EXPECT_EQ(U8(model_->Titles()[0].titleItem->outputName), "Title 1.mp4");
  EXPECT_EQ(U8(Add("Title 1.avi")->outputName), "Title 1-1.mp4") << "titles take part in the numbering";
}

// The cases run on one row and build on each other, so their order matters. Blank input keeps the
// stored name, which at that point is the "b.avi.mp4" of the case before. Typing "b" while the row
// is already called b.mp4 gives b.mp4 and not b-1.mp4, so a row does not collide with itself. An
// extension other than the profile's is treated as part of the name.
TEST_F(ListModel, EditingNames) {
  MuiItemInfo* a = Add("a.avi");
  MuiItemInfo* other = Add("other.avi");
  const PVirtualNode node = NodeNamed("a.avi");
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"  b.mp4 \t", "b.mp4"},      {"b", "b.mp4"}, {"b.avi", "b.avi.mp4"}, {"   ", "b.avi.mp4"},
      {"other.mp4", "other-1.mp4"},
  };
  for (const Case& c : cases) {
    Rename(node, c.typed);
    EXPECT_EQ(U8(a->outputName), c.stored) << "typed \"" << c.typed << "\"";
  }
  EXPECT_EQ(U8(other->outputName), "other.mp4") << "the other row keeps its name";
  EXPECT_TRUE(prompts_.empty());

  // A forbidden character rejects the whole edit: the message appears and the name from the last
  // case stays.
  Rename(node, "a:b.mp4");
  EXPECT_EQ(U8(a->outputName), "other-1.mp4");
  EXPECT_EQ(prompts_, std::vector<std::string>{"The file name can not contain the following characters:\n"
                                               "\\ / : * ? \" < > |"});
  // Only the name column edits.
  tree_.SetFocusedNode(node);
  EXPECT_FALSE(tree_.EditNode(node, 0));
}

TEST_F(ListModel, RebuildAndApplyToAll) {
  MuiItemInfo* a = Add("a.avi");
  MuiItemInfo* b = Add("b.avi");
  MuiItemInfo* c = Add("c.avi");
  AddDisc(u"E:DISC", {{100, 2}});
  MuiItemInfo* title = model_->Titles()[0].titleItem;

  // The item's profile is changed directly, so the output name has to be rebuilt by an explicit
  // call.
  a->profile.FormatExt = u".m4a";
  a->profile.ProfileId = 9;
  model_->RebuildOutputName(a, true);
  EXPECT_EQ(U8(a->outputName), "a.m4a");

  // The callback is asked for each item in turn, and a refusal leaves that item's profile and name
  // as they were.
  model_->onProfileFits = [&](const ProfileSetting&, MuiItemInfo* item) { return item != c; };
  // ApplyToAll takes the profile of the focused row, so the focus decides that .m4a and id 9 are
  // spread. Titles and chapters receive it too.
  tree_.SetFocusedNode(NodeNamed("a.avi"));
  model_->ApplyToAll();
  EXPECT_EQ(b->profile.ProfileId, 9);
  EXPECT_EQ(U8(b->outputName), "b.m4a");
  EXPECT_EQ(c->profile.ProfileId, 7) << "refused by onProfileFits";
  EXPECT_EQ(U8(c->outputName), "c.mp4");
  EXPECT_EQ(U8(title->outputName), "Title 1.m4a");
  EXPECT_EQ(U8(model_->Titles()[0].chapters[1]->outputName), "Title 1 Chapter 2.m4a");

  // The same extension changes no name.
  b->outputName = u"kept.m4a";
  // Without the callback the profile is applied to b again. Its extension is already .m4a, so the
  // name set by hand must survive.
  model_->onProfileFits = nullptr;
  model_->ApplyToAll();
  EXPECT_EQ(U8(b->outputName), "kept.m4a");
}

TEST_F(ListModel, DisplayTextsHintsAndIcons) {
  Add("song.mp3", AudioProbe(59.9));
  Add("clip.avi", VideoProbe(3661));
  AddDisc(u"E:DISC", {{125, 2}});
  EXPECT_EQ(Column(0), (std::vector<std::string>{"song.mp3", "clip.avi", "E:DISC", "Title 1",
                                                 "Title 1 Chapter 1", "Title 1 Chapter 2"}));
  // Fractions of a second are cut off, not rounded: 59.9 shows as 00:00:59. The title of 125
  // seconds has two chapters of 62.5 seconds, shown as 00:01:02. A disc header has no length.
  EXPECT_EQ(Column(1),
            (std::vector<std::string>{"00:00:59", "01:01:01", "", "00:02:05", "00:01:02", "00:01:02"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"song.mp4", "clip.mp4", "", "Title 1.mp4",
                                                 "Title 1 Chapter 1.mp4", "Title 1 Chapter 2.mp4"}));
  const PVirtualNode song = NodeNamed("song.mp3");
  // The hint depends on the column and the kind of row: the name column gives a file's full path
  // but a title's disc name, and the output column repeats the output name. The length column has
  // none.
  EXPECT_EQ(tree_.GetHint(song, 0).toStdString(), temp_.path() + "song.mp3");
  EXPECT_EQ(tree_.GetHint(song, 2).toStdString(), "song.mp4");
  EXPECT_EQ(tree_.GetHint(song, 1).toStdString(), "");
  EXPECT_EQ(tree_.GetHint(NodeNamed("Title 1"), 0).toStdString(), "E:DISC");
  EXPECT_EQ(tree_.GetHint(NodeNamed("E:DISC"), 2).toStdString(), "");
  std::vector<int> icons;
  for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
    icons.push_back(tree_.GetImageIndex(node, 0, ui::ikNormal));
  // In tree order the rows are an audio file, a video file, a disc header, a title and two
  // chapters, so each kind has an icon of its own.
  EXPECT_EQ(icons, (std::vector<int>{0, 1, 2, 3, 4, 4}));
  // The value -1 means no image. Only the normal icon of the name column has one.
  EXPECT_EQ(tree_.GetImageIndex(song, 1, ui::ikNormal), -1);
  EXPECT_EQ(tree_.GetImageIndex(song, 0, ui::ikState), -1);
}

TEST_F(ListModel, RingtoneColumns) {
  ui::TVirtualStringTree tree;
  for (const char* column : {"Name", "Length", "Trimmed", "Output"}) tree.AddColumn(column, 100);
  TVirtualStringTreeHelper model;
  // The output column is 3 here, which leaves an extra column before it. That column shows the
  // length of the selected range, so shortening the range to 30.5 seconds changes it to 00:00:30
  // while the length column keeps the full 00:03:20.
  model.Attach(&tree, 3);
  profile_.FormatExt = u".m4r";
  EXPECT_EQ(model.AddFile(Media("tone.mp3", AudioProbe(200)), profile_), 0);
  model.ItemOfNode(tree.GetFirst())->taskView.input.rangeLength = 30.5;
  EXPECT_EQ(tree.GetText(tree.GetFirst(), 1).toStdString(), "00:03:20");
  EXPECT_EQ(tree.GetText(tree.GetFirst(), 2).toStdString(), "00:00:30");
  EXPECT_EQ(tree.GetText(tree.GetFirst(), 3).toStdString(), "tone.m4r");
}

TEST_F(ListModel, FocusSkipsDiscHeadersAndKeepsTheWindowsHandler) {
  ui::TVirtualStringTree tree;
  for (const char* column : {"File Name", "File Length", "Output Name"}) tree.AddColumn(column, 100);
  int calls = 0;
  bool refuse = false;
  // The handler is set before Attach, so the model has to keep it and call it from its own
  // handler. Setting it afterwards would replace the model's handler and lose the rule about
  // headers.
  tree.OnFocusChanging = [&](ui::TVirtualStringTree*, PVirtualNode, PVirtualNode, int, int, bool& allowed) {
    ++calls;
    if (refuse) allowed = false;
  };
  auto model = std::make_unique<TVirtualStringTreeHelper>();
  model->Attach(&tree, 2);
  EXPECT_EQ(model->ItemOfNode(tree.RootNode()), nullptr);
  EXPECT_EQ(model->CurrentItem(), nullptr);
  EXPECT_EQ(model->AddFile(Media("a.mp3", AudioProbe(10)), profile_), 0);
  PVirtualNode header = model->AddDiscHeader(u"E:DISC");
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(tree.SetFocusedNode(tree.GetFirst()));
  EXPECT_EQ(calls, 1);
  // The model refuses a header before it asks the window, so the call count stays at 1.
  EXPECT_FALSE(tree.SetFocusedNode(header));
  EXPECT_EQ(tree.FocusedNode(), tree.GetFirst());
  EXPECT_EQ(calls, 1) << "a refused change never reaches the window";
  tree.ClickNode(header, 0, 0);
  EXPECT_EQ(tree.FocusedNode(), tree.GetFirst()) << "clicking a disc header does not move the focus";
  // Now the row is one the model allows, so the window's handler is asked and its refusal counts.
  refuse = true;
  EXPECT_EQ(model->AddFile(Media("b.mp3", AudioProbe(10)), profile_), 0);
  EXPECT_FALSE(tree.SetFocusedNode(tree.GetLast()));
  EXPECT_EQ(calls, 2) << "the window may still refuse";
  // The tree outlives the model here. Destroying the model has to take its rows along and put back
  // the window's own focus handler, or the tree would call into a freed object.
  model.reset();
  EXPECT_EQ(tree.RootNodeCount(), 0u);
  ASSERT_TRUE(static_cast<bool>(tree.OnFocusChanging));
  EXPECT_FALSE(static_cast<bool>(tree.OnFreeNode)) << "no handler of a destroyed model stays";
}

class DragDrop : public ListModel {
 protected:
  // The base setup has to run first, because Add needs the attached model.
  void SetUp() override {
    ListModel::SetUp();
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) Add(name);
  }
  // An internal drag that starts at y `from` and drops at y `to`.
  void Drag(const std::vector<std::string>& selected, int from, int to, ui::TDropMode mode,
            const std::string& target = "") {
    Select(selected);
    void* object = nullptr;
    tree_.OnStartDrag(&tree_, object);
    int effect = ui::DROPEFFECT_MOVE;
    bool accept = false;
    tree_.OnDragOver(&tree_, &tree_, 0, ui::dsDragMove, QPoint(5, from), mode, effect, accept);
    ASSERT_TRUE(accept);
    tree_.OnDragOver(&tree_, &tree_, 0, ui::dsDragMove, QPoint(5, to), mode, effect, accept);
    tree_.SetDropTargetNode(target.empty() ? nullptr : NodeNamed(target));
    tree_.OnDragDrop(&tree_, &tree_, nullptr, {}, 0, QPoint(5, to), effect, mode);
  }
};

TEST_F(DragDrop, MoveCases) {
  // Dropping on a row places the selection after it when the drag went down and before it when it
  // went up. So a dragged from 5 to 40 onto c gives b, c, a, d, and d dragged from 60 to 20 onto b
  // gives a, d, b, c. Without a target, a y beyond the list's end or above its start moves the
  // rows to that end. A target that is itself selected leaves the order alone.
  struct Case {
    const char* label;
    std::vector<std::string> selected;
    int from, to;
    ui::TDropMode mode;
    const char* target;
    std::vector<std::string> order;
  } cases[] = {
      {"two rows below the last keep their order",
       {"a.mp3", "b.mp3"},
       10,
       500,
       ui::dmNowhere,
       "",
       {"c.mp3", "d.mp3", "a.mp3", "b.mp3"}},
      {"above the first row",
       {"c.mp3", "d.mp3"},
       60,
       -3,
       ui::dmNowhere,
       "",
       {"c.mp3", "d.mp3", "a.mp3", "b.mp3"}},
      {"below the last row when it is selected",
       {"d.mp3"},
       10,
       500,
       ui::dmNowhere,
       "",
       {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}},
      {"down onto a row goes after it",
       {"a.mp3"},
       5,
       40,
       ui::dmOnNode,
       "c.mp3",
       {"b.mp3", "c.mp3", "a.mp3", "d.mp3"}},
      {"up onto a row goes before it",
       {"d.mp3"},
       60,
       20,
       ui::dmOnNode,
       "b.mp3",
       {"a.mp3", "d.mp3", "b.mp3", "c.mp3"}},
      {"onto itself", {"b.mp3"}, 20, 25, ui::dmOnNode, "b.mp3", {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}},
      {"onto another selected row",
       {"a.mp3", "c.mp3"},
       5,
       40,
       ui::dmOnNode,
       "c.mp3",
       {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}},
      {"above a row changes nothing",
       {"a.mp3"},
       5,
       40,
       ui::dmAbove,
       "c.mp3",
       {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}},
  };
  for (const Case& c : cases) {
    // Back to a, b, c, d.
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
      tree_.MoveTo(NodeNamed(name), tree_.RootNode(), ui::amAddChildLast);
    Drag(c.selected, c.from, c.to, c.mode, c.target);
    EXPECT_EQ(RootNames(), c.order) << c.label;
  }
}

TEST_F(DragDrop, LevelsAndOutsideDrags) {
  AddDisc(u"E:DISC", {{100, 2}, {50, 2}});
  // Rows move only among rows of their own level. A file is a root row and a title lies below a
  // header, so the first drop does nothing, while a chapter dropped on another title's chapter
  // changes its parent.
  Drag({"a.mp3"}, 5, 100, ui::dmOnNode, "Title 1");
  EXPECT_EQ(tree_.GetNodeLevel(NodeNamed("a.mp3")), 0) << "a file row dropped on a title stays";
  Drag({"Title 2 Chapter 1"}, 200, 100, ui::dmOnNode, "Title 1 Chapter 1");
  EXPECT_EQ(tree_.NodeParent(NodeNamed("Title 2 Chapter 1")), NodeNamed("Title 1"))
      << "a chapter moves across titles";

  int effect = 0;
  // Starts as true, so the handler has to clear it actively for the drag to be refused.
  bool accept = true;
  ui::TVirtualStringTree other;
  tree_.OnDragOver(&tree_, nullptr, 0, ui::dsDragEnter, QPoint(1, 1), ui::dmOnNode, effect, accept);
  EXPECT_FALSE(accept) << "files from the desktop";
  tree_.OnDragOver(&tree_, &other, 0, ui::dsDragEnter, QPoint(1, 1), ui::dmOnNode, effect, accept);
  EXPECT_FALSE(accept) << "rows of another list";
  Select({"d.mp3"});
  tree_.SetDropTargetNode(NodeNamed("a.mp3"));
  // The sender is the tree itself and a row is selected, but the data offers a file list, so the
  // drop must not be taken as a move of rows.
  tree_.OnDragDrop(&tree_, &tree_, nullptr, {"text/uri-list"}, 0, QPoint(1, 1), effect, ui::dmOnNode);
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3", "E:DISC"}));
}

TEST_F(ListModel, ChecksAndCollectChecked) {
  Add("checked.mp3");
  Add("unchecked.mp3");
  AddDisc(u"E:DISC", {{300, 2}, {200, 2}});
  // Setting the field directly is enough for a file row without children. The chapter below goes
  // through SetCheckState, which also updates its parent title to the mixed state.
  NodeNamed("unchecked.mp3")->checkState = ui::csUncheckedNormal;
  // Title 2 mixed: only its first chapter checked.
  tree_.SetCheckState(NodeNamed("Title 2 Chapter 2"), ui::csUncheckedNormal);
  ASSERT_EQ(NodeNamed("Title 2")->checkState, ui::csMixedNormal);
  std::vector<PVirtualNode> collected;
  model_->CollectChecked(tree_.GetFirst(), collected);
  std::vector<std::string> names;
  for (PVirtualNode node : collected) names.push_back(U8(model_->ItemOfNode(node)->fileName));
  // A fully checked title stands for its chapters, so they are not collected beside it. A mixed
  // title is left out and its checked chapters are collected one by one. Disc headers are passed
  // over.
  EXPECT_EQ(names, (std::vector<std::string>{"checked.mp3", "Title 1", "Title 2 Chapter 1"}));

  // Starting at the root node reaches the whole tree, headers and chapters included, and leaves no
  // mixed state behind.
  model_->SetChecks(tree_.RootNode(), false);
  for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
    EXPECT_EQ(node->checkState, ui::csUncheckedNormal);
  model_->SetChecks(tree_.RootNode(), true);
  for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
    EXPECT_EQ(node->checkState, ui::csCheckedNormal);
}

// The focus goes to the next unselected sibling, then to the previous one, then to the parent
// title, and at last to the first row that can hold it. With b and c selected, c can't be the
// successor of b because it is removed too, so a is chosen.
TEST_F(ListModel, RemoveSelectedFocusRules) {
  struct Case {
    const char* label;
    std::vector<std::string> selected;
    std::string focused;
  } cases[] = {
      {"next unselected sibling", {"b.mp3"}, "c.mp3"},
      {"previous sibling when the next is selected", {"b.mp3", "c.mp3"}, "a.mp3"},
      {"a chapter: the parent title when it has no other", {"Title 2 Chapter 1"}, "Title 2"},
      {"the last title takes the header and the first item row", {"Title 1", "Title 2"}, "a.mp3"},
  };
  for (const Case& c : cases) {
    tree_.Clear();
    // The title list outlives the rows, and AddDisc hands the whole list to AddTitles. Without
    // clearing it, the second round would list the titles of the first again.
    model_->ClearTitles(model_->Titles());
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) Add(name);
    AddDisc(u"E:DISC", {{300, 2}, {200, 1}});
    // Title 2 had one chapter listed: give it a single chapter row.
    Select(c.selected);
    model_->RemoveSelected();
    EXPECT_EQ(FocusedName(), c.focused) << c.label;
    EXPECT_EQ(tree_.SelectedCount(), 1u) << c.label;
  }
  // Checks the tree left by the last case, in which both titles were removed. An empty header does
  // not stay.
  EXPECT_EQ(NodeNamed("E:DISC"), nullptr) << "the header goes with its last title";

  tree_.Clear();
  model_->ClearTitles(model_->Titles());
  // The disc comes first this time, so the row before z.mp3 is a header. Headers can't take the
  // focus, and it passes to the title below.
  AddDisc(u"E:DISC", {{300, 2}});
  Add("z.mp3");
  Select({"z.mp3"});
  model_->RemoveSelected();
  EXPECT_EQ(FocusedName(), "Title 1") << "a leading disc header gives its first child";
  Select({"Title 1 Chapter 1", "Title 1 Chapter 2"});
  model_->RemoveSelected();
  EXPECT_NE(NodeNamed("Title 1"), nullptr) << "a title stays without its chapters";
  EXPECT_EQ(FocusedName(), "Title 1");
}

TEST_F(ListModel, RemovalByDiscAndTitleOrder) {
  Add("file.mp3");
  // The rows are sorted by length and not by number: 1200, 300 and 45 seconds give Title 2, Title
  // 1, Title 3. The focus ends on the last row of that order.
  AddDisc(u"E:ONE", {{300, 0}, {1200, 0}, {45, 0}});
  std::vector<std::string> order;
  for (PVirtualNode node = NodeNamed("E:ONE")->firstChild; node; node = node->nextSibling)
    order.push_back(U8(model_->ItemOfNode(node)->fileName));
  EXPECT_EQ(order, (std::vector<std::string>{"Title 2", "Title 1", "Title 3"})) << "longest first";
  EXPECT_EQ(FocusedName(), "Title 3");
  // A second disc in another drive, as a window that keeps both would list them.
  PVirtualNode header = model_->AddDiscHeader(u"F:TWO");
  EXPECT_NE(header, nullptr);

  // Bit 0 stands for drive A, so 1 << 4 means E, in either case of the letter. A character that is
  // not a letter matches no drive, even with all bits set.
  EXPECT_TRUE(TVirtualStringTreeHelper::DriveInMask(1u << 4, u'e'));
  EXPECT_FALSE(TVirtualStringTreeHelper::DriveInMask(1u << 4, u'F'));
  EXPECT_FALSE(TVirtualStringTreeHelper::DriveInMask(0xFFFFFFFFu, u'1'));
  // Only the rows of drive E go, together with their header. The focused Title 3 is among them, so
  // the focus moves to the file row.
  model_->RemoveDiscItems(true, 1u << 4, u"");
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"file.mp3", "F:TWO"}));
  // Removing rows does not free the items of titles and chapters. The title list owns them until
  // ClearTitles runs.
  EXPECT_EQ(model_->Titles().size(), 3u) << "the items stay in the title list until the next load";
  EXPECT_EQ(FocusedName(), "file.mp3");
  // Selects by the disc's name instead of the drive letter.
  model_->RemoveDiscItemsOf(u"F:TWO");
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"file.mp3"}));
}

TEST_F(ListModel, ClearingTitlesThatAreStillListedRemovesTheirRows) {
  AddDisc(u"E:ONE", {{300, 2}});
  // The rows still refer to the items that are about to be freed, so the model has to remove them
  // itself. The header is not part of the title list and stays. TotalCount also covers nested
  // rows, so 1 proves that no title or chapter is left.
  model_->ClearTitles(model_->Titles());
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"E:ONE"})) << "no row points at a freed item";
  EXPECT_EQ(tree_.TotalCount(), 1u);
}

// Constructing a model makes it the current one. Destroying a model resets that only if it is the
// current one, so code that asks for the current model gets null and not a dangling pointer. This
// is a plain TEST so that no fixture model exists beside the two.
TEST(ListModels, CurrentModelIsTheLastConstructed) {
  auto first = std::make_unique<TVirtualStringTreeHelper>();
  EXPECT_EQ(CurrentListModel(), first.get());
  auto second = std::make_unique<TVirtualStringTreeHelper>();
  EXPECT_EQ(CurrentListModel(), second.get());
  first.reset();
  EXPECT_EQ(CurrentListModel(), second.get()) << "destroying another model leaves the current one";
  second.reset();
  EXPECT_EQ(CurrentListModel(), nullptr);
}

}  // namespace

namespace {

TEST_F(ListModel, ConfirmUnsupportedFilesText) {
  std::vector<MuiItemInfo*> items;
  for (const char* name : {"one.avi", "two.avi", "three.avi", "four.avi", "five.avi"})
    items.push_back(Add(name));
  AddDisc(u"E:DISC", {{100, 0}});
  // The title is put first to show that the message follows the order of the vector and not that
  // of the tree.
  std::vector<MuiItemInfo*> two = {model_->Titles()[0].titleItem, items[0]};
  // Replaces the fixture's hook. The text is recorded before the size is tested, so the first box
  // is answered with Yes and the second with No.
  ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& request) {
    prompts_.push_back(request.text.toStdString());
    EXPECT_EQ(request.flags, ui::MB_YESNO | ui::MB_ICONINFORMATION);
    return prompts_.size() == 1 ? ui::IDYES : ui::IDNO;
  });
  EXPECT_EQ(ConfirmUnsupportedFiles(*model_, items), ui::IDYES);
  EXPECT_EQ(ConfirmUnsupportedFiles(*model_, two), ui::IDNO);
  ASSERT_EQ(prompts_.size(), 2u);
  // At most three names are listed, and "..." stands for the rest. Five items therefore show three
  // names and the dots, while two items show both names without them.
  EXPECT_EQ(prompts_[0],
            "Following files are not supported by your device, and would not be imported.\n"
            "one.avi\ntwo.avi\nthree.avi\n...\n\nAre your sure to continue?");
  EXPECT_EQ(prompts_[1],
            "Following files are not supported by your device, and would not be imported.\n"
            "Title 1\none.avi\n\nAre your sure to continue?");
  // Five file rows and one disc header make six root rows. The function only asks, and acting on
  // the answer is left to its caller.
  EXPECT_EQ(tree_.RootNodeCount(), 6u) << "the items stay listed";
}

}  // namespace

namespace {

class ProfileCombos : public ListModel {
 protected:
  void SetUp() override {
    ListModel::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so the tests below can count on a
    // loaded store.
    ASSERT_TRUE(store_.Load());
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (int i = 0; i < box_.Count(); ++i) names.push_back(U8(ProfileInCombo(&box_, i)->ProfileName));
    return names;
  }
  ConverterSettings store_{U16(std::string(SUITE_BUNDLE_DIR) + "/sys/soft/Corvana ClipMorph/")};
  ui::TComboBox box_;
};

TEST_F(ProfileCombos, OfferedProfilesFollowTheItem) {
  // The expected counts are taken from the store itself, so they follow the bundle's profiles. An
  // AudioFormat of 1 marks a profile for sound only.
  int audioOnly = 0, videoOnly = 0;
  for (int i = 0; i < store_.GetProfileCount(); ++i)
    (store_.GetProfile(i)->AudioFormat == 1 ? audioOnly : videoOnly)++;
  ASSERT_GT(audioOnly, 0);
  ASSERT_GT(videoOnly, 0);
  MuiItemInfo* audio = Add("a.mp3");
  MuiItemInfo* silentVideo = Add("v.avi", VideoProbe(10, 320, 240, false));
  MuiItemInfo* video = Add("av.avi", VideoProbe(10));
  // What the item contains decides the offer: sound alone gets the audio profiles, a silent video
  // gets the others, and a video with sound gets both. If video is not allowed, the same video
  // file is offered audio profiles only.
  struct Case {
    const char* label;
    const MuiItemInfo* item;
    bool videoAllowed;
    int count;
  } cases[] = {
      {"audio file", audio, true, audioOnly},
      {"video not allowed", video, false, audioOnly},
      {"video without audio", silentVideo, true, videoOnly},
      {"video with audio", video, true, audioOnly + videoOnly},
  };
  for (const Case& c : cases) {
    FillProfileCombo(&box_, c.item, c.videoAllowed, &store_);
    EXPECT_EQ(box_.Count(), c.count) << c.label;
    for (int i = 0; i < box_.Count(); ++i) {
      const ProfileSetting* profile = ProfileInCombo(&box_, i);
      // The visible text and the profile behind an entry are read separately, so this proves that
      // they stay in step.
      EXPECT_EQ(box_.itemText(i).toStdU16String(), profile->ProfileName);
      // When both kinds are offered an entry may be either, so the kind is checked only in the
      // other cases.
      if (c.count != audioOnly + videoOnly) {
        EXPECT_EQ(profile->AudioFormat, c.count == audioOnly ? 1 : 0) << c.label;
      }
    }
  }
}

TEST_F(ProfileCombos, SelectionByIdAlwaysRunsTheHandler) {
  MuiItemInfo* video = Add("av.avi", VideoProbe(10));
  FillProfileCombo(&box_, video, true, &store_);
  // The test uses the entry at index 2, so at least three are needed.
  ASSERT_GT(box_.Count(), 2);
  int calls = 0;
  box_.OnSelect = [&](ui::TComboBox* sender) {
    // A null sender tells a selection made by code from one made in the box, so a handler must not
    // use the pointer unchecked.
    EXPECT_EQ(sender, nullptr);
    ++calls;
  };
  const std::int32_t thirdId = ProfileInCombo(&box_, 2)->ProfileId;
  SelectProfileInCombo(&box_, thirdId);
  EXPECT_EQ(box_.ItemIndex(), 2);
  SelectProfileInCombo(&box_, 987654);
  EXPECT_EQ(box_.ItemIndex(), 0) << "an unknown id selects the first entry";
  // Entry 0 is already selected by the fallback above, so this call changes nothing, yet it still
  // has to raise the count from 2 to 3.
  SelectProfileInCombo(&box_, ProfileInCombo(&box_, 0)->ProfileId);
  EXPECT_EQ(calls, 3) << "the handler runs even when nothing changed";
}

}  // namespace
