/*
 * Exercises the loading of a disc on a worker thread, from the start through progress and
 * cancelling to the finished list. BeginDiscLoad() prepares the model, the worker runs the
 * request's parse function, and FinishDiscLoad() turns the titles it collected into rows. The
 * parse function talks to the dialog through the free functions DiscMenuProgress() and
 * DiscLoadCancelled(), whose effects arrive on the main thread. A test therefore has to keep the
 * main event loop turning until the dialog reports the end.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <memory>
#include <string>
#include <vector>

#include "courier/jobs/disc/disc_load_dialog.h"
#include "courier/jobs/disc/disc_load_worker.h"
#include "courier/jobs/medialist/virtual_string_tree_helper.h"
#include "fake_preview.h"
#include "jobs_test_support.h"

namespace {

// Records what reaches the dialog and on which thread.
class FakeLoadDialog : public DiscLoadDialog {
 public:
  void ShowStatus(const QString& text) override {
    // The flag is combined with its old value, so a single call on another thread leaves it false
    // for good.
    onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    statuses.push_back(text.toStdString());
  }
  void LoadFinished() override {
    onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    finished = true;
  }
  // Runs the main thread's event loop until the load has finished.
  bool WaitForFinish() {
    // The worker's reports run on the main thread, so this wait has to process events; simply
    // blocking would keep LoadFinished() from ever arriving. After 30000 ms the loop gives up and
    // returns false, which fails the caller's assertion.
    QDeadlineTimer deadline(30000);
    while (!finished && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return finished;
  }
  std::vector<std::string> statuses;
  bool finished = false;
  bool onMainThread = true;
};

class DiscLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* column : {"File Name", "File Length", "Output Name"}) tree_.AddColumn(column, 100);
    model_.Attach(&tree_, 2);
    profile_.FormatExt = u".mp4";
  }
  // A parse that reports three menu items and lists one title of two chapters.
  DiscLoadRequest Request(std::vector<std::int32_t>* answers, std::vector<std::int32_t>* cancels) {
    DiscLoadRequest request;
    request.model = &model_;
    request.ifoFiles = {u"/disc/VIDEO_TS/VIDEO_TS.IFO"};
    request.profile = profile_;
    request.parse = [answers, cancels](const DiscLoadRequest& r) {
      for (int i = 0; i < 3; ++i) {
        // Both callbacks are recorded for each item, and the loop runs on whatever they answer, so
        // a cancelled load still yields three entries. For progress 1 means go on and 0 means
        // stop; for the cancel query 1 means cancelled.
        answers->push_back(DiscMenuProgress(i, 3));
        cancels->push_back(DiscLoadCancelled());
      }
      TitleData title;
      title.titleNumber = 1;
      title.titleItem = r.model->BuildItem(u"Title 1", u"dvd:/disc/VIDEO_TS/1", VideoProbe(600),
                                           kSourceDvdTitle, r.profile, false);
      title.titleItem->discName = u"E:MOVIE";
      // The title goes only into the model's list here; the tree gets its row later, in
      // FinishDiscLoad().
      r.model->Titles().push_back(title);
      r.model->SetDiscName(u"E:MOVIE");
    };
    return request;
  }

  ui::TVirtualStringTree tree_;
  TVirtualStringTreeHelper model_;
  ProfileSetting profile_;
};

TEST_F(DiscLoad, WorkerReportsOnTheMainThreadAndFillsTheList) {
  ASSERT_TRUE(BeginDiscLoad(model_, {u"/disc/VIDEO_TS/VIDEO_TS.IFO"}));
  EXPECT_EQ(model_.DvdLoadMode(), 1);
  FakeLoadDialog dialog;
  model_.SetLoadForm(&dialog);
  std::vector<std::int32_t> answers, cancels;
  {
    // The worker lives only inside this block, so it is gone before the results below are read.
    DiscLoadWorker worker;
    worker.StartDiscLoadThread(&dialog, Request(&answers, &cancels));
    ASSERT_TRUE(dialog.WaitForFinish());
  }
  EXPECT_TRUE(dialog.onMainThread);
  // The callback counts from 0 and the text from 1: item 0 of 3 reads (1/3).
  EXPECT_EQ(dialog.statuses,
            (std::vector<std::string>{"Parsing menu item...    (1/3)", "Parsing menu item...    (2/3)",
                                      "Parsing menu item...    (3/3)"}));
  EXPECT_EQ(answers, (std::vector<std::int32_t>{1, 1, 1}));
  EXPECT_EQ(cancels, (std::vector<std::int32_t>{0, 0, 0}));
  // Detaches the dialog from the model and builds the rows. The single root row carries the disc
  // name, while the current item is the title and not that header.
  FinishDiscLoad(model_);
  EXPECT_EQ(model_.LoadForm(), nullptr);
  ASSERT_EQ(tree_.RootNodeCount(), 1u);
  EXPECT_EQ(model_.ItemOfNode(tree_.GetFirst())->fileName, u"E:MOVIE");
  EXPECT_EQ(model_.CurrentItem()->fileName, u"Title 1");

  // The next load drops this disc's rows and items first.
  ASSERT_TRUE(BeginDiscLoad(model_, {u"/other/VIDEO_TS/VIDEO_TS.IFO"}));
  // These checks come after BeginDiscLoad() and before any parse, so they show that the clearing
  // happens at the start of a load.
  EXPECT_EQ(tree_.RootNodeCount(), 0u);
  EXPECT_TRUE(model_.Titles().empty());
  EXPECT_TRUE(model_.DiscName().empty());
}

TEST_F(DiscLoad, CancelStopsTheProgress) {
  FakeLoadDialog dialog;
  model_.SetLoadForm(&dialog);
  // Requested before the worker starts, so already the first callback sees it.
  dialog.RequestCancel();
  // Declared before the worker and so destroyed after it; the parse function holds pointers to
  // them.
  std::vector<std::int32_t> answers, cancels;
  DiscLoadWorker worker;
  worker.StartDiscLoadThread(&dialog, Request(&answers, &cancels));
  // A cancelled load still reports its end to the dialog.
  ASSERT_TRUE(dialog.WaitForFinish());
  worker.Wait();
  EXPECT_EQ(answers, (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(cancels, (std::vector<std::int32_t>{1, 1, 1}));
}

TEST_F(DiscLoad, WithoutALoadTheCallbacksAnswerStop) {
  FakeLoadDialog dialog;
  model_.SetLoadForm(&dialog);
  dialog.RequestCancel();
  // No load runs: another model's dialog is none of the callbacks' business.
  EXPECT_EQ(DiscLoadCancelled(), 0);
  EXPECT_EQ(DiscMenuProgress(0, 5), 0);
  EXPECT_FALSE(BeginDiscLoad(model_, {})) << "no IFO files";
  // A negative answer refuses the load, while 3 is taken over as the load mode. In the first test,
  // where no handler is set, the mode is 1.
  model_.onAskLoadMode = [] { return -1; };
  EXPECT_FALSE(BeginDiscLoad(model_, {u"/d/VIDEO_TS/VIDEO_TS.IFO"})) << "the mode question cancels";
  model_.onAskLoadMode = [] { return 3; };
  EXPECT_TRUE(BeginDiscLoad(model_, {u"/d/VIDEO_TS/VIDEO_TS.IFO"}));
  EXPECT_EQ(model_.DvdLoadMode(), 3);
}

}  // namespace
