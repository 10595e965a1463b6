/*
 * Exercises the playlist side of the transfer window: creating, renaming and deleting playlists,
 * and adding tracks through the chooser or by drag and drop. A test makes device folders, opens
 * the window over them, clicks tree nodes and executes actions by name. It then compares the tree
 * and the form with the playlists read back from the device's database. Adding and copying tracks
 * ends up as entries in `jobs`, where task, devices and target can be checked without doing the
 * work, unless runJobs is set. Message boxes and the chooser are answered by hooks, so no test
 * waits for a user.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "courier/shell/chooser_form.h"
#include "courier/shell/device_node.h"
#include "courier/shell/track_rows.h"
#include "courier/shell/transfer_rules.h"
#include "tests/courier_shell/window_fixture.h"
#include "ui/message_box.h"
#include "ui/modal_result.h"
#include "ui/virtual_tree_view.h"

namespace {

// sendEvent delivers the event before it returns, so the caller can check the outcome on the next
// line and the event can live on the stack.
void Key(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// "First Pod" with two tracks in "Mix" and the playlists "New Playlist 1" and "New Playlist 3"
// (empty), and "Second Pod" with the playlist "Road".
class PlaylistActionsTest : public WindowFixture {
 protected:
  // The playlists are added before Open because AddPlaylists starts a medium of its own, and
  // StartMedium destroys the previous one, which would pull it from under an open window. The
  // names leave number 2 free on purpose, for the numbering test.
  void OpenPods() {
    first = fixture.MakeIPodWithTracks("a", "First Pod",
                                       {{"One", "Ann", "A", "Rock"}, {"Two", "Bob", "B", "Jazz"}}, "Mix");
    AddPlaylists(first, {"New Playlist 1", "New Playlist 3"});
    second = fixture.MakeIPodWithTracks("b", "Second Pod", {}, "Road");
    Open({first, second});
  }
  void AddPlaylists(const std::string& root, const std::vector<std::string>& names) {
    IPodMedium& medium = fixture.StartMedium({root});
    // The medium looks at this one folder only, so index 0 is the pod in question.
    IPodDevice* device = medium.GetDevice(0);
    // A failed ASSERT in a helper returns from the helper only; the test that called it carries
    // on.
    ASSERT_NE(device, nullptr);
    for (const std::string& name : names) {
      IPodListEntry* entry = nullptr;
      ASSERT_EQ(device->CreatePlaylist(U16(name).c_str(), &entry, 0), kIPodOk) << name;
    }
  }
  // Works from the device's folder, not from the window, so it shows what has really been stored.
  std::vector<std::string> Playlists(const std::string& root) { return IPodFixture::DatabasePlaylists(root); }
  bool Has(const std::vector<std::string>& lists, const std::string& name) {
    return std::find(lists.begin(), lists.end(), name) != lists.end();
  }
  // Opens the editor on a playlist and types the text into it.
  void StartRename(const std::string& playlist, const std::string& text) {
    Click(Child("First Pod", playlist));
    Execute("ActRenamePl");
    ASSERT_FALSE(form->EdtTree->isHidden()) << playlist;
    form->EdtTree->setText(QString::fromStdString(text));
  }

  std::string first, second;
};

TEST_F(PlaylistActionsTest, NewPlaylistTakesTheFirstFreeNumberUnderTheDevice) {
  OpenPods();
  // Starts from a category node, so the action has to find the device above it before it can
  // create anything.
  Click(Child("First Pod", "Music"));
  Execute("ActNewPl");
  // Numbers 1 and 3 are taken by OpenPods, so the first free one is 2, not the highest plus one.
  ui::PVirtualNode node = Child("First Pod", "New Playlist 2");
  ASSERT_NE(node, nullptr) << "created under the device, not under the category";
  EXPECT_EQ(ChildTexts(Device("First Pod")).back(), "New Playlist 2");
  EXPECT_EQ(form->SelectedNode(), node);
  EXPECT_TRUE(IsPlaylistNode(Tree(), node));
  EXPECT_TRUE(Has(Playlists(first), "New Playlist 2"));
  // The rename editor opens at once over the node, with its text selected.
  EXPECT_FALSE(form->EdtTree->isHidden());
  EXPECT_EQ(form->TreeEditNode(), node);
  EXPECT_EQ(form->EdtTree->text(), "New Playlist 2");
  EXPECT_EQ(form->EdtTree->selectedText(), "New Playlist 2");
  EXPECT_EQ(form->EdtTree->maxLength(), 25);
  EXPECT_GE(form->EdtTree->x(), form->TntTreeDevice->x());
  // The right edges of editor and tree must coincide, whatever the position where the editor
  // starts.
  EXPECT_EQ(form->EdtTree->x() + form->EdtTree->width(),
            form->TntTreeDevice->x() + form->TntTreeDevice->width());

  // The next one, from the device node, takes 4.
  Key(form->EdtTree, Qt::Key_Escape);
  Click(Device("First Pod"));
  Execute("ActNewPl");
  EXPECT_NE(Child("First Pod", "New Playlist 4"), nullptr);
}

TEST_F(PlaylistActionsTest, RenameCommitsOnEnterAndOnScrollAndIgnoresEscapeBlanksAndTheSameText) {
  OpenPods();
  struct Case {
    const char* name;
    const char* typed;
    int key;  // 0: scroll the tree instead
    const char* expected;
  };
  // The cases form a chain in which each starts from the name the one before left. "New Playlist
  // 1" becomes "Evening" with the outer blanks trimmed, stays so through Escape, blanks and the
  // same text, and ends as "Night". Changing the order changes the expected names.
  const Case cases[] = {
      {"Enter", "  Evening  ", Qt::Key_Return, "Evening"},
      {"Escape", "Morning", Qt::Key_Escape, "Evening"},
      {"blanks", "   ", Qt::Key_Enter, "Evening"},
      {"same", "Evening", Qt::Key_Return, "Evening"},
      {"scroll", "Night", 0, "Night"},
  };
  // A short tree, so that it can scroll.
  form->TntTreeDevice->setGeometry(form->TntTreeDevice->x(), form->TntTreeDevice->y(), 220, 60);
  std::string current = "New Playlist 1";
  int boxes = 0;
  // Counts boxes across all cases: an ignored entry has to be dropped silently, without a message.
  ui::SetMessageBoxHook([&](const ui::MessageBoxRequest&) { return ++boxes, ui::IDOK; });
  for (const Case& c : cases) {
    StartRename(current, c.typed);
    if (c.key) {
      Key(form->EdtTree, c.key);
    } else {
      QScrollBar* bar = form->TntTreeDevice->verticalScrollBar();
      ASSERT_GT(bar->maximum(), 0);
      // A scroll bar reports a change only when its value differs, so the code moves from 0 to 1,
      // or from any other position to 0.
      bar->setValue(bar->value() == 0 ? 1 : 0);
    }
    EXPECT_TRUE(form->EdtTree->isHidden()) << c.name;
    EXPECT_EQ(form->TreeEditNode(), nullptr) << c.name;
    current = c.expected;
    EXPECT_NE(Child("First Pod", current), nullptr) << c.name;
    EXPECT_TRUE(Has(Playlists(first), current)) << c.name;
  }
  EXPECT_EQ(boxes, 0);
  EXPECT_FALSE(Has(Playlists(first), "New Playlist 1"));
}

TEST_F(PlaylistActionsTest, ARefusedRenameKeepsTheNameAndSaysSo) {
  OpenPods();
  StartRename("New Playlist 3", "Later");
  // The device goes away while the editor is open; its objects stay and refuse.
  fixture.ipods().SetFolders({});
  // Changing the folders does nothing by itself; the rescan is what makes the medium notice that
  // the device has gone.
  fixture.medium()->Rescan();
  std::vector<std::string> texts;
  ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& request) {
    texts.push_back(request.text.toStdString());
    return ui::IDOK;
  });
  Key(form->EdtTree, Qt::Key_Return);
  // The message quotes the name the playlist still has, not the typed "Later".
  EXPECT_EQ(texts, (std::vector<std::string>{"Fail to rename Playlist 'New Playlist 3'"}));
  EXPECT_NE(Child("First Pod", "New Playlist 3"), nullptr);
}

TEST_F(PlaylistActionsTest, OnlyPlaylistsOpenTheEditor) {
  OpenPods();
  struct Case {
    const char* node;
    bool opens;
  };
  const Case cases[] = {{"Music", false}, {"Photo", false}, {"Mix", true}, {"New Playlist 1", true}};
  for (const Case& c : cases) {
    Click(Child("First Pod", c.node));
    // Calls the tree's double-click handler directly, with the tree as sender and the clicked node
    // as the focused one.
    Tree().OnDblClick(&Tree());
    EXPECT_EQ(!form->EdtTree->isHidden(), c.opens) << c.node;
    EXPECT_FALSE(Tree().IsEditing()) << c.node << ": the tree's own editor never opens";
    form->HideTreeEditor();
    // The second way in: a request to the tree's own editing is diverted to the form's editor. The
    // editor was hidden just before, so that this check does not see the result of the double
    // click.
    Tree().EditNode(Tree().FocusedNode(), 0);
    EXPECT_EQ(!form->EdtTree->isHidden(), c.opens) << c.node << " by the tree's edit request";
    form->HideTreeEditor();
  }
  Click(Device("First Pod"));
  EXPECT_FALSE(Enabled("ActRenamePl"));
}

TEST_F(PlaylistActionsTest, DeleteAsksAndRemovesThePlaylistAndItsNode) {
  OpenPods();
  Click(Child("First Pod", "New Playlist 1"));
  std::vector<std::string> texts;
  // The hook captures this by reference, so one hook answers No in the first round and Yes in the
  // second.
  int answer = ui::IDNO;
  ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& request) {
    texts.push_back(request.text.toStdString());
    return answer;
  });
  Execute("ActDeletePl");
  EXPECT_EQ(texts, (std::vector<std::string>{"Are you sure to delete the selected Playlist?"}));
  EXPECT_NE(Child("First Pod", "New Playlist 1"), nullptr);
  EXPECT_TRUE(Has(Playlists(first), "New Playlist 1"));

  answer = ui::IDYES;
  Execute("ActDeletePl");
  EXPECT_EQ(Child("First Pod", "New Playlist 1"), nullptr);
  EXPECT_FALSE(Has(Playlists(first), "New Playlist 1"));
  EXPECT_EQ(NodeText(form->SelectedNode()), "New Playlist 3") << "the selection moves on";
  EXPECT_EQ(form->viewMode(), kViewTrackList);
  // The track list follows the new selection, and "New Playlist 3" has no tracks.
  EXPECT_EQ(List().RootNodeCount(), 0u);
}

TEST_F(PlaylistActionsTest, ADeviceChangeWhileAskingToDeleteChangesNothing) {
  OpenPods();
  struct Case {
    const char* action;
    const char* node;
  };
  const Case cases[] = {{"ActDeleteTrack", "Mix"}, {"ActDeletePl", "New Playlist 1"}};
  for (const Case& c : cases) {
    Click(Child("First Pod", c.node));
    Check({"One", "Two"});
    // The tree is rebuilt while the question is open; the rebuild selects the first device.
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest&) {
      form->OnDeviceEvent(kIPodEventRemoved, nullptr);
      return ui::IDYES;
    });
    Execute(c.action);
    EXPECT_TRUE(jobs.empty()) << c.action;
    EXPECT_TRUE(Has(Playlists(first), "New Playlist 1")) << c.action;
    EXPECT_EQ(IPodFixture::DatabaseTitles(first).size(), 2u) << c.action;
  }
}

TEST_F(PlaylistActionsTest, AddToPlaylistOffersTheOtherPlaylistsOfEveryDevice) {
  OpenPods();
  Click(Child("First Pod", "Mix"));
  Check({"Two"});
  ASSERT_TRUE(Enabled("ActAddtoPlaylist"));
  std::vector<std::string> offered;
  std::string pick;
  // Takes the place of showing the chooser and returns its result. `pick` is captured by
  // reference, so setting it between two Execute calls changes the choice without a new hook.
  form->RunChooser = [&](TChooserForm& chooser) {
    ui::TVirtualStringTree& tree = chooser.Tree();
    offered = Outline(tree);
    EXPECT_EQ(chooser.windowTitle(), "Playlists");
    EXPECT_EQ(NodeText(chooser.SelectedNode()), "New Playlist 1") << "the first playlist is selected";
    chooser.SelectNode(tree.GetFirst());
    EXPECT_EQ(NodeText(chooser.SelectedNode()), "New Playlist 1") << "a device can never be chosen";
    return Choose(chooser, pick);
  };
  Execute("ActAddtoPlaylist");
  EXPECT_EQ(offered, (std::vector<std::string>{"First Pod", "-New Playlist 1", "-New Playlist 3",
                                               "Second Pod", "-Road"}))
      << "the source playlist is left out";
  EXPECT_TRUE(jobs.empty());

  pick = "New Playlist 3";
  Execute("ActAddtoPlaylist");
  ASSERT_EQ(jobs.size(), 1u);
  // The target lies on the device the track is already on, so the task only adds it to the list.
  // For "Road" on the other pod the task becomes a copy and the job also names the source device.
  EXPECT_EQ(jobs[0].task, DoProgress::kAddTracksToPlaylist);
  EXPECT_EQ(jobs[0].device, NodeDevice(Device("First Pod")));
  EXPECT_EQ(jobs[0].container, NodeContainer(Tree(), Child("First Pod", "New Playlist 3"), true));
  EXPECT_EQ(ItemTexts(jobs[0].items), (std::vector<std::string>{"Two"}));

  // Another device's playlist takes copies of the tracks.
  pick = "Road";
  Execute("ActAddtoPlaylist");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].task, DoProgress::kCopyToiPod);
  EXPECT_EQ(jobs[1].device, NodeDevice(Device("Second Pod")));
  EXPECT_EQ(jobs[1].container, NodeContainer(Tree(), Child("Second Pod", "Road"), true));
  EXPECT_EQ(jobs[1].sourceDevice, NodeDevice(Device("First Pod")));
}

TEST_F(PlaylistActionsTest, AddToPlaylistReallyAddsTheTracks) {
  OpenPods();
  // Has the job carried out instead of only recorded, so the track count below is the real one:
  // the list started empty and gets both tracks.
  runJobs = true;
  Click(Child("First Pod", "Music"));
  Check({"One", "Two"});
  form->RunChooser = [&](TChooserForm& chooser) { return Choose(chooser, "New Playlist 3"); };
  Execute("ActAddtoPlaylist");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(NodeContainer(Tree(), Child("First Pod", "New Playlist 3"), true)->GetTrackCount(), 2u);
}

TEST_F(PlaylistActionsTest, DropsGoToOtherPlaylistsOrToAnotherDevice) {
  OpenPods();
  ui::PVirtualNode mix = Child("First Pod", "Mix");
  Click(mix);
  // The drag's source is passed as a plain pointer and told apart by identity, which is why the
  // tree itself is refused as a source.
  const void* list = &List();
  struct Case {
    const char* device;
    const char* node;  // empty: the device node
    bool accepted;
  };
  // Refused are the playlist the rows come from, category nodes on either pod, and the rows' own
  // device. Accepted are another playlist on the same device, and the root or a playlist of the
  // other device.
  const Case cases[] = {
      {"First Pod", "Mix", false},           {"First Pod", "Music", false}, {"First Pod", "", false},
      {"First Pod", "New Playlist 1", true}, {"Second Pod", "", true},      {"Second Pod", "Music", false},
      {"Second Pod", "Road", true},
  };
  for (const Case& c : cases) {
    ui::PVirtualNode target = *c.node ? Child(c.device, c.node) : Device(c.device);
    ASSERT_NE(target, nullptr) << c.device << " " << c.node;
    EXPECT_EQ(form->TntTreeDeviceDragOver(list, target), c.accepted) << c.device << " " << c.node;
    EXPECT_FALSE(form->TntTreeDeviceDragOver(&Tree(), target)) << "only rows of the list";
  }
  EXPECT_FALSE(form->TntTreeDeviceDragOver(list, nullptr));

  // The selected rows go, not the checked ones.
  List().SetSelected(List().GetFirst(), false);
  List().SetSelected(List().GetLast(), true);
  Check({"One"});
  // The drop decides for itself whether the target is allowed and does not count on an earlier
  // drag-over call.
  form->TntTreeDeviceDragDrop(list, Child("First Pod", "Mix"));
  EXPECT_TRUE(jobs.empty()) << "a refused drop runs nothing";
  form->TntTreeDeviceDragDrop(list, Child("First Pod", "New Playlist 1"));
  form->TntTreeDeviceDragDrop(list, Device("Second Pod"));
  form->TntTreeDeviceDragDrop(list, Child("Second Pod", "Road"));
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].task, DoProgress::kAddTracksToPlaylist);
  EXPECT_EQ(jobs[0].container, NodeContainer(Tree(), Child("First Pod", "New Playlist 1"), true));
  EXPECT_EQ(ItemTexts(jobs[0].items), (std::vector<std::string>{"Two"}));
  EXPECT_EQ(jobs[1].task, DoProgress::kCopyToiPod);
  EXPECT_EQ(jobs[1].device, NodeDevice(Device("Second Pod")));
  EXPECT_EQ(jobs[1].container, nullptr) << "a device node names no list";
  EXPECT_EQ(jobs[1].sourceDevice, NodeDevice(Device("First Pod")));
  EXPECT_EQ(jobs[2].container, NodeContainer(Tree(), Child("Second Pod", "Road"), true));
}

TEST_F(PlaylistActionsTest, ADeviceThisProgramMayNotChangeTakesNoDropAndNoPlaylist) {
  first = fixture.MakeIPodWithTracks("a", "First Pod", {{"One", "Ann", "A", "Rock"}}, "Mix");
  std::string broken = fixture.ipods().MakeIPod("broken", "Broken Pod");
  // Overwrites the database with text that cannot be parsed. The temporary stream closes at the
  // end of the statement, so the content is on disk before Open reads it.
  std::ofstream(broken + "iPod_Control/iTunes/iTunesDB", std::ios::trunc) << "not a database at all";
  Open({first, broken});
  ui::PVirtualNode other = Tree().GetNextSibling(Tree().GetFirst());
  ASSERT_NE(NodeDevice(other), nullptr);
  Click(other);
  EXPECT_FALSE(Enabled("ActNewPl"));
  EXPECT_FALSE(Enabled("ActAddFile"));
  Click(Child("First Pod", "Mix"));
  // Hovering is accepted, since it is another device's root node. The refusal comes with the drop,
  // which starts no job and explains itself in the status line.
  ASSERT_TRUE(form->TntTreeDeviceDragOver(&List(), other));
  form->TntTreeDeviceDragDrop(&List(), other);
  EXPECT_TRUE(jobs.empty());
  EXPECT_EQ(Status(), "This operation is not supported in this version. Please check for new version.");
}

TEST_F(PlaylistActionsTest, DraggingRowsWithTheMouseDropsThemOnTheTree) {
  OpenPods();
  Click(Child("First Pod", "Mix"));
  QWidget* rows = form->TntListDetail->viewport();
  const QPoint from = form->TntListDetail->NodeRect(List().GetFirst()).center();
  ui::PVirtualNode target = Child("First Pod", "New Playlist 1");
  const QRect targetRow = form->TntTreeDevice->NodeRect(target);
  // During a mouse drag the events keep going to the widget where the button went down. The target
  // row's centre is therefore converted from the tree through global coordinates into the list's
  // own, where it lies outside the list.
  const QPoint over = rows->mapFromGlobal(form->TntTreeDevice->viewport()->mapToGlobal(targetRow.center()));
  // Checks the conversion first, so that a wrong point is not mistaken for a failed drop.
  ASSERT_EQ(form->TreeNodeUnderListPoint(over), target);
  auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, rows->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(rows, &event);
  };
  mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
  // A short move comes first, 20 pixels against Qt's default drag start distance of 10, and only
  // then the move onto the tree.
  mouse(QEvent::MouseMove, from + QPoint(0, 20), Qt::LeftButton);
  mouse(QEvent::MouseMove, over, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, over, Qt::NoButton);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].task, DoProgress::kAddTracksToPlaylist);
  EXPECT_EQ(jobs[0].container, NodeContainer(Tree(), target, true));
  // The test selects no row itself: pressing the button on the first row is what makes "One" the
  // dragged track.
  EXPECT_EQ(ItemTexts(jobs[0].items), (std::vector<std::string>{"One"}));
}

TEST(TransferRules, NewPlaylistNamesAndPlaylistTargets) {
  ui::TVirtualStringTree tree;
  // The node data below is created with new and never deleted here; the tree has to release it
  // together with its nodes.
  InstallNodeDeletion(tree);
  ui::PVirtualNode root = tree.AddChild(nullptr, new DeviceNodeData{});
  EXPECT_EQ(NewPlaylistName(tree, root), u"New Playlist 1");
  // The lower-case entry does not count as number 2. The search finds 1 taken and stops at 2,
  // although three playlists exist.
  for (const char16_t* text : {u"New Playlist 1", u"new playlist 2", u"New Playlist 3"})
    tree.AddChild(root, new DeviceNodeData{DeviceNodeData::kPlaylist, nullptr, false, 0, text});
  EXPECT_EQ(NewPlaylistName(tree, root), u"New Playlist 2") << "the comparison is exact";
}

}  // namespace
