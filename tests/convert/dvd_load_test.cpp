/*
 * Loads a scripted disc through ReadDisc and LoadDvdFolder and checks the titles, chapters,
 * streams and status lines that come out, then tests the two wait dialogs on their own. The
 * fixture describes the disc twice, as titles in the DVD fake and as probes in the preview fake,
 * and a title has to be in both to be listed. ReadDisc works from a list of file names, while
 * LoadDvdFolder first looks for the files on disk.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <filesystem>
#include <memory>

#include "convert_test_support.h"
#include "courier/jobs/disc/dvd_load_form.h"
#include "courier/jobs/disc/dvd_title_loader.h"
#include "courier/jobs/medialist/mui_item_info.h"
#include "courier/jobs/medialist/virtual_string_tree_helper.h"
#include "courier/jobs/transfer/device_load_form.h"
#include "fake_modules.h"
#include "tests/support/probes.h"
#include "ui/timer.h"

namespace {

// A wait dialog that keeps every update it is shown.
class RecordingStatus : public DvdLoadStatus {
 public:
  // Copies both lines at each update, because the next step of the load overwrites them.
  void NotifyUpdate() override { shown.push_back({Line1().toStdString(), Line2().toStdString()}); }
  void ShowStatus(const QString&) override {}
  void LoadFinished() override {}
  std::vector<std::pair<std::string, std::string>> shown;
};

// The struct starts zeroed and the copy leaves out the last byte, so even a language text that is
// too long ends with a terminator.
DvdAudioAttributes Audio(std::int32_t codec, std::int32_t stream, const char* language) {
  DvdAudioAttributes a{};
  a.codecId = codec;
  a.streamId = stream;
  std::strncpy(a.language, language, sizeof a.language - 1);
  return a;
}

DvdSubtitleAttributes Subtitle(std::int32_t stream, const char* language) {
  DvdSubtitleAttributes s{};
  s.streamId = stream;
  std::strncpy(s.language, language, sizeof s.language - 1);
  return s;
}

// Holds one title set whose titles each cover a rule: several chapters with an empty one, a single
// chapter, and no length at all.
class DvdLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* column : {"File Name", "File Length", "Output Name"}) tree.AddColumn(column, 100);
    model.Attach(&tree, 2);
    profile.FormatExt = u".mp4";
    // Title set 1: title 1 with chapters of 2, 0 and 4 s, two audio streams of which the
    // probe lists one, a subtitle; title 2 with one chapter only; title 3 of no length.
    FakeTitle one;
    one.number = 1;
    one.length = 6;
    one.chapters = {2, 0, 4};
    one.audio = {Audio(1, 0x80, "en"), Audio(4, 0xa0, "fr")};
    one.subtitles = {Subtitle(0x20, "de")};
    FakeTitle two;
    two.number = 2;
    two.length = 4;
    two.chapters = {4};
    two.audio = {Audio(1, 0x80, "")};
    FakeTitle three;
    three.number = 3;
    three.length = 0;
    // The key is the title set number, which the loader takes from the file name VTS_01_0.IFO.
    dvd().titleSets[1] = {one, two, three};
    disc = sandbox.folder + "/MOVIE/VIDEO_TS";
    // Probes are keyed by the source path of a title. Chapters such as /1:3 have no probe of their
    // own and are listed all the same.
    FakePreviewModule::Script().probes["dvd:" + disc + "/1"] = testsupport::DvdTitleProbe(1, 6);
    FakePreviewModule::Script().probes["dvd:" + disc + "/2"] = testsupport::DvdTitleProbe(1, 6);
    // Just names: these files are not created here, and the tests that call ReadDisc directly do
    // not need them.
    files = {U16(disc + "/VIDEO_TS.IFO"), U16(disc + "/VTS_01_0.IFO")};
  }
  DvdScript& dvd() { return FakeDvdInfo::Script(); }

  DialogSandbox sandbox;
  FakeModules modules;
  ui::TVirtualStringTree tree;
  TVirtualStringTreeHelper model;
  ProfileSetting profile;
  std::string disc;
  std::vector<std::u16string> files;
};

TEST_F(DvdLoad, ReadsTitlesChaptersAndStreams) {
  RecordingStatus status;
  model.SetLoadForm(&status);
  model.SetDvdLoadMode(3);
  ReadDisc(model, files, profile, 0);
  // The model keeps a plain pointer to the local status object, so it is taken back before that
  // object goes out of scope.
  model.SetLoadForm(nullptr);

  EXPECT_EQ(dvd().openedDisc, disc);
  EXPECT_EQ(dvd().loadMode, 3);
  EXPECT_EQ(model.DiscName(), U16(disc));  // a folder, not a UDF volume
  // Three titles are scripted, but title 3 has length 0 and is dropped.
  ASSERT_EQ(model.Titles().size(), 2u);
  const TitleData& first = model.Titles()[0];
  ASSERT_NE(first.titleItem, nullptr);
  EXPECT_EQ(first.titleItem->fileName, u"Title_01");
  EXPECT_EQ(first.titleItem->sourcePath, U16("dvd:" + disc + "/1"));
  EXPECT_EQ(first.titleItem->source, kSourceDvdTitle);
  EXPECT_EQ(first.titleItem->discName, U16(disc));
  EXPECT_DOUBLE_EQ(first.titleItem->SourceLength(), 6);
  EXPECT_STREQ(first.titleItem->taskView.input.probe.videoCodecName, "MPEG2");
  // Only the stream the probe lists is offered.
  ASSERT_EQ(first.titleItem->audioStreams.size(), 1u);
  EXPECT_EQ(first.titleItem->audioStreams[0].text, "English (AC3 6ch)");
  EXPECT_EQ(first.titleItem->taskView.input.audioStreamId, 0x80);
  EXPECT_EQ(first.titleItem->audioIndex, 0);
  ASSERT_EQ(first.titleItem->subtitles.size(), 2u);
  EXPECT_EQ(first.titleItem->subtitles[0].text, "No Subtitle");
  EXPECT_EQ(first.titleItem->subtitles[1].id, 0x20);
  EXPECT_EQ(first.titleItem->subtitles[1].text, "German");
  // -1 stands for no subtitle, which matches the first entry of the list and is the starting
  // choice.
  EXPECT_EQ(first.titleItem->taskView.input.subtitleStreamId, -1);
  // The chapter of length 0 is left out but keeps its number.
  ASSERT_EQ(first.chapters.size(), 2u);
  EXPECT_EQ(first.chapters[0]->fileName, u"Chapter_01_01");
  EXPECT_EQ(first.chapters[1]->fileName, u"Chapter_01_03");
  EXPECT_EQ(first.chapters[1]->sourcePath, U16("dvd:" + disc + "/1:3"));
  EXPECT_EQ(first.chapters[1]->source, kSourceDvdChapter);
  EXPECT_DOUBLE_EQ(first.chapters[1]->SourceLength(), 4);
  // A chapter offers the same streams as its title: one, not the two that the disc names.
  EXPECT_EQ(first.chapters[1]->audioStreams.size(), 1u);
  EXPECT_EQ(first.chapters[1]->taskView.input.audioStreamId, 0x80);
  // A title with one chapter gets no chapter rows.
  EXPECT_EQ(model.Titles()[1].titleNumber, 2);
  EXPECT_TRUE(model.Titles()[1].chapters.empty());

  ASSERT_GE(status.shown.size(), 4u);
  EXPECT_EQ(status.shown[0].first, "Authorize DVD...");
  EXPECT_EQ(status.shown[1].first, "Loading DVD...");
  EXPECT_EQ(status.shown[2].first, "Loading VIDEO_TS.IFO    (1/2)");
  EXPECT_EQ(status.shown[3].first, "Loading VTS_01_0.IFO    (2/2)");
  EXPECT_EQ(status.shown[3].second, "");
  // The total counts the titles in the set before any are left out, so it says 3 although two are
  // listed.
  EXPECT_EQ(status.shown[4].second, "Loading Title 01    (1/3)");
}

// Title 2 loses its probe and title 3 has no length, so only title 1 remains. Its chapter 3 is
// refused by the callback, and the single chapter left still gets a row, unlike the one chapter of
// a title that has no more to begin with.
TEST_F(DvdLoad, RefusedAndUnprobedTitlesAreLeftOut) {
  FakePreviewModule::Script().probes.erase("dvd:" + disc + "/2");
  model.onAcceptFile = [](const std::u16string& path, const MediaProbeInfo&) {
    return path.find(u":3") == std::u16string::npos;  // refuses chapter 3 of title 1
  };
  ReadDisc(model, files, profile, 0);
  ASSERT_EQ(model.Titles().size(), 1u);
  ASSERT_EQ(model.Titles()[0].chapters.size(), 1u);
  EXPECT_EQ(model.Titles()[0].chapters[0]->fileName, u"Chapter_01_01");
}

// The cancel is requested before the load starts. Authorizing comes ahead of the first check and
// still happens, with the first two characters of the path as the drive; the disc is never opened.
TEST_F(DvdLoad, CancelEndsTheWorkAtTheNextCheck) {
  RecordingStatus status;
  status.RequestCancel();
  model.SetLoadForm(&status);
  ReadDisc(model, files, profile, 0);
  model.SetLoadForm(nullptr);
  EXPECT_TRUE(model.Titles().empty());
  EXPECT_EQ(dvd().calls, (std::vector<std::string>{"Authorize " + disc.substr(0, 2)}));
}

// Resetting a registration removes that module: first only the preview is gone, then the DVD
// module as well. Either way the load ends without titles.
TEST_F(DvdLoad, MissingModulesEndTheWork) {
  modules.preview.reset();
  ReadDisc(model, files, profile, 0);
  EXPECT_TRUE(model.Titles().empty());
  modules.dvd.reset();
  ReadDisc(model, files, profile, 0);
  EXPECT_FALSE(model.DvdModule());
}

TEST_F(DvdLoad, DiscThatDoesNotOpenGivesNoTitles) {
  dvd().openDisc = false;
  ReadDisc(model, files, profile, 0);
  EXPECT_TRUE(model.Titles().empty());
}

TEST_F(DvdLoad, FolderLoadRunsBehindTheWaitDialogAndListsTheDisc) {
  std::filesystem::create_directories(disc);
  // The folder load lists the disk, so here the files must exist. The BUP file is there to be
  // ignored.
  for (const char* name : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_0.BUP"}) WriteFile(disc + "/" + name, "");
  // The folder above VIDEO_TS is searched for it.
  ASSERT_TRUE(LoadDvdFolder(model, U16(sandbox.folder + "/MOVIE"), profile, 0));
  // The wait dialog was attached only for the time of the load and is detached again on return.
  EXPECT_EQ(model.LoadForm(), nullptr);
  ui::PVirtualNode header = tree.GetFirst();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(model.ItemOfNode(header)->source, kSourceDiscHeader);
  EXPECT_EQ(tree.ChildCount(header), 2u);
  EXPECT_EQ(dvd().calls.back(), "OpenTitleSet 1");
}

// The sandbox folder has no VIDEO_TS below it, so the load stops before the DVD module is called.
TEST_F(DvdLoad, FolderWithoutIfoFilesLoadsNothing) {
  EXPECT_FALSE(LoadDvdFolder(model, U16(sandbox.folder), profile, 0));
  EXPECT_TRUE(dvd().calls.empty());
}

// The name must match as a whole, in either letter case, with a set number above 0 and a last part
// of 0. A result of 0 means that the file is not a title set's info file, so VTS_00_0.IFO gives 0
// too.
TEST(TitleSetNumber, ReadsOnlyTitleSetInfoFiles) {
  struct Case {
    const char16_t* name;
    std::int32_t want;
  } cases[] = {{u"VTS_01_0.IFO", 1}, {u"vts_12_0.ifo", 12}, {u"VIDEO_TS.IFO", 0},
               {u"VTS_01_1.IFO", 0}, {u"VTS_00_0.IFO", 0},  {u"VTS_01_0.IFO.bak", 0}};
  for (const Case& c : cases) EXPECT_EQ(TitleSetNumber(c.name), c.want) << U8(c.name);
}

// Cancel only raises a flag for the worker to see. The dialog refuses to close until LoadFinished
// is called, and the next timer tick then closes it with mrOk, even after a cancel.
TEST(DvdLoadForm, StaysOpenUntilTheWorkerIsDone) {
  DialogSandbox sandbox;
  TDVDLoadForm1 dialog(nullptr);
  EXPECT_FALSE(dialog.FormCloseQuery());
  dialog.btnCancelClick();
  EXPECT_TRUE(dialog.CancelRequested());
  dialog.Timer1Timer();
  EXPECT_EQ(dialog.ModalResult(), ui::mrNone);
  dialog.SetLine1("one");
  dialog.SetLine2("two");
  dialog.NotifyUpdate();
  EXPECT_EQ(dialog.lblIFO->text(), "one");
  EXPECT_EQ(dialog.lblTitle->text(), "two");
  dialog.LoadFinished();
  EXPECT_TRUE(dialog.FormCloseQuery());
  dialog.Timer1Timer();
  EXPECT_EQ(dialog.ModalResult(), ui::mrOk);
}

TEST(DeviceLoadForm, DotsCycleAndTheDialogClosesWhenNothingLoads) {
  DialogSandbox sandbox;
  std::int32_t busy = 2;
  // The dialog is given the address of the counter and not its value, so setting busy to 0 later
  // is enough to let it close.
  TDeviceLoadForm1 dialog(nullptr, &busy);
  EXPECT_EQ(dialog.windowTitle(), "Corvana ClipMorph");
  EXPECT_TRUE(dialog.Timer1()->Enabled());
  std::vector<std::string> tips;
  // Eight ticks show one full cycle: the first has no dots, the seventh has six, and the eighth
  // starts again with none.
  for (int i = 0; i < 8; ++i) {
    dialog.Timer1Timer();
    tips.push_back(dialog.lblTip->text().toStdString());
  }
  EXPECT_EQ(tips[0], "Loading device ");
  EXPECT_EQ(tips[6], "Loading device ......");
  EXPECT_EQ(tips[7], "Loading device ");
  EXPECT_FALSE(dialog.FormCloseQuery());
  busy = 0;
  EXPECT_TRUE(dialog.FormCloseQuery());
  dialog.Timer1Timer();
  EXPECT_FALSE(dialog.Timer1()->Enabled());
}

}  // namespace
