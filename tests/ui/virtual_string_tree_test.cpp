/*
 * Drives TVirtualStringTree through its methods alone, without a view. Tests add rows that carry a
 * small number in their data pointer, act on them, and compare lists of those numbers with the
 * expected order. Handlers assigned to the tree record or refuse what happens on the way. The tree
 * frees its rows itself, so a row pointer is good only until the row is deleted or the tree is
 * cleared.
 */
#include "ui/virtual_string_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using ui::PVirtualNode;
using ui::TVirtualStringTree;

// Rows labelled by small integers stored in the data pointer.
void* Tag(std::intptr_t v) { return reinterpret_cast<void*>(v); }
// Where no row is focused this gives 0, as in "changing 0>1" below, so tests that must tell a row
// from none avoid reading tag 0 there.
std::intptr_t TagOf(PVirtualNode n) {
  return reinterpret_cast<std::intptr_t>(TVirtualStringTree::GetNodeData(n));
}

// Walks depth first, a parent before its children, and so shows tree order.
std::vector<std::intptr_t> Order(const TVirtualStringTree& t) {
  std::vector<std::intptr_t> out;
  for (PVirtualNode n = t.GetFirst(); n; n = t.GetNext(n)) out.push_back(TagOf(n));
  return out;
}

// Keeps the order of the vector, which for GetSelectedNodes is the order of selecting.
std::vector<std::intptr_t> Tags(const std::vector<PVirtualNode>& nodes) {
  std::vector<std::intptr_t> out;
  for (auto* n : nodes) out.push_back(TagOf(n));
  return out;
}

// Adds rows in the order given, each {parent's tag, tag}; parent 0 is the root. The rows by tag.
std::map<std::intptr_t, PVirtualNode> Grow(TVirtualStringTree& t,
                                           const std::vector<std::pair<std::intptr_t, std::intptr_t>>& rows) {
  // A parent must be listed before its children, because at() throws for a tag that has not been
  // added yet.
  std::map<std::intptr_t, PVirtualNode> nodes;
  for (auto [parent, tag] : rows) nodes[tag] = t.AddChild(parent ? nodes.at(parent) : nullptr, Tag(tag));
  return nodes;
}

// `count` rows at the root, tagged 0, 1, ...
std::vector<PVirtualNode> Rows(TVirtualStringTree& t, int count) {
  std::vector<PVirtualNode> n;
  for (int i = 0; i < count; ++i) n.push_back(t.AddChild(nullptr, Tag(i)));
  return n;
}

TEST(VirtualStringTree, StructureLevelsAndWalk) {
  TVirtualStringTree t;
  // Rows 1 and 2 are at the root, 2 holds 3 and 5, and 3 holds 4. Root rows have level 0, which
  // puts row 4 at level 2.
  auto n = Grow(t, {{0, 1}, {0, 2}, {2, 3}, {3, 4}, {2, 5}});
  PVirtualNode a = n[1], h = n[2], t1 = n[3], c1 = n[4];
  EXPECT_EQ(Order(t), (std::vector<std::intptr_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(t.GetNodeLevel(a), 0);
  EXPECT_EQ(t.GetNodeLevel(c1), 2);
  EXPECT_EQ(t.TotalCount(), 5u);
  EXPECT_EQ(t.RootNodeCount(), 2u);
  // The hidden root is never handed out as a parent: null stands for it here, and null passed to
  // GetLastChild means the root as well.
  EXPECT_EQ(t.NodeParent(a), nullptr);
  EXPECT_EQ(t.NodeParent(c1), t1);
  EXPECT_EQ(TVirtualStringTree::GetNodeData(t.RootNode()), nullptr);
  EXPECT_EQ(TagOf(t.GetLast()), 5);
  EXPECT_EQ(t.GetPrevious(t1), h);
  // Backwards from 5 the walk enters its sibling 3 and goes to the deepest last row there, 4, not
  // to 3 itself.
  EXPECT_EQ(TagOf(t.GetPrevious(t.GetLast())), 4);
  EXPECT_EQ(t.GetLastChild(nullptr), h);
}

TEST(VirtualStringTree, DeleteFreesChildrenFirstAndForgetsFocusAndSelection) {
  TVirtualStringTree t;
  std::vector<std::intptr_t> freed;
  // Called while the row can still be read, so an owner can release what the data pointer refers
  // to.
  t.OnFreeNode = [&](TVirtualStringTree*, PVirtualNode n) { freed.push_back(TagOf(n)); };
  auto n = Grow(t, {{0, 1}, {1, 2}, {2, 3}, {0, 4}});
  PVirtualNode h = n[1], t1 = n[2], keep = n[4];
  t.SetFocusedNode(t1);
  t.SetSelected(t1, true);
  t.SetSelected(keep, true);
  // Takes rows 2 and 3 along and frees from the bottom up. Row 2 has the focus and is selected, so
  // both must be dropped with it or the tree would keep a dangling pointer. Row 4 stays selected.
  t.DeleteNode(h);
  EXPECT_EQ(freed, (std::vector<std::intptr_t>{3, 2, 1}));
  EXPECT_EQ(t.FocusedNode(), nullptr);
  EXPECT_EQ(t.SelectedCount(), 1u);
  EXPECT_EQ(t.GetFirstSelected(), keep);
  EXPECT_EQ(t.TotalCount(), 1u);
  t.Clear();
  EXPECT_EQ(freed.back(), 4);
  EXPECT_EQ(t.SelectedCount(), 0u);
}

TEST(VirtualStringTree, SelectionKeepsSelectionOrderBesideTreeOrder) {
  TVirtualStringTree t;
  const std::vector<PVirtualNode> n = Rows(t, 5);
  t.SetSelected(n[3], true);
  t.SetSelected(n[0], true);
  t.SetSelected(n[4], true);
  // Two orders exist side by side: GetSelectedNodes follows the order of selecting,
  // GetFirstSelected and GetNextSelected follow the tree.
  EXPECT_EQ(Tags(t.GetSelectedNodes()), (std::vector<std::intptr_t>{3, 0, 4}));
  EXPECT_EQ(t.GetFirstSelected(), n[0]);
  EXPECT_EQ(t.GetNextSelected(n[0]), n[3]);
  // Taking a row out and selecting it again moves it to the end: 3, 0, 4 becomes 3, 4, 0.
  t.SetSelected(n[0], false);
  t.SetSelected(n[0], true);
  EXPECT_EQ(Tags(t.GetSelectedNodes()), (std::vector<std::intptr_t>{3, 4, 0}));
  // Removing the first selected repeatedly, as list removal does.
  std::vector<std::intptr_t> removed;
  // The first row is asked for anew in each pass, since a deleted row can't be stepped on from.
  // Rows leave in tree order, 0, 3, 4, whatever the order of selecting.
  while (PVirtualNode s = t.GetFirstSelected()) {
    removed.push_back(TagOf(s));
    t.DeleteNode(s);
  }
  EXPECT_EQ(removed, (std::vector<std::intptr_t>{0, 3, 4}));
  EXPECT_EQ(Order(t), (std::vector<std::intptr_t>{1, 2}));
}

TEST(VirtualStringTree, ClickRulesAndRefusedFocus) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, ui::TShiftState>> clicks;
    std::vector<std::intptr_t> selection;  // in selection order
    std::intptr_t focused;
  };
  // A click is a row and its shift state, 0 for no key held. The focus goes to the row clicked
  // last even if Ctrl has just deselected it. A Shift range runs from the earlier click towards
  // the new one, so 4 then 2 selects 4, 3, 2 in that order.
  const Case cases[] = {
      {"plain click selects one", {{1, 0}, {3, 0}}, {3}, 3},
      {"ctrl adds in click order", {{3, 0}, {1, ui::ssCtrl}, {4, ui::ssCtrl}}, {3, 1, 4}, 4},
      {"ctrl toggles off", {{3, 0}, {1, ui::ssCtrl}, {3, ui::ssCtrl}}, {1}, 3},
      {"shift range downwards", {{1, 0}, {3, ui::ssShift}}, {1, 2, 3}, 3},
      {"shift range upwards sweeps up", {{4, 0}, {2, ui::ssShift}}, {4, 3, 2}, 2},
      {"refused row ignores the click", {{1, 0}, {0, 0}}, {1}, 1},
  };
  for (const auto& c : cases) {
    TVirtualStringTree t;
    const std::vector<PVirtualNode> n = Rows(t, 5);
    // Row 0 plays a disc header: it never takes the focus.
    t.OnFocusChanging = [&](TVirtualStringTree*, PVirtualNode, PVirtualNode nn, int, int, bool& allowed) {
      // A refusal stops the whole click: after row 1, a click on row 0 changes neither focus nor
      // selection.
      allowed = nn != n[0];
    };
    for (auto [row, shift] : c.clicks) t.ClickNode(n[row], 0, shift);
    EXPECT_EQ(Tags(t.GetSelectedNodes()), c.selection) << c.name;
    EXPECT_EQ(TagOf(t.FocusedNode()), c.focused) << c.name;
  }
}

TEST(VirtualStringTree, FocusEventsAndColumn) {
  TVirtualStringTree t;
  PVirtualNode a = t.AddChild(nullptr, Tag(1));
  PVirtualNode b = t.AddChild(nullptr, Tag(2));
  std::vector<std::string> log;
  // Leaves the last argument alone, which allows the change.
  t.OnFocusChanging = [&](TVirtualStringTree*, PVirtualNode o, PVirtualNode nn, int oc, int nc, bool&) {
    log.push_back("changing " + std::to_string(TagOf(o)) + ">" + std::to_string(TagOf(nn)) + " " +
                  std::to_string(oc) + ">" + std::to_string(nc));
  };
  t.OnFocusChanged = [&](TVirtualStringTree*, PVirtualNode nn, int c) {
    log.push_back("changed " + std::to_string(TagOf(nn)) + " " + std::to_string(c));
  };
  EXPECT_TRUE(t.SetFocusedNode(a));
  EXPECT_TRUE(t.SetFocusedNode(a));  // no change, no events
  EXPECT_TRUE(t.SetFocusedColumn(2));
  EXPECT_TRUE(t.SetFocusedNode(b));
  // Entries read old>new row, then old>new column. A change of column alone raises both events
  // with the row unchanged (1>1), and a change of row keeps column 2.
  EXPECT_EQ(log, (std::vector<std::string>{"changing 0>1 0>0", "changed 1 0", "changing 1>1 0>2",
                                           "changed 1 2", "changing 1>2 2>2", "changed 2 2"}));
}

TEST(VirtualStringTree, TriStateChecksPropagateAndDirectWritesDoNot) {
  TVirtualStringTree t;
  auto add = [&](PVirtualNode parent, int tag) {
    PVirtualNode n = t.AddChild(parent, Tag(tag));
    t.SetCheckType(n, ui::ctTriStateCheckBox);
    // Written straight into the row, so it starts checked without working on its parents or
    // raising an event.
    n->checkState = ui::csCheckedNormal;
    return n;
  };
  PVirtualNode disc = add(nullptr, 1);
  PVirtualNode title1 = add(disc, 2);
  PVirtualNode ch1 = add(title1, 3);
  PVirtualNode ch2 = add(title1, 4);
  PVirtualNode title2 = add(disc, 5);
  int checkedEvents = 0;
  t.OnChecked = [&](TVirtualStringTree*, PVirtualNode) { ++checkedEvents; };

  // With one of its two children off, title1 becomes mixed, and the mixed state goes on up to the
  // disc.
  EXPECT_TRUE(t.SetCheckState(ch1, ui::csUncheckedNormal));
  EXPECT_EQ(title1->checkState, ui::csMixedNormal);
  EXPECT_EQ(disc->checkState, ui::csMixedNormal);
  // Now both children are off and title1 is unchecked; the disc stays mixed because title2 is
  // still checked.
  EXPECT_TRUE(t.SetCheckState(ch2, ui::csUncheckedNormal));
  EXPECT_EQ(title1->checkState, ui::csUncheckedNormal);
  EXPECT_EQ(disc->checkState, ui::csMixedNormal);
  t.ToggleCheck(disc);  // mixed becomes checked, down to the chapters
  for (PVirtualNode n : {disc, title1, ch1, ch2, title2}) EXPECT_EQ(n->checkState, ui::csCheckedNormal);
  // One event for each of the three calls. Rows that change only by propagation raise none.
  EXPECT_EQ(checkedEvents, 3);

  ch1->checkState = ui::csUncheckedNormal;  // direct: no propagation, no event
  EXPECT_EQ(title1->checkState, ui::csCheckedNormal);
  EXPECT_EQ(checkedEvents, 3);

  // A refusal makes SetCheckState return false and leaves the state as it was.
  t.OnChecking = [](TVirtualStringTree*, PVirtualNode, ui::TCheckState&, bool& allowed) { allowed = false; };
  EXPECT_FALSE(t.SetCheckState(title2, ui::csUncheckedNormal));
  EXPECT_EQ(title2->checkState, ui::csCheckedNormal);
}

TEST(VirtualStringTree, MoveBeforeAfterAcrossParentsAndRefusesCycles) {
  TVirtualStringTree t;
  // Three root rows, 2 with child 21 and 3 with child 31.
  auto n = Grow(t, {{0, 1}, {0, 2}, {0, 3}, {2, 21}, {3, 31}});
  PVirtualNode a = n[1], b = n[2], c = n[3], b1 = n[21], c1 = n[31];
  t.SetSelected(a, true);
  EXPECT_TRUE(t.MoveTo(a, c, ui::amInsertAfter));
  EXPECT_EQ(Order(t), (std::vector<std::intptr_t>{2, 21, 3, 31, 1}));
  EXPECT_TRUE(t.MoveTo(b, a, ui::amInsertAfter));  // takes its child along
  EXPECT_EQ(Order(t), (std::vector<std::intptr_t>{3, 31, 1, 2, 21}));
  EXPECT_TRUE(t.MoveTo(b1, c1, ui::amInsertBefore));  // a child changes parent
  EXPECT_EQ(t.NodeParent(b1), c);
  EXPECT_EQ(t.ChildCount(b), 0u);
  EXPECT_EQ(t.ChildCount(c), 2u);
  // c1 lies below c, so c would end up inside its own branch and the branch would be cut off from
  // the root. A row can't be placed beside itself either.
  EXPECT_FALSE(t.MoveTo(c, c1, ui::amInsertAfter));
  EXPECT_FALSE(t.MoveTo(c, c, ui::amInsertBefore));
  // The selection belongs to the row, not to its place, and survives the move.
  EXPECT_TRUE(t.Selected(a));
  EXPECT_EQ(t.GetFirstSelected(), a);
}

TEST(VirtualStringTree, InsertPlacesAndScrollingExpandsParents) {
  TVirtualStringTree t;
  PVirtualNode b = t.AddChild(nullptr, Tag(2));
  t.InsertNode(b, ui::amInsertBefore, Tag(1));
  t.InsertNode(b, ui::amInsertAfter, Tag(3));
  // Each new first child goes ahead of the former one, so adding 22 and then 21 gives 21, 22.
  PVirtualNode c = t.InsertNode(b, ui::amAddChildFirst, Tag(22));
  t.InsertNode(b, ui::amAddChildFirst, Tag(21));
  t.InsertNode(nullptr, ui::amInsertAfter, Tag(4));  // the root has no siblings: appended
  EXPECT_EQ(Order(t), (std::vector<std::intptr_t>{1, 2, 21, 22, 3, 4}));
  // A row counts as visible only while its parents are expanded. ScrollIntoView has to open them
  // first, as a row in a closed branch has no place to scroll to.
  t.SetExpanded(b, false);
  EXPECT_FALSE(t.IsVisible(c));
  t.ScrollIntoView(c, false);
  EXPECT_TRUE(t.IsVisible(c));
  t.SetExpanded(b, false);
  t.FullExpand();
  EXPECT_TRUE(t.IsVisible(c));
  // The first argument is the supposed ancestor, the second the row below it.
  EXPECT_FALSE(t.IsAncestor(c, b));
  EXPECT_TRUE(t.IsAncestor(b, c));
}

TEST(VirtualStringTree, EditAsksOnEditingAndCommitsThroughOnNewText) {
  TVirtualStringTree t;
  t.Options().editable = true;
  PVirtualNode a = t.AddChild(nullptr, Tag(1));
  QString stored = "a.mp4";
  t.OnGetText = [&](TVirtualStringTree*, PVirtualNode, int column, ui::TVSTTextType, QString& text) {
    if (column == 2) text = stored;
  };
  // Called before an edit begins; a refusal makes EditNode return false, as for column 0 below.
  t.OnEditing = [](TVirtualStringTree*, PVirtualNode, int column, bool& allowed) { allowed = column == 2; };
  t.OnNewText = [&](TVirtualStringTree*, PVirtualNode, int, const QString& text) { stored = text; };
  EXPECT_FALSE(t.EditNode(a, 0));
  ASSERT_TRUE(t.EditNode(a, 2));
  EXPECT_TRUE(t.IsEditing());
  t.SetEditText("b.mp4");
  EXPECT_TRUE(t.EndEditNode());
  EXPECT_EQ(stored, "b.mp4");
  // The edit has already ended, so there is nothing left to commit.
  EXPECT_FALSE(t.EndEditNode());
  ASSERT_TRUE(t.EditNode(a, 2));
  t.SetEditText("c.mp4");
  // Ends the edit without calling OnNewText, so the stored name is still the one committed before.
  t.CancelEditNode();
  EXPECT_EQ(stored, "b.mp4");
  ASSERT_TRUE(t.EditNode(a, 2));
  t.DeleteNode(a);  // deleting the edited row drops the edit
  EXPECT_FALSE(t.IsEditing());
}

TEST(VirtualStringTree, UpdateDefersChangeEventToOne) {
  TVirtualStringTree t;
  int changes = 0;
  t.OnChange = [&](TVirtualStringTree*, PVirtualNode) { ++changes; };
  std::vector<PVirtualNode> n;
  for (int i = 0; i < 3; ++i) n.push_back(t.AddChild(nullptr));
  // Between BeginUpdate and EndUpdate the three selections are only noted; EndUpdate then raises
  // one OnChange for them. Adding the rows before raised none.
  t.BeginUpdate();
  for (auto* x : n) t.SetSelected(x, true);
  EXPECT_EQ(changes, 0);
  t.EndUpdate();
  EXPECT_EQ(changes, 1);
}

TEST(VirtualStringTree, FiftyThousandRowsRemoveSelectedStaysLinear) {
  TVirtualStringTree t;
  constexpr int kRows = 50000;
  for (int i = 0; i < kRows; ++i) t.AddChild(nullptr, Tag(i));
  t.SelectAll();
  EXPECT_EQ(t.SelectedCount(), static_cast<unsigned>(kRows));
  t.BeginUpdate();
  int removed = 0;
  // Removes from the front, one row at a time. If finding or unlinking a row had to scan the rest,
  // this would take about 50000 * 50000 / 2 = 1.25 billion steps. Time is not checked, so such a
  // change shows only as a slow test.
  while (PVirtualNode s = t.GetFirstSelected()) {
    t.DeleteNode(s);
    ++removed;
  }
  t.EndUpdate();
  EXPECT_EQ(removed, kRows);
  EXPECT_EQ(t.TotalCount(), 0u);
}

}  // namespace
