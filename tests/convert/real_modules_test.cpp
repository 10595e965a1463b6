/*
 * Runs disc listing, conversion and preview through the real media library, to show that the
 * structures and callbacks fit it and not just the fakes. The library is loaded once for the
 * suite, and each test gets a fresh list model over a three-column tree. A test puts generated
 * media into the model, takes an item from it and hands that item's data to the dialog or the
 * wrapper. Work that ends later is awaited with WaitFor, which keeps the event loop turning.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <filesystem>

#include "../ffmedia/media_fixtures.h"
#include "convert_test_support.h"
#include "courier/jobs/convert/rip_dlg_form.h"
#include "courier/jobs/disc/dvd_load_status.h"
#include "courier/jobs/disc/dvd_title_loader.h"
#include "courier/jobs/helpers/file_size.h"
#include "courier/jobs/helpers/task_format.h"
#include "courier/jobs/medialist/mui_item_info.h"
#include "courier/jobs/medialist/virtual_string_tree_helper.h"
#include "courier/jobs/profiles/profile_setting.h"
#include "courier/jobs/ringtone/preview_wrapper.h"
#include "platform/library_loader.h"
#include "skin/mark_panel.h"

namespace {

// The bundle's own media modules over FFmpeg, on media the ffmpeg command and dvdauthor
// made. This program registers no stand-in module, so the names find the real ones; the
// library stays loaded to the end of the program, as in the applications.
class RealModules : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures::GetMedia();
    // A failed load is not reported here but in SetUp, where the failed assertion keeps the test
    // body from running.
    if (!library) library = platform::LoadLibrary(std::string(SUITE_BUNDLE_DIR) + "/dll/ffmedia.so");
  }
  void SetUp() override {
    ASSERT_NE(library, nullptr) << platform::LastLoadError();
    for (const char* column : {"File Name", "File Length", "Output Name"}) tree.AddColumn(column, 100);
    model.Attach(&tree, 2);
    profile = RingtoneProfileSetting();
  }
  // Runs the main thread's events until `done` holds or 60 s have passed.
  template <class Done>
  static bool WaitFor(Done done) {
    // The condition is evaluated on each turn and once more for the result, so it must bear being
    // called again after it has come true.
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }

  static void* library;
  DialogSandbox sandbox;
  ui::TVirtualStringTree tree;
  TVirtualStringTreeHelper model;
  ProfileSetting profile;
};

void* RealModules::library = nullptr;

// Takes the loader's status calls and ignores them, so a disc can be read without a status window.
class QuietStatus : public DvdLoadStatus {
 public:
  void NotifyUpdate() override {}
  void ShowStatus(const QString&) override {}
  void LoadFinished() override {}
};

TEST_F(RealModules, ListsTheTitlesAndChaptersOfARealDisc) {
  std::vector<std::u16string> files;
  for (const auto& entry : std::filesystem::directory_iterator(fixtures::GetMedia().dvd))
    if (entry.path().extension() == ".IFO") files.push_back(U16(entry.path().string()));
  // A directory iterator gives no fixed order; sorting makes the order of the files, and so of the
  // titles, repeatable.
  std::sort(files.begin(), files.end());
  QuietStatus status;
  model.SetLoadForm(&status);
  ReadDisc(model, files, profile, 0);
  // The model outlives this local status object, so its pointer is taken back before it would
  // dangle.
  model.SetLoadForm(nullptr);
  ASSERT_EQ(model.Titles().size(), 2u);
  const TitleData& first = model.Titles()[0];
  EXPECT_EQ(first.titleItem->fileName, u"Title_01");
  EXPECT_NEAR(first.titleItem->SourceLength(), 6, 0.5);
  ASSERT_EQ(first.chapters.size(), 3u);
  // Numbers in the names start at one: index 2 is the third chapter of the first title.
  EXPECT_EQ(first.chapters[2]->fileName, u"Chapter_01_03");
  EXPECT_EQ(first.titleItem->audioStreams.size(), 1u);
  ASSERT_EQ(first.titleItem->subtitles.size(), 2u);
  EXPECT_EQ(first.titleItem->subtitles[1].text, "English");
  EXPECT_EQ(model.Titles()[1].chapters.size(), 2u);
}

TEST_F(RealModules, ConvertsAFileThroughTheProgressDialog) {
  ASSERT_TRUE(model.AddFiles({U16(fixtures::GetMedia().tone10Mp3)}, false, profile));
  MuiItemInfo* item = model.ItemOfNode(tree.GetFirst());
  ASSERT_NE(item, nullptr);
  item->taskView.input.rangeStart = 2;
  item->taskView.input.rangeLength = 3;
  std::filesystem::create_directories(sandbox.Path("out"));
  const std::string output = sandbox.Path("out/tone.m4r");
  // The format and the path must be complete before AddTask, which is given this output record.
  FillTaskFormat(item->profile, item->taskOutput.format);
  std::strncpy(item->taskOutput.outputPath, output.c_str(), sizeof item->taskOutput.outputPath - 1);

  TRipDlg_Form1 dialog(nullptr);
  std::vector<std::int32_t> statuses;
  dialog.OnFinished = [&](std::int32_t count, const std::int32_t* values) {
    statuses.assign(values, values + count);
  };
  dialog.SetConverterSetup(ConverterSetup{});
  dialog.AddTask(item->taskOutput, item->taskView.input, false);
  dialog.FormShow();
  ASSERT_TRUE(WaitFor([&] {
    // The guard keeps WaitFor's last evaluation from polling a dialog that has already closed.
    if (!dialog.Closed()) dialog.ProgTimer2Timer();
    return dialog.Closed();
  }));
  EXPECT_EQ(statuses, (std::vector<std::int32_t>{1}));
  EXPECT_GT(FileSizeOf(U16(output)), 0u);
  EXPECT_FALSE(ReadFile(sandbox.Path("logs.log")).empty());
}

TEST_F(RealModules, PreviewShowsFramesOfTheMarkSizeAndReportsTheSound) {
  ASSERT_TRUE(model.AddFiles({U16(fixtures::GetMedia().clip4Mp4)}, false, profile));
  QWidget parent;
  TMarkPanel mark(&parent);
  PreviewWrapper preview;
  PreviewRequest request;
  request.item = model.ItemOfNode(tree.GetFirst());
  request.area = {0, 0, 160, 120};
  request.videoParent = &parent;
  request.markPanel = &mark;
  ASSERT_TRUE(preview.Open(request));
  preview.GetModule()->Play();
  std::int32_t channels = 0, rate = 0, bits = 0;
  // The picture and the sound format arrive while events are processed, not as results of Play, so
  // each has its own wait.
  EXPECT_TRUE(WaitFor([&] { return mark.ComposeFrame().Width() == 160; }));
  EXPECT_TRUE(WaitFor([&] { return preview.GetAudioFormat(channels, rate, bits); }));
  EXPECT_GT(channels, 0);
  preview.Close();
  EXPECT_EQ(preview.GetModule(), nullptr);
}

}  // namespace
