/*
 * Tests the main window as a whole: its device tree, track list, filter form, menus, actions, skin
 * and answers to device events. Nearly every test opens the window over a medium of iPods built on
 * disk, then clicks nodes or executes named actions, and reads the public widgets and the status
 * line. The medium belongs to the fixture and must outlive the window, which listens to it until
 * it is destroyed. Device events arrive posted to the main thread, so tests deliver them by hand,
 * and timers are fired by calling their handlers instead of waiting. Dialogs are answered through
 * global hooks or from callbacks posted before the modal call begins.
 */
#include "courier/shell/transfer_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "courier/jobs/transfer/device_load_form.h"
#include "courier/shell/about_form.h"
#include "courier/shell/device_node.h"
#include "courier/shell/filter_form.h"
#include "courier/shell/track_rows.h"
#include "platform/shell_open.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "skin/window_snapshot.h"
#include "tests/courier_shell/shell_fixture.h"
#include "tests/support/skin_clicks.h"
#include "ui/action.h"
#include "ui/action_list.h"
#include "ui/file_dialog.h"
#include "ui/main_thread.h"
#include "ui/message_box.h"
#include "ui/timer.h"
#include "ui/virtual_tree_view.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Press;

std::vector<std::string> RootTexts(const ui::TVirtualStringTree& tree) {
  std::vector<std::string> texts;
  // Visits the top level only, which holds one node for each device, or a single placeholder node
  // when there is none.
  for (ui::PVirtualNode n = tree.GetFirst(); n; n = ui::TVirtualStringTree::GetNextSibling(n))
    texts.push_back(U8(NodeData(n)->text));
  return texts;
}

// Looks at direct children only and gives null when no text matches, so a misspelt name shows up
// at the first use of the result.
ui::PVirtualNode ChildNamed(const ui::TVirtualStringTree& tree, ui::PVirtualNode parent,
                            const std::string& text) {
  for (ui::PVirtualNode n = tree.GetFirstChild(parent); n; n = ui::TVirtualStringTree::GetNextSibling(n))
    if (U8(NodeData(n)->text) == text) return n;
  return nullptr;
}

class TransferFormTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The hooks are global and often refer to local variables of the test that set them, so they
    // must be gone before the next test can open a dialog.
    ui::SetFileDialogHook({});
    ui::SetMessageBoxHook({});
    platform::SetShellOpener({});
  }

  // A window over a medium of the given iPods, as the run operation makes it.
  TTransferForm1& Open(const std::vector<std::string>& folders) {
    IPodMedium* medium = &fixture.StartMedium(folders);
    form = std::make_unique<TTransferForm1>();
    // The medium is set before the window shows, so the tree is already filled when a test first
    // looks at it.
    form->SetMedium(medium);
    form->show();
    return *form;
  }

  std::string Status() const { return form->lblStatus->text().toStdString(); }
  bool Enabled(const char* name) {
    // Actions work out their state when they are updated, not when the selection changes, so
    // reading Enabled without this could give the state before the last click.
    form->UpdateActions();
    return form->action(name)->Enabled();
  }
  void Click(ui::PVirtualNode node) { form->TntTreeDevice->Tree().ClickNode(node, 0, {}); }

  ShellFixture fixture;
  // Declared after the fixture and so destroyed before it: the window takes itself off the
  // medium's listeners on its way out, and the medium must still exist then.
  std::unique_ptr<TTransferForm1> form;
};

TEST_F(TransferFormTest, WithoutDeviceShowsThePlaceholderAndDisablesDeviceActions) {
  TTransferForm1& window = Open({});
  const ui::TVirtualStringTree& tree = window.TntTreeDevice->Tree();
  EXPECT_EQ(RootTexts(tree), (std::vector<std::string>{"Please connect to iPod/iPhone/iPad"}));
  EXPECT_EQ(window.viewMode(), kViewNoDevice);
  EXPECT_FALSE(window.ImgStart->isHidden());
  EXPECT_TRUE(window.PanelState->isHidden());
  EXPECT_TRUE(window.TntListDetail->isHidden());
  EXPECT_EQ(Status(), "Please connect to iPod/iPhone/iPad");
  EXPECT_EQ(window.lblTitle->text(), "Corvana ClipMorph");
  for (const char* name :
       {"ActBackupItunesDB", "ActRestoreItunesDB", "ActSetAutoBackup", "ActCheckAll", "ActUncheckAll",
        "ActCheckSel", "ActUncheckSel", "ActAddFile", "ActToPC", "ActToiPod", "ActDeleteTrack", "ActITunes",
        "ActNewPl", "ActRenamePl", "ActDeletePl", "ActAddtoPlaylist"})
    EXPECT_FALSE(Enabled(name)) << name;
  for (const char* name : {"ActShowFilter", "ActHelp", "ActHome", "ActAbout", "ActMinimize", "ActClose"})
    EXPECT_TRUE(Enabled(name)) << name;
  // The button follows its action, whose state the loop above has just brought up to date.
  EXPECT_FALSE(window.ssSBtoPC->isEnabled());
}

TEST_F(TransferFormTest, DevicesCategoriesPlaylistsAndTheTrackList) {
  std::string a = fixture.MakeIPodWithTracks(
      "a", "First Pod", {{"One", "Ann", "First", "Rock"}, {"Two", "Bob", "Second", "Jazz"}}, "Mix");
  std::string b = fixture.MakeIPodWithTracks("b", "Second Pod", {}, "");
  TTransferForm1& window = Open({a, b});
  ui::TVirtualStringTree& tree = window.TntTreeDevice->Tree();
  ASSERT_EQ(RootTexts(tree), (std::vector<std::string>{"First Pod", "Second Pod"}));
  ui::PVirtualNode first = tree.GetFirst();
  EXPECT_EQ(window.SelectedNode(), first) << "the first node is selected";
  EXPECT_EQ(window.viewMode(), kViewDeviceInfo);
  EXPECT_FALSE(window.PanelState->isHidden());
  EXPECT_TRUE(window.ImgStart->isHidden());
  // The playlist count covers "Mix" alone; the device's own master list is not counted.
  EXPECT_EQ(Status(), "iPod/iPhone/iPad has been loaded: Files(2) Playlists(1)");
  EXPECT_EQ(window.lblDevice->text(), "First Pod");
  EXPECT_EQ(window.lblCapacity->text(), "30.00 GB");
  EXPECT_TRUE(Enabled("ActBackupItunesDB"));
  EXPECT_TRUE(Enabled("ActRestoreItunesDB"));
  EXPECT_FALSE(Enabled("ActCheckAll")) << "the list is hidden";

  // Image indices: device nodes by the model table, lists by their kind.
  EXPECT_EQ(tree.GetImageIndex(first, 0, ui::ikNormal), 19);
  EXPECT_EQ(tree.GetImageIndex(ChildNamed(tree, first, "Photo"), 0, ui::ikNormal), 3);
  EXPECT_EQ(tree.GetImageIndex(ChildNamed(tree, first, "Mix"), 0, ui::ikNormal), 5);

  // A category shows its tracks, through the filter form's chain.
  Click(ChildNamed(tree, first, "Music"));
  EXPECT_EQ(window.viewMode(), kViewTrackList);
  EXPECT_FALSE(window.TntListDetail->isHidden());
  EXPECT_TRUE(window.PanelState->isHidden());
  const ui::TVirtualStringTree& list = window.TntListDetail->Tree();
  EXPECT_EQ(list.RootNodeCount(), 2u);
  EXPECT_EQ(Status(), "Files count(2)");
  EXPECT_EQ(list.HeaderColumnCount(), 6);
  EXPECT_EQ(list.Columns()[0].width, 100);
  // "All Genres", "Rock" and "Jazz": the heading is a row as well.
  EXPECT_EQ(window.filterForm()->Chain().Genres().size(), 3u);
  EXPECT_TRUE(window.filterForm()->isHidden()) << "the chain runs while the form is hidden";

  // Check actions follow the rows.
  EXPECT_TRUE(Enabled("ActCheckAll"));
  EXPECT_FALSE(Enabled("ActUncheckAll"));
  EXPECT_TRUE(Enabled("ActCheckSel")) << "the single first row is selected";
  window.action("ActCheckAll")->Execute();
  EXPECT_FALSE(Enabled("ActCheckAll"));
  EXPECT_TRUE(Enabled("ActUncheckAll"));
  EXPECT_TRUE(Enabled("ActUncheckSel"));
  window.action("ActUncheckSel")->Execute();
  // Only the first row is selected, so unchecking the selection leaves the last one checked by the
  // action before.
  EXPECT_EQ(list.GetFirst()->checkState, ui::csUncheckedNormal);
  EXPECT_EQ(list.GetLast()->checkState, ui::csCheckedNormal);

  // Picking a genre in the filter form narrows the list; the choice survives a new selection.
  window.filterForm()->lvGenre->setCurrentRow(2);
  EXPECT_EQ(window.genreFilter(), "Jazz");
  ASSERT_EQ(list.RootNodeCount(), 1u);
  EXPECT_EQ(U8(RowOf(list.GetFirst())->title), "Two");
  // The status line gives the number of tracks in the container, not of rows shown, so it stays at
  // 2 while the filter leaves one row.
  EXPECT_EQ(Status(), "Files count(2)");
  Click(ChildNamed(tree, first, "Mix"));
  EXPECT_EQ(window.genreFilter(), "Jazz");
  EXPECT_EQ(list.RootNodeCount(), 1u);
  // The second device has no tracks, so its chain cannot offer "Jazz" and the choice falls back to
  // none, unlike on the playlist just before.
  Click(ChildNamed(tree, tree.GetNextSibling(first), "Music"));
  EXPECT_EQ(window.genreFilter(), "") << "the other device has no Jazz";
  EXPECT_EQ(list.RootNodeCount(), 0u);
  EXPECT_EQ(Status(), "Files count(0)");

  // The photo list shows its thumbnails in cells under no header; other lists are reports.
  Click(ChildNamed(tree, first, "Photo"));
  EXPECT_TRUE(window.TntListDetail->IconView());
  EXPECT_EQ(window.TntListDetail->IconCell(), QSize(100, 106)) << "80 x 80 thumbnails and their titles";
  EXPECT_EQ(list.HeaderColumnCount(), 6) << "the columns stay as they were";
  Click(ChildNamed(tree, first, "Music"));
  EXPECT_FALSE(window.TntListDetail->IconView());
  // The icon view changes the cells' size, so going back to a report must bring the row height
  // back too.
  EXPECT_EQ(window.TntListDetail->NodeHeight(), 18);
  Click(tree.GetFirst());
  EXPECT_EQ(window.viewMode(), kViewDeviceInfo);
}

TEST_F(TransferFormTest, DeviceEventsCountLoadsAndRebuild) {
  std::string a = fixture.MakeIPodWithTracks("a", "Pod A", {}, "");
  TTransferForm1& window = Open({a});
  ui::TVirtualStringTree& tree = window.TntTreeDevice->Tree();
  ASSERT_EQ(RootTexts(tree), (std::vector<std::string>{"Pod A"}));

  // Two ends without a start: the counter stops at 0, since a negative one would hide the next
  // real load.
  window.OnDeviceEvent(kIPodEventAdded, nullptr);
  window.OnDeviceEvent(kIPodEventAdded, nullptr);
  EXPECT_EQ(window.busyCount(), 0) << "more ends than starts never count below 0";
  EXPECT_EQ(RootTexts(tree), (std::vector<std::string>{"Pod A"}));
  window.OnDeviceEvent(kIPodEventAdding, nullptr);
  window.OnDeviceEvent(kIPodEventAdding, nullptr);
  EXPECT_EQ(window.busyCount(), 2);
  // The selection goes before the device does, so that nothing in the window still works on a
  // device about to vanish.
  window.OnDeviceEvent(kIPodEventRemoving, nullptr);
  EXPECT_EQ(tree.SelectedCount(), 0u);
  // An unknown event number is ignored and leaves the counter alone.
  window.OnDeviceEvent(99, nullptr);
  EXPECT_EQ(window.busyCount(), 2);

  // The load wait is shown while devices load, with the window's own count.
  int waits = 0;
  const std::int32_t* watched = nullptr;
  // Replaces the modal wait dialog. It is given a pointer to the window's live counter, not a
  // copy, so that the real dialog can see the count fall while it is open.
  window.ShowDeviceLoadWait = [&](QWidget*, const std::int32_t* count) {
    ++waits;
    watched = count;
  };
  // Calls the handler directly, so the test neither waits for the interval nor depends on it.
  window.DeviceLoadTimer2->OnTimer(window.DeviceLoadTimer2.get());
  EXPECT_EQ(waits, 1);
  ASSERT_NE(watched, nullptr);
  EXPECT_EQ(*watched, 2);
  EXPECT_EQ(Status(), "Loading device, please wait.");
  // The timer has to be running again after the wait, or a later load would show no dialog.
  EXPECT_TRUE(window.DeviceLoadTimer2->Enabled());

  // A real arrival and removal through the medium's own events.
  std::string b = fixture.MakeIPodWithTracks("b", "Pod B", {}, "");
  // The order matters: first change the folders, then let the medium compare them, then deliver
  // the events it posted.
  fixture.ipods().SetFolders({a, b});
  fixture.medium()->Rescan();
  QCoreApplication::sendPostedEvents();  // device events arrive posted to the main thread
  EXPECT_EQ(RootTexts(tree), (std::vector<std::string>{"Pod A", "Pod B"}));
  // The new device adds one at its start and takes one off at its end, 2 + 1 - 1, so the two loads
  // reported by hand are still open.
  EXPECT_EQ(window.busyCount(), 2) << "one start and one end";
  fixture.ipods().SetFolders({});
  fixture.medium()->Rescan();
  QCoreApplication::sendPostedEvents();  // device events arrive posted to the main thread
  EXPECT_EQ(RootTexts(tree), (std::vector<std::string>{"Please connect to iPod/iPhone/iPad"}));
  EXPECT_EQ(window.viewMode(), kViewNoDevice);
  // The tree shows no device any more, but the counter is still 2, so the wait is shown again: it
  // goes by the counter, not by the tree.
  window.DeviceLoadTimer2->OnTimer(window.DeviceLoadTimer2.get());
  EXPECT_EQ(waits, 2);
  // Two ends bring the counter from 2 to 0, and the timer call after them must leave the number of
  // waits unchanged.
  window.OnDeviceEvent(kIPodEventAdded, nullptr);
  window.OnDeviceEvent(kIPodEventAdded, nullptr);
  window.DeviceLoadTimer2->OnTimer(window.DeviceLoadTimer2.get());
  EXPECT_EQ(waits, 2) << "nothing loads any more";
}

// Passes every call to the medium and keeps the listeners the window registered.
class RecordingMedium : public IPodMedium {
 public:
  // Only borrows the medium, which the fixture owns and which must outlive this object.
  explicit RecordingMedium(IPodMedium* medium) : medium_(medium) {}
  void AddListener(IPodListener2* listener) override {
    // A set holds a listener once however often it is added, so its size tells how many different
    // listeners are registered.
    listeners_.insert(listener);
    medium_->AddListener(listener);
  }
  void RemoveListener(IPodListener2* listener) override {
    // Noted here and passed on as well, so the real medium stops calling the window too.
    listeners_.erase(listener);
    medium_->RemoveListener(listener);
  }
  void Reserved2() override {}
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  void Reserved6() override {}
  void Reserved7() override {}
  std::uint32_t GetDeviceCount() override { return medium_->GetDeviceCount(); }
  void Reserved9() override {}
  IPodDevice* GetDevice(std::uint32_t index) override { return medium_->GetDevice(index); }

  const std::set<IPodListener2*>& listeners() const { return listeners_; }

 private:
  IPodMedium* medium_;
  std::set<IPodListener2*> listeners_;
};

TEST_F(TransferFormTest, ClosingUnregistersFromMediumAndDevices) {
  std::string a = fixture.MakeIPodWithTracks("a", "Pod A", {}, "");
  // A local object, while the window is a member and would live longer; the window must therefore
  // be reset inside the test, before this goes out of scope.
  RecordingMedium medium(&fixture.StartMedium({a}));
  form = std::make_unique<TTransferForm1>();
  form->SetMedium(&medium);
  form->show();
  ASSERT_EQ(medium.listeners().size(), 1u) << "the window listens to the medium";
  // Destroying the window is what takes it off the medium; there is no separate call for it.
  form.reset();
  EXPECT_TRUE(medium.listeners().empty()) << "the window left the medium";
  // Events after the window is gone reach only the listeners still there (under the sanitizers
  // a dangling one would be a use after free).
  std::string b = fixture.MakeIPodWithTracks("b", "Pod B", {}, "");
  fixture.ipods().SetFolders({b});
  fixture.medium()->Rescan();
  QCoreApplication::sendPostedEvents();  // device events arrive posted to the main thread
  EXPECT_EQ(fixture.medium()->GetDeviceCount(), 1u);
}

TEST_F(TransferFormTest, BackupRestoreAndAutoBackup) {
  std::string a = fixture.MakeIPodWithTracks("a", "Pod A", {{"One", "Ann", "First", "Rock"}}, "");
  TTransferForm1& window = Open({a});
  IPodDevice* device = fixture.medium()->GetDevice(0);

  std::vector<ui::FileDialogRequest> asked;
  // The hook reads this by reference: as long as it holds a path the dialogs are accepted with it,
  // and once it is empty they count as cancelled.
  std::string answer = fixture.ipods().folder() + "saved-db";
  ui::SetFileDialogHook([&](const ui::FileDialogRequest& request) {
    asked.push_back(request);
    ui::FileDialogResult result;
    result.accepted = !answer.empty();
    if (result.accepted) result.files << QString::fromStdString(answer);
    return result;
  });
  ASSERT_TRUE(window.action("ActBackupItunesDB")->Execute());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, ui::FileDialogKind::Save);
  EXPECT_EQ(asked[0].title, "Input a filename to backup");
  EXPECT_EQ(asked[0].folder.toStdString(), fixture.dataFolder() + "backup");
  EXPECT_EQ(asked[0].fileName, "itunesdb");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(answer)));
  std::ifstream saved(answer, std::ios::binary);
  std::ifstream original(a + "iPod_Control/iTunes/iTunesDB", std::ios::binary);
  // Stream buffer iterators take every byte, white space included, so the two files are compared
  // exactly.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}),
            std::string(std::istreambuf_iterator<char>(original), {}));

  // Restore asks for a file to open and hands it back to the device.
  ASSERT_TRUE(window.action("ActRestoreItunesDB")->Execute());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].kind, ui::FileDialogKind::Open);
  EXPECT_EQ(asked[1].title, "Select a file to Restore");
  EXPECT_EQ(asked[1].fileName, "itunesdb");

  // Cancelled dialogs do nothing.
  answer.clear();
  // Deletes the earlier backup, so that a file found afterwards could only come from the cancelled
  // action.
  fs::remove(fixture.ipods().folder() + "saved-db");
  window.action("ActBackupItunesDB")->Execute();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(fixture.ipods().folder() + "saved-db")));

  // The switch shows the device's state and flips it.
  ui::TAction* autoBackup = window.action("ActSetAutoBackup");
  // Changes the device behind the window's back, so the action's mark is right only after the
  // update in the next line.
  device->SetAutoBackup(0);
  window.UpdateActions();
  EXPECT_FALSE(autoBackup->Checked());
  autoBackup->Execute();
  EXPECT_TRUE(device->GetAutoBackup());
  // Checked without another update: executing the action must move the mark together with the
  // device's setting.
  EXPECT_TRUE(autoBackup->Checked());
  autoBackup->Execute();
  EXPECT_FALSE(device->GetAutoBackup());
  EXPECT_FALSE(autoBackup->Checked());
}

TEST_F(TransferFormTest, AnUnsupportedDeviceCanBeBackedUpButNotRestored) {
  std::string root = fixture.ipods().MakeIPod("broken");
  // Cuts the database to a text that cannot be parsed. The device still appears in the tree, and
  // its file can be copied, but its contents are not understood.
  std::ofstream(root + "iPod_Control/iTunes/iTunesDB", std::ios::trunc) << "not a database at all";
  TTransferForm1& window = Open({root});
  ASSERT_NE(window.SelectedDevice(), nullptr);
  EXPECT_TRUE(Enabled("ActBackupItunesDB"));
  EXPECT_FALSE(Enabled("ActRestoreItunesDB"));
  EXPECT_TRUE(Enabled("ActSetAutoBackup"));
  // The second argument decides whether a refusal is written to the status line: false only asks,
  // as is right when actions are updated, and true also tells the user.
  EXPECT_FALSE(window.CheckDeviceSupported(window.SelectedDevice(), false));
  EXPECT_NE(Status(), "This operation is not supported in this version. Please check for new version.");
  EXPECT_FALSE(window.CheckDeviceSupported(window.SelectedDevice(), true));
  EXPECT_EQ(Status(), "This operation is not supported in this version. Please check for new version.");
}

TEST_F(TransferFormTest, HelpHomeAndAbout) {
  TTransferForm1& window = Open({});
  std::vector<std::vector<std::string>> opened;
  platform::SetShellOpener([&](const std::vector<std::string>& argv) {
    // The last argument is the page or file to open, which is why the checks look at back() and
    // leave the program in front of it open.
    opened.push_back(argv);
    return true;
  });
  window.action("ActHome")->Execute();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].back(), U8(fixture.environment().homePage));
  window.action("ActHelp")->Execute();
  // The count stays at 1 because the action looks for the help file first; once the file exists,
  // the same action opens it.
  EXPECT_EQ(opened.size(), 1u) << "no help page: nothing is opened";
  std::ofstream(fixture.dataFolder() + "help.html") << "<html></html>";
  window.action("ActHelp")->Execute();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].back(), fixture.dataFolder() + "help.html");

  // Moved away from the default place, so a box centred on the screen would not pass for one
  // centred on the window.
  window.move(140, 90);
  TAbout about(&window, fixture.environment());
  EXPECT_EQ(about.pos(), window.frameGeometry().center() - QPoint(about.width() / 2, about.height() / 2))
      << "the box stands centred on the main window";
  EXPECT_EQ(about.lblVersion->text(), "9.8.7");
  EXPECT_EQ(about.lblHome->text().toStdString(), U8(fixture.environment().homePage));
  EXPECT_EQ(about.lblSupport->text().toStdString(), U8(fixture.environment().supportPage));
  EXPECT_EQ(about.lblCopyright->text().toStdString(), U8(fixture.environment().copyrightLine));

  // The about action shows the box modally; its OK button closes it.
  bool shown = false;
  // Posted first because Execute stays inside the box's modal loop until the button is pressed;
  // the callback runs in that loop.
  ui::PostToMainThread([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = dynamic_cast<TAbout*>(w); box && box->isVisible()) {
        shown = true;
        Press(box->ssSkinButton2);
      }
  });
  window.action("ActAbout")->Execute();
  EXPECT_TRUE(shown);
}

TEST(FilterDock, BesideTheWindowAndOnItsScreen) {
  const QSize filter(560, 260);
  const QRect screen(0, 0, 1600, 1000);
  struct Case {
    QRect main;
    QPoint place;
    const char* what;
  };
  const Case cases[] = {
      {QRect(100, 80, 800, 560), QPoint(900, 80), "room on the right"},
      {QRect(700, 80, 800, 560), QPoint(140, 80), "no room on the right: the left side"},
      {QRect(300, 80, 1200, 560), QPoint(1040, 80), "no room on either side: inside the screen"},
      {QRect(100, 900, 800, 560), QPoint(900, 740), "kept above the bottom edge"},
      {QRect(1700, 80, 800, 560), QPoint(1140, 80), "a window reaching past the right edge: its left side"},
  };
  // The right side is tried first: 100 + 800 = 900, and 900 + 560 = 1460 fits into 1600. From 700
  // it would end at 2060, so the left side is taken, 700 - 560 = 140. With 300 and a width of 1200
  // neither side fits, so the form is pushed inside, 1600 - 560 = 1040. A top of 900 becomes 1000
  // - 260 = 740.
  for (const Case& c : cases) EXPECT_EQ(FilterDockPlace(c.main, filter, screen), c.place) << c.what;
  // The limits are those of the given screen, not of the first one: this one ends at 3200, and
  // 2500 + 560 = 3060 fits.
  EXPECT_EQ(FilterDockPlace(QRect(1700, 80, 800, 560), filter, QRect(1600, 0, 1600, 1000)), QPoint(2500, 80))
      << "the second screen has room on the right";
}

TEST_F(TransferFormTest, FilterFormDocksBesideTheWindow) {
  TTransferForm1& window = Open({});
  window.move(100, 80);
  window.action("ActShowFilter")->Execute();
  EXPECT_TRUE(window.filterForm()->isVisible());
  QRect frame = window.frameGeometry();
  const QRect screen = window.screen()->availableGeometry();
  // The place is worked out from the outer frames, decorations included, so that the two windows
  // do not overlap.
  EXPECT_EQ(window.filterForm()->pos(),
            FilterDockPlace(frame, window.filterForm()->frameGeometry().size(), screen));
  EXPECT_TRUE(screen.contains(window.filterForm()->frameGeometry())) << "on the window's screen";
  // The same action shows and hides the form, depending on whether it is visible.
  window.action("ActShowFilter")->Execute();
  EXPECT_TRUE(window.filterForm()->isHidden());
  window.action("ActShowFilter")->Execute();
  // The close button only hides the form; the window keeps using its filter chain and can show it
  // again.
  Press(window.filterForm()->ssSBClose);
  EXPECT_TRUE(window.filterForm()->isHidden());
}

TEST_F(TransferFormTest, MenusHoldTheirItemsInOrder) {
  TTransferForm1& window = Open({});
  std::vector<std::string> items;
  for (QAction* action : window.TntPopupMenu2->actions())
    items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  EXPECT_EQ(items,
            (std::vector<std::string>{"Import Files", "Export to PC", "Export to iTunes", "-", "Check All",
                                      "Uncheck All", "-", "Check Selected", "Uncheck Selected", "-",
                                      "Add to Playlist", "-", "Delete Files"}));
  items.clear();
  for (QAction* action : window.TntPopupMenu1->actions()) items.push_back(action->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"Import Files", "Import Folder"}));
  // The item stays in the menu, but the action behind it is hidden, and the test above relies only
  // on its place in the list.
  EXPECT_FALSE(window.action("ActAddFolder")->Visible());
}

// Items with captions of their own show their actions' shortcuts, and the keys still run the
// actions once: no item makes a key ambiguous.
TEST_F(TransferFormTest, MenuItemsShowTheirActionsShortcuts) {
  TTransferForm1& window = Open({});
  std::map<std::string, std::string> shown;
  // A std::function, because a lambda cannot call itself by name; it captures itself by reference
  // and must not outlive this scope.
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    for (QAction* item : menu->actions()) {
      if (item->menu()) walk(item->menu());
      if (!item->isSeparator())
        shown[item->text().toStdString()] =
            item->shortcut().toString(QKeySequence::PortableText).toStdString();
    }
  };
  // The search finds submenus too, so some items are visited twice; the map takes the same caption
  // again without harm.
  for (QMenu* menu : window.findChildren<QMenu*>()) walk(menu);
  const std::pair<const char*, const char*> cases[] = {{"Delete Files", "Ctrl+D"},
                                                       {"File Filter", "F9"},
                                                       {"Help", "F1"},
                                                       {"Check Selected", "Ctrl+S"},
                                                       {"Uncheck Selected", "Ctrl+K"}};
  for (auto [caption, keys] : cases) {
    // Stops here when a caption is missing, since the look-up in the next line would add an empty
    // entry instead of failing.
    ASSERT_TRUE(shown.count(caption)) << caption;
    EXPECT_EQ(shown[caption], keys) << caption;
  }
  // The copies only answer inside their menus, so the window's keys stay unambiguous.
  std::function<void(QMenu*)> contexts = [&](QMenu* menu) {
    for (QAction* item : menu->actions()) {
      if (item->menu()) contexts(item->menu());
      if (item->text() == "Delete Files" || item->text() == "File Filter") {
        // With the widget context a shortcut counts only while the menu itself has the focus. With
        // the window context Qt would see the same key on two actions and run neither.
        EXPECT_EQ(item->shortcutContext(), Qt::WidgetShortcut) << item->text().toStdString();
      }
    }
  };
  for (QMenu* menu : window.findChildren<QMenu*>()) contexts(menu);
  EXPECT_EQ(window.action("ActDeleteTrack")->Action()->shortcutContext(), Qt::WindowShortcut);
}

// The title label lies over the skin's band: a press on it reaches the skin, which moves the
// window.
TEST_F(TransferFormTest, APressOnTheTitleReachesTheSkin) {
  // Must be set before the window is made, because the skin's pictures are loaded from this folder
  // during construction.
  fixture.environment().dataFolder = U16(std::string(SUITE_BUNDLE_DIR) + "/sys/soft/Corvana ClipMorph/");
  TTransferForm1& window = Open({});
  const QPoint onTitle = window.lblTitle->geometry().center();
  // childAt passes over widgets that are transparent for the mouse, so the skin is found here only
  // if the label lets presses through.
  EXPECT_EQ(window.childAt(onTitle), static_cast<QWidget*>(window.ssSkinForm1));
}

}  // namespace

namespace {

// The windows drawn from the bundle's own skin pictures, as offscreen rendering shows them.
TEST_F(TransferFormTest, SkinnedFromTheBundlesPictures) {
  fixture.environment().dataFolder = U16(std::string(SUITE_BUNDLE_DIR) + "/sys/soft/Corvana ClipMorph/");
  std::string a = fixture.MakeIPodWithTracks("a", "Skinned Pod", {{"One", "Ann", "First", "Rock"}}, "Mix");
  TTransferForm1& window = Open({a});
  EXPECT_EQ(window.size(), QSize(800, 560)) << "the size of the face";
  EXPECT_TRUE(window.ssSBAdd->HasPicture());
  EXPECT_TRUE(window.ssSBClose->HasPicture());
  EXPECT_FALSE(window.ImgDevice->pixmap().isNull()) << "the model's picture";
  // The bar shows the device's free space, so a width of 0 would mean that no capacity was read.
  EXPECT_GT(window.ImgAvailable->width(), 0);
  EXPECT_EQ(
      window.TntTreeDevice->Tree().GetImageIndex(window.TntTreeDevice->Tree().GetFirst(), 0, ui::ikNormal),
      19);
  QImage shot = SnapshotWindow(&window);
  EXPECT_EQ(shot.size(), QSize(800, 560));
  ui::TVirtualStringTree& tree = window.TntTreeDevice->Tree();
  Click(ChildNamed(tree, tree.GetFirst(), "Music"));
  // Drawn a second time because the list has taken the place of the device panel; the window must
  // keep its size.
  EXPECT_EQ(SnapshotWindow(&window).size(), QSize(800, 560));
  EXPECT_FALSE(window.TntTreeDevice->isHidden());
  window.action("ActShowFilter")->Execute();
  EXPECT_EQ(window.filterForm()->size(), QSize(560, 260));
  EXPECT_TRUE(window.filterForm()->ssSBClose->HasPicture());
  TAbout about(&window, fixture.environment());
  EXPECT_EQ(about.size(), QSize(417, 265));
  EXPECT_TRUE(about.ssSkinButton2->HasPicture());
}

}  // namespace

namespace {

TEST_F(TransferFormTest, PhotoListAsksForThumbnailsOnceAndDropsItsWorkFile) {
  std::string a = fixture.MakeIPodWithTracks("a", "Photo Pod", {}, "");
  fixture.ipods().AddPhotosWithLibgpod(
      a, {fixture.ipods().MakePicture("p1.png"), fixture.ipods().MakePicture("p2.jpg")});
  TTransferForm1& window = Open({a});
  ui::TVirtualStringTree& tree = window.TntTreeDevice->Tree();
  Click(ChildNamed(tree, tree.GetFirst(), "Photo"));
  ui::TVirtualStringTree& list = window.TntListDetail->Tree();
  ASSERT_EQ(list.RootNodeCount(), 2u);
  EXPECT_EQ(list.HeaderColumnCount(), 6) << "the icon view keeps the columns it had";
  // Asking for a row's image is what makes its thumbnail, so the indices follow the order of
  // asking: 0 for the first row and 1 for the last.
  EXPECT_EQ(list.GetImageIndex(list.GetFirst(), 0, ui::ikNormal), 0);
  EXPECT_EQ(list.GetImageIndex(list.GetLast(), 0, ui::ikNormal), 1);
  EXPECT_EQ(list.GetImageIndex(list.GetFirst(), 0, ui::ikNormal), 0) << "asked once per row";
  // The index is kept in the row, which starts at -1; a value of 0 or more means the picture is
  // there and is not made again.
  EXPECT_EQ(RowOf(list.GetFirst())->image, 0);
  std::string work = fixture.dataFolder() + "temp.bmp";
  EXPECT_TRUE(fs::exists(work));

  // Other lists have no thumbnails.
  Click(ChildNamed(tree, tree.GetFirst(), "Music"));
  EXPECT_EQ(window.TntListDetail->NodeHeight(), 18);
  // Destroys the window while the fixture and its folder still exist, so the missing file was
  // removed by the window and not by the cleanup of the test.
  form.reset();
  EXPECT_FALSE(fs::exists(work)) << "the work file goes with the window";
}

TEST_F(TransferFormTest, PhoneAndTabletTitlesReskinTheTransferButtons) {
  fixture.environment().dataFolder = U16(std::string(SUITE_BUNDLE_DIR) + "/sys/soft/Corvana ClipMorph/");
  struct Case {
    const char16_t* title;
    int shift;  // pixels the two buttons move down
  };
  // "iPhone" and "iPad" in the title each move the buttons down by 2 pixels, so both together give
  // 4. The comparison minds the case: "iphone" moves nothing.
  const Case cases[] = {{u"Corvana ClipMorph", 0},
                        {u"Corvana iPhone Transfer", 2},
                        {u"Corvana iPad Transfer", 2},
                        {u"Corvana iPhone iPad Transfer", 4},
                        {u"Corvana iphone Transfer", 0}};
  for (const Case& c : cases) {
    // The title is read in the constructor, so it is changed before each window is made.
    fixture.environment().productTitle = c.title;
    // Never gets a medium or is shown: the layout must be complete after construction alone.
    TTransferForm1 window;
    EXPECT_EQ(window.ssSBAdd->y(), 60 + c.shift) << U8(c.title);
    EXPECT_EQ(window.ssSBtoPC->y(), 60 + c.shift) << U8(c.title);
    // Stays at 60 for each title, as the control value: only the other two buttons depend on the
    // title.
    EXPECT_EQ(window.ssSBITunes->y(), 60) << U8(c.title);
    EXPECT_TRUE(window.ssSBAdd->HasPicture()) << U8(c.title);
    EXPECT_EQ(window.lblTitle->text().toStdU16String(), c.title);
  }
}

}  // namespace

namespace {

TEST_F(TransferFormTest, EscapeLeavesTheMainWindowOpen) {
  TTransferForm1& window = Open({});
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Sent straight to the window and handled before the call returns, so no focus or event loop is
  // needed. A QDialog closes on this key by default, which a main window must not do.
  QApplication::sendEvent(&window, &escape);
  EXPECT_TRUE(window.isVisible());
}

}  // namespace

namespace {

TEST_F(TransferFormTest, AutoBackupMarkFollowsTheSelectedDevice) {
  std::string a = fixture.MakeIPodWithTracks("a", "Pod A", {}, "");
  std::string b = fixture.MakeIPodWithTracks("b", "Pod B", {}, "");
  TTransferForm1& window = Open({a, b});
  // Set on the devices after the window opened, so the mark can be right only if it is read from
  // the device at each update.
  fixture.medium()->GetDevice(0)->SetAutoBackup(1);
  fixture.medium()->GetDevice(1)->SetAutoBackup(0);
  ui::TVirtualStringTree& tree = window.TntTreeDevice->Tree();
  ui::TAction* autoBackup = window.action("ActSetAutoBackup");
  struct Step {
    ui::PVirtualNode node;
    bool checked;
  };
  // The expected marks run false, true, true, false, so a mark left over from the step before
  // fails at two of the three changes of node. Two steps use child nodes, which must lead to the
  // device they belong to.
  const Step steps[] = {{tree.GetLastChild(tree.GetNextSibling(tree.GetFirst())), false},
                        {tree.GetFirst(), true},
                        {tree.GetFirstChild(tree.GetFirst()), true},
                        {tree.GetNextSibling(tree.GetFirst()), false}};
  for (const Step& step : steps) {
    Click(step.node);
    // The mark is refreshed by the update and not by the click.
    window.UpdateActions();
    EXPECT_TRUE(autoBackup->Enabled());
    EXPECT_EQ(autoBackup->Checked(), step.checked) << U8(NodeData(step.node)->text);
  }
}

}  // namespace

namespace {

// The real wait dialog: shown while a device loads, it closes once the load has ended.
TEST_F(TransferFormTest, LoadWaitDialogStaysUntilTheDeviceHasLoaded) {
  TTransferForm1& window = Open({});
  window.OnDeviceEvent(kIPodEventAdding, nullptr);
  bool sawDialog = false;
  // Waits for the dialog without blocking: while none is visible it posts itself again. It is
  // captured by reference, so it has to live until the dialog has closed.
  std::function<void()> finish = [&] {
    TDeviceLoadForm1* wait = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = dynamic_cast<TDeviceLoadForm1*>(w); dialog && dialog->isVisible()) wait = dialog;
    if (!wait) return ui::PostToMainThread(finish);
    sawDialog = true;
    // The counter is still 1 here, so the dialog refuses to close; the next two lines end the load
    // and run the dialog's own check at once.
    EXPECT_FALSE(wait->FormCloseQuery()) << "cannot close while loading";
    window.OnDeviceEvent(kIPodEventAdded, nullptr);
    wait->Timer1Timer();
  };
  ui::PostToMainThread(finish);
  // Does not return until the dialog is closed, so the callback must already be posted. The dialog
  // watches the window's counter, which the Added event brings to 0.
  window.DeviceLoadTimer2->OnTimer(window.DeviceLoadTimer2.get());
  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(window.busyCount(), 0);
  EXPECT_TRUE(window.DeviceLoadTimer2->Enabled());
  EXPECT_EQ(Status(), "Please connect to iPod/iPhone/iPad") << "the load's end rebuilt the tree";
}

TEST_F(TransferFormTest, AnyMouseButtonSelectsTheNodeUnderIt) {
  std::string a = fixture.MakeIPodWithTracks("a", "Pod A", {{"t1", "ar", "al", "g"}}, "Mix");
  TTransferForm1& window = Open({a});
  window.show();
  ui::TVirtualStringTree& tree = window.TntTreeDevice->Tree();
  ASSERT_EQ(window.SelectedNode(), tree.GetFirst());
  for (Qt::MouseButton button : {Qt::MiddleButton, Qt::BackButton}) {
    // Each press aims at a node that is not selected at that moment, first "Mix", then the device
    // again, so a button that is ignored leaves the wrong node selected.
    ui::PVirtualNode target =
        button == Qt::MiddleButton ? ChildNamed(tree, tree.GetFirst(), "Mix") : tree.GetFirst();
    ASSERT_NE(target, nullptr);
    QPointF at = window.TntTreeDevice->NodeRect(target).center();
    QWidget* viewport = window.TntTreeDevice->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    // Sent to the viewport, because in a scroll area that is the widget under the mouse, and the
    // node's rectangle is used in its coordinates.
    QApplication::sendEvent(viewport, &press);
    EXPECT_EQ(window.SelectedNode(), target) << button;
  }
  EXPECT_FALSE(window.TntListDetail->isVisible()) << "back on the device node: its information shows";
}

}  // namespace
