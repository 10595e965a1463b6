/*
 * Holds a tree of rows under a hidden root, with focus, selection, check states and one edit at a
 * time, and asks handlers for texts, images and permission. Structural edits go through Link and
 * Unlink, which keep sibling links, end pointers and childCount in step. Changes end in Changed(),
 * which tells the host at once or, between BeginUpdate and EndUpdate, leaves one notice for the
 * end. Selected nodes also form a linked list in selection order, while firstSelectedHint_ speeds
 * up the search in tree order.
 */
#include "ui/virtual_string_tree.h"

#include <algorithm>

namespace ui {

namespace {

// The node after node's whole subtree in tree order.
PVirtualNode NextAfterSubtree(PVirtualNode node) {
  // Climbs until some ancestor has a next sibling. The root has no parent, so reaching it means
  // there are no more nodes.
  while (node && node->parent) {
    if (node->nextSibling) return node->nextSibling;
    node = node->parent;
  }
  return nullptr;
}

}  // namespace

// The root is made without NewNode, so it is not in totalCount_, and its null parent is what ends
// the upward walks.
TVirtualStringTree::TVirtualStringTree() : root_(new VirtualNode) {}

TVirtualStringTree::~TVirtualStringTree() {
  // Handlers may still look at the tree while it frees its rows.
  editNode_ = nullptr;
  // With host_ null, the deletions below call neither CloseEditor nor TreeChanged.
  host_ = nullptr;
  while (root_->firstChild) DeleteNode(root_->firstChild);
  // DeleteNode refuses the root, so it is freed here, once nothing links to it.
  delete root_;
}

PVirtualNode TVirtualStringTree::NewNode(void* data) {
  auto* node = new VirtualNode;
  node->data = data;
  ++totalCount_;
  return node;
}

// The node must be unlinked, and for the two insert modes target must have a parent, so it cannot
// be the root; InsertNode and MoveTo see to that. The node's own children are left alone, so a
// whole subtree can be hung in.
void TVirtualStringTree::Link(PVirtualNode node, PVirtualNode target, TVTNodeAttachMode mode) {
  switch (mode) {
    case amInsertBefore: {
      PVirtualNode parent = target->parent;
      node->parent = parent;
      node->nextSibling = target;
      node->prevSibling = target->prevSibling;
      if (target->prevSibling)
        target->prevSibling->nextSibling = node;
      else
        parent->firstChild = node;
      // Comes last, because the lines above still need the old target->prevSibling.
      target->prevSibling = node;
      ++parent->childCount;
      break;
    }
    case amInsertAfter: {
      PVirtualNode parent = target->parent;
      node->parent = parent;
      node->prevSibling = target;
      node->nextSibling = target->nextSibling;
      if (target->nextSibling)
        target->nextSibling->prevSibling = node;
      else
        parent->lastChild = node;
      target->nextSibling = node;
      ++parent->childCount;
      break;
    }
    case amAddChildFirst:
      node->parent = target;
      node->prevSibling = nullptr;
      node->nextSibling = target->firstChild;
      if (target->firstChild)
        target->firstChild->prevSibling = node;
      else
        target->lastChild = node;
      target->firstChild = node;
      ++target->childCount;
      break;
    case amAddChildLast:
    // amNoWhere appends like amAddChildLast.
    case amNoWhere:
      node->parent = target;
      node->nextSibling = nullptr;
      node->prevSibling = target->lastChild;
      if (target->lastChild)
        target->lastChild->nextSibling = node;
      else
        target->firstChild = node;
      target->lastChild = node;
      ++target->childCount;
      break;
  }
}

// Takes the node out of its sibling chain but keeps its children, selection and focus, so MoveTo
// can link it again elsewhere. A node without a parent is left as it is.
void TVirtualStringTree::Unlink(PVirtualNode node) {
  PVirtualNode parent = node->parent;
  if (!parent) return;
  if (node->prevSibling)
    node->prevSibling->nextSibling = node->nextSibling;
  else
    parent->firstChild = node->nextSibling;
  if (node->nextSibling)
    node->nextSibling->prevSibling = node->prevSibling;
  else
    parent->lastChild = node->prevSibling;
  --parent->childCount;
  node->parent = node->prevSibling = node->nextSibling = nullptr;
}

PVirtualNode TVirtualStringTree::AddChild(PVirtualNode parent, void* data) {
  PVirtualNode node = NewNode(data);
  Link(node, parent ? parent : root_, amAddChildLast);
  Changed(true);
  return node;
}

PVirtualNode TVirtualStringTree::InsertNode(PVirtualNode target, TVTNodeAttachMode mode, void* data) {
  if (!target) target = root_;
  // The root has no siblings, so a request to insert beside it becomes an append at top level.
  // MoveTo refuses the same request instead.
  if (target == root_ && (mode == amInsertBefore || mode == amInsertAfter)) mode = amAddChildLast;
  PVirtualNode node = NewNode(data);
  Link(node, target, mode);
  Changed(true);
  return node;
}

// Raises no event and leaves firstSelectedHint_ alone. The hint stays usable after a deselection:
// nothing before it is selected, so a scan may still start there.
void TVirtualStringTree::SelectionUnlink(PVirtualNode node) {
  if (!node->selected) return;
  if (node->selPrev)
    node->selPrev->selNext = node->selNext;
  else
    selFirst_ = node->selNext;
  if (node->selNext)
    node->selNext->selPrev = node->selPrev;
  else
    selLast_ = node->selPrev;
  node->selPrev = node->selNext = nullptr;
  node->selected = false;
  --selectedCount_;
}

// Drops the tree's own pointers to a node about to be freed; one left behind would dangle.
void TVirtualStringTree::ForgetNode(PVirtualNode node) {
  SelectionUnlink(node);
  if (focused_ == node) focused_ = nullptr;
  if (anchor_ == node) anchor_ = nullptr;
  if (dropTarget_ == node) dropTarget_ = nullptr;
  if (editNode_ == node) {
    // Cleared before CloseEditor, so a call back into EndEditNode finds no edit. The editor's text
    // is discarded and OnNewText does not run.
    editNode_ = nullptr;
    if (host_) host_->CloseEditor();
  }
}

void TVirtualStringTree::FreeSubtree(PVirtualNode node) {
  // Children first, so a handler freeing a parent's item never sees a child pointing into it.
  while (node->lastChild) {
    // Last child first: for A with children B and C, and D under C, the nodes are freed in the
    // order D, C, B, A.
    PVirtualNode child = node->lastChild;
    Unlink(child);
    FreeSubtree(child);
  }
  // Done before OnFreeNode, so the handler no longer finds the node in the selection or focus. The
  // node itself, with its data pointer, stays readable until the delete.
  ForgetNode(node);
  if (OnFreeNode) OnFreeNode(this, node);
  delete node;
  --totalCount_;
}

void TVirtualStringTree::DeleteNode(PVirtualNode node) {
  if (!node || node == root_) return;
  // Must run while the node is still linked, since NextAfterSubtree follows its links. Nothing
  // before the hint is selected, so when the hint lies in the doomed subtree the search can resume
  // right behind it; null means a scan from the start.
  if (firstSelectedHint_ && (firstSelectedHint_ == node || IsAncestor(node, firstSelectedHint_)))
    firstSelectedHint_ = NextAfterSubtree(node);
  Unlink(node);
  FreeSubtree(node);
  Changed(true);
}

void TVirtualStringTree::DeleteChildren(PVirtualNode node) {
  if (!node) return;
  while (node->lastChild) DeleteNode(node->lastChild);
}

void TVirtualStringTree::Clear() {
  // Gathers the notices of the single DeleteNode calls into one.
  BeginUpdate();
  DeleteChildren(root_);
  firstSelectedHint_ = nullptr;
  EndUpdate();
}

bool TVirtualStringTree::MoveTo(PVirtualNode node, PVirtualNode target, TVTNodeAttachMode mode) {
  // Hanging a node under itself or a descendant would cut the branch off from the root and close a
  // cycle.
  if (!node || node == root_ || !target || node == target || IsAncestor(node, target)) return false;
  if (target == root_ && (mode == amInsertBefore || mode == amInsertAfter)) return false;
  Unlink(node);
  Link(node, target, mode);
  // The move can put a selected node ahead of the hint.
  firstSelectedHint_ = nullptr;
  Changed(true);
  return true;
}

PVirtualNode TVirtualStringTree::GetLast() const {
  PVirtualNode node = root_->lastChild;
  while (node && node->lastChild) node = node->lastChild;
  return node;
}

// Tree order is parent, then children, then next sibling. Collapsed branches are walked too,
// unlike in VisibleRows.
PVirtualNode TVirtualStringTree::GetNext(PVirtualNode node) const {
  if (!node) return nullptr;
  if (node->firstChild) return node->firstChild;
  return NextAfterSubtree(node);
}

PVirtualNode TVirtualStringTree::GetPrevious(PVirtualNode node) const {
  if (!node || !node->parent) return nullptr;
  if (node->prevSibling) {
    // The predecessor is the deepest last descendant of the previous sibling: with A holding A1
    // and A2, followed by B, the node before B is A2 and the one before A1 is A.
    PVirtualNode n = node->prevSibling;
    while (n->lastChild) n = n->lastChild;
    return n;
  }
  return node->parent == root_ ? nullptr : node->parent;
}

PVirtualNode TVirtualStringTree::GetFirstChild(PVirtualNode node) const {
  return (node ? node : root_)->firstChild;
}

PVirtualNode TVirtualStringTree::GetLastChild(PVirtualNode node) const {
  return (node ? node : root_)->lastChild;
}

PVirtualNode TVirtualStringTree::NodeParent(PVirtualNode node) const {
  // The root stays hidden: a top-level node reports no parent.
  if (!node || !node->parent || node->parent == root_) return nullptr;
  return node->parent;
}

int TVirtualStringTree::GetNodeLevel(PVirtualNode node) const {
  // Starts at -1 so that a top-level node gets 0; null and the root give -1.
  int level = -1;
  for (PVirtualNode n = node; n && n != root_; n = n->parent) ++level;
  return level;
}

// A node is not its own ancestor, while the root is an ancestor of all linked nodes.
bool TVirtualStringTree::IsAncestor(PVirtualNode ancestor, PVirtualNode node) const {
  if (!ancestor || !node) return false;
  for (PVirtualNode n = node->parent; n; n = n->parent)
    if (n == ancestor) return true;
  return false;
}

bool TVirtualStringTree::IsVisible(PVirtualNode node) const {
  if (!node || node == root_) return false;
  // Looks at ancestors alone: a collapsed node is itself visible, and the scroll position plays no
  // part.
  for (PVirtualNode n = node->parent; n && n != root_; n = n->parent)
    if (!n->expanded) return false;
  return true;
}

void TVirtualStringTree::SetExpanded(PVirtualNode node, bool expanded) {
  if (!node || node->expanded == expanded) return;
  node->expanded = expanded;
  Changed(true);
}

void TVirtualStringTree::FullExpand(PVirtualNode node) {
  PVirtualNode top = node ? node : root_;
  bool changed = false;
  for (PVirtualNode n = top; n; n = GetNext(n)) {
    // Tree order keeps a subtree together, so the first node outside it ends the walk.
    if (n != top && !IsAncestor(top, n)) break;
    if (n->firstChild && !n->expanded) {
      n->expanded = true;
      changed = true;
    }
  }
  if (changed) Changed(true);
}

// --- Checks ---

void TVirtualStringTree::SetCheckType(PVirtualNode node, TCheckType type) {
  if (!node) return;
  node->checkType = type;
  Changed(false);
}

void TVirtualStringTree::PropagateDown(PVirtualNode node, TCheckState state) {
  for (PVirtualNode child = node->firstChild; child; child = child->nextSibling) {
    // A child without a check box shields its whole subtree. A plain ctCheckBox child takes the
    // state but does not pass it on.
    if (child->checkType == ctNone) continue;
    child->checkState = state;
    if (child->checkType == ctTriStateCheckBox) PropagateDown(child, state);
  }
}

// Recomputes the ancestors from their children: all checked gives checked, one checked and one
// unchecked gives mixed, and a mixed child counts as both. Children without a check box have no
// say.
void TVirtualStringTree::PropagateUp(PVirtualNode node) {
  for (PVirtualNode parent = node->parent; parent && parent != root_; parent = parent->parent) {
    if (parent->checkType != ctTriStateCheckBox) break;
    bool anyChecked = false, anyUnchecked = false;
    for (PVirtualNode c = parent->firstChild; c; c = c->nextSibling) {
      if (c->checkType == ctNone) continue;
      if (c->checkState == csCheckedNormal) anyChecked = true;
      if (c->checkState == csUncheckedNormal) anyUnchecked = true;
      if (c->checkState == csMixedNormal) anyChecked = anyUnchecked = true;
    }
    TCheckState next = anyChecked && anyUnchecked ? csMixedNormal
                       : anyChecked               ? csCheckedNormal
                       : anyUnchecked             ? csUncheckedNormal
                                                  : parent->checkState;
    // Ancestors further up depend on this state, so if it did not change, neither do they.
    if (next == parent->checkState) break;
    parent->checkState = next;
  }
}

bool TVirtualStringTree::SetCheckState(PVirtualNode node, TCheckState state) {
  if (!node || node == root_ || node->checkState == state) return false;
  bool allowed = true;
  if (OnChecking) OnChecking(this, node, state, allowed);
  // Compared again because the OnChecking handler may have written the state itself.
  if (!allowed || node->checkState == state) return false;
  node->checkState = state;
  // Mixed describes the children, so it is not pushed down to them.
  if (node->checkType == ctTriStateCheckBox && state != csMixedNormal) {
    PropagateDown(node, state);
  }
  if (node->checkType == ctTriStateCheckBox) PropagateUp(node);
  Changed(false);
  // Raised for this node alone; children and parents changed by propagation get no events of their
  // own.
  if (OnChecked) OnChecked(this, node);
  return true;
}

void TVirtualStringTree::ToggleCheck(PVirtualNode node) {
  if (!node || node->checkType == ctNone) return;
  // A mixed node becomes checked.
  SetCheckState(node, node->checkState == csCheckedNormal ? csUncheckedNormal : csCheckedNormal);
}

// --- Focus ---

bool TVirtualStringTree::ChangeFocus(PVirtualNode node, int column) {
  if (node == root_) node = nullptr;
  if (node == focused_ && column == focusedColumn_) return true;
  bool allowed = true;
  if (OnFocusChanging) OnFocusChanging(this, focused_, node, focusedColumn_, column, allowed);
  if (!allowed) return false;
  // Finishes an edit on another node, OnNewText included, once the change is allowed and while
  // focused_ still names the old node. Moving to another column of the edited node leaves the edit
  // open.
  if (editNode_ && editNode_ != node) EndEditNode();
  focused_ = node;
  focusedColumn_ = column;
  Changed(false);
  if (OnFocusChanged) OnFocusChanged(this, node, column);
  return true;
}

bool TVirtualStringTree::SetFocusedNode(PVirtualNode node) { return ChangeFocus(node, focusedColumn_); }

bool TVirtualStringTree::SetFocusedColumn(int column) { return ChangeFocus(focused_, column); }

// --- Selection ---

void TVirtualStringTree::SelectionChanged(PVirtualNode node) {
  Changed(false);
  // During an update the node is not remembered: EndUpdate raises a single OnChange with null, so
  // handlers must cope with a null node.
  if (updateCount_ > 0) {
    pendingChange_ = true;
    return;
  }
  if (OnChange) OnChange(this, node);
}

void TVirtualStringTree::SetSelected(PVirtualNode node, bool selected) {
  if (!node || node == root_ || node->selected == selected) return;
  if (selected) {
    node->selected = true;
    // Appended at the tail, which keeps the list in selection order.
    node->selPrev = selLast_;
    node->selNext = nullptr;
    if (selLast_)
      selLast_->selNext = node;
    else
      selFirst_ = node;
    selLast_ = node;
    ++selectedCount_;
    // The new node may lie before the hint, which would then skip it.
    firstSelectedHint_ = nullptr;
  } else {
    SelectionUnlink(node);
  }
  SelectionChanged(node);
}

void TVirtualStringTree::ClearSelection() {
  if (selectedCount_ == 0) return;
  while (selFirst_) SelectionUnlink(selFirst_);
  firstSelectedHint_ = nullptr;
  // One OnChange with null stands for all the deselected nodes.
  SelectionChanged(nullptr);
}

void TVirtualStringTree::SelectAll() {
  BeginUpdate();
  // Takes in nodes in collapsed branches; nodes already selected keep their place in the order.
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) SetSelected(n, true);
  EndUpdate();
}

PVirtualNode TVirtualStringTree::GetFirstSelected() const {
  if (selectedCount_ == 0) return nullptr;
  // Resumes at the hint, so repeated calls do not rescan the unselected rows ahead of it.
  PVirtualNode n = firstSelectedHint_ ? firstSelectedHint_ : GetFirst();
  while (n && !n->selected) n = GetNext(n);
  firstSelectedHint_ = n;
  return n;
}

PVirtualNode TVirtualStringTree::GetNextSelected(PVirtualNode node) const {
  for (PVirtualNode n = GetNext(node); n; n = GetNext(n))
    if (n->selected) return n;
  return nullptr;
}

// Selection order, whereas GetFirstSelected and GetNextSelected go in tree order.
std::vector<PVirtualNode> TVirtualStringTree::GetSelectedNodes() const {
  std::vector<PVirtualNode> nodes;
  nodes.reserve(selectedCount_);
  for (PVirtualNode n = selFirst_; n; n = n->selNext) nodes.push_back(n);
  return nodes;
}

std::vector<PVirtualNode> TVirtualStringTree::VisibleRows() const {
  std::vector<PVirtualNode> rows;
  for (PVirtualNode n = GetFirst(); n;) {
    rows.push_back(n);
    // A collapsed row counts, but the walk jumps over everything below it.
    n = (n->expanded && n->firstChild) ? n->firstChild : NextAfterSubtree(n);
  }
  return rows;
}

void TVirtualStringTree::ClickNode(PVirtualNode node, int column, TShiftState shift) {
  if (!node || node == root_) return;
  // Read before ChangeFocus overwrites it; it serves as the start of a range when there is no
  // anchor yet.
  PVirtualNode previousFocus = focused_;
  // A vetoed focus change leaves the selection as it was.
  if (!ChangeFocus(node, column)) return;
  BeginUpdate();
  // The range branch does not move anchor_, so further Shift clicks sweep from the same row. Ctrl
  // along with Shift adds the range to the existing selection.
  if ((shift & ssShift) && options_.multiSelect && (anchor_ || previousFocus)) {
    PVirtualNode from = anchor_ ? anchor_ : previousFocus;
    if (!(shift & ssCtrl)) ClearSelection();
    std::vector<PVirtualNode> rows = VisibleRows();
    auto a = std::find(rows.begin(), rows.end(), from);
    auto b = std::find(rows.begin(), rows.end(), node);
    if (a != rows.end() && b != rows.end()) {
      // Select from the anchor towards the clicked row, so the selection order follows the sweep.
      if (a <= b)
        for (auto it = a; it <= b; ++it) SetSelected(*it, true);
      else
        for (auto it = a;; --it) {
          // With rows A to D, anchor C and a click on A, the selection order is C, B, A. The loop
          // tests for the end before stepping back, so it does not run past the first row.
          SetSelected(*it, true);
          if (it == b) break;
        }
    } else {
      // The starting row is hidden in a collapsed branch, so there is no range to sweep.
      SetSelected(node, true);
    }
  } else if ((shift & ssCtrl) && options_.multiSelect) {
    SetSelected(node, !node->selected);
    anchor_ = node;
  } else {
    // A right click on a selected row keeps the selection, so a menu can act on all of it.
    if (!((shift & ssRight) && node->selected)) {
      ClearSelection();
      SetSelected(node, true);
    }
    anchor_ = node;
  }
  EndUpdate();
}

// --- Text, edit ---

QString TVirtualStringTree::GetText(PVirtualNode node, int column) const {
  QString text;
  if (node && OnGetText) OnGetText(const_cast<TVirtualStringTree*>(this), node, column, ttNormal, text);
  return text;
}

QString TVirtualStringTree::GetHint(PVirtualNode node, int column) const {
  QString hint;
  TVTTooltipLineBreakStyle style = hlbDefault;
  if (node && OnGetHint) OnGetHint(const_cast<TVirtualStringTree*>(this), node, column, style, hint);
  return hint;
}

int TVirtualStringTree::GetImageIndex(PVirtualNode node, int column, TVTImageKind kind) const {
  // Stays -1 when no handler supplies an index.
  int index = -1;
  bool ghosted = false;
  if (node && OnGetImageIndex)
    OnGetImageIndex(const_cast<TVirtualStringTree*>(this), node, kind, column, ghosted, index);
  return index;
}

bool TVirtualStringTree::EditNode(PVirtualNode node, int column) {
  if (!node || node == root_ || editNode_) return false;
  // The option is just the starting value: OnEditing has the last word and can also allow an edit
  // the option forbids.
  bool allowed = options_.editable;
  if (OnEditing) OnEditing(this, node, column, allowed);
  if (!allowed) return false;
  editNode_ = node;
  editColumn_ = column;
  editText_ = GetText(node, column);
  if (host_) host_->OpenEditor(node, column, editText_);
  return true;
}

bool TVirtualStringTree::EndEditNode() {
  if (!editNode_) return false;
  PVirtualNode node = editNode_;
  int column = editColumn_;
  // The edit state is cleared before CloseEditor and OnNewText, so a nested EndEditNode returns
  // false instead of reporting the text twice.
  editNode_ = nullptr;
  editColumn_ = -1;
  // Without a host there is no editor, and the text from the start of the edit is reported.
  QString text = host_ ? host_->CloseEditor() : editText_;
  editText_.clear();
  if (OnNewText) OnNewText(this, node, column, text);
  Changed(false);
  return true;
}

void TVirtualStringTree::CancelEditNode() {
  if (!editNode_) return;
  editNode_ = nullptr;
  editColumn_ = -1;
  editText_.clear();
  // The returned text is ignored and OnNewText is not called, which is the difference from
  // EndEditNode.
  if (host_) host_->CloseEditor();
  Changed(false);
}

QMenu* TVirtualStringTree::ResolvePopupMenu(PVirtualNode node, int column, QPoint point) {
  // The tree's own menu is the default, which the handler may replace.
  QMenu* menu = popupMenu_;
  bool askParent = true;
  if (OnGetPopupMenu) OnGetPopupMenu(this, node, column, point, askParent, menu);
  return menu;
}

// --- Painting ---

void TVirtualStringTree::Changed(bool structure) {
  if (updateCount_ > 0) {
    pendingRepaint_ = true;
    // Once one change in the batch was structural, the joint notice is too.
    pendingStructure_ = pendingStructure_ || structure;
    return;
  }
  if (host_) host_->TreeChanged(structure);
}

void TVirtualStringTree::EndUpdate() {
  // Inner levels of nested updates just count down, and a surplus call does nothing.
  if (updateCount_ == 0 || --updateCount_ > 0) return;
  if (pendingRepaint_) {
    bool structure = pendingStructure_;
    // Reset before the callback, so changes it makes within a new update are recorded afresh.
    pendingRepaint_ = pendingStructure_ = false;
    if (host_) host_->TreeChanged(structure);
  }
  if (pendingChange_) {
    pendingChange_ = false;
    if (OnChange) OnChange(this, nullptr);
  }
}

void TVirtualStringTree::ScrollIntoView(PVirtualNode node, bool center) {
  if (!node || node == root_) return;
  for (PVirtualNode p = node->parent; p && p != root_; p = p->parent)
    if (!p->expanded) {
      // Collapsed ancestors are opened first, because the host can scroll to the node once it has
      // a row.
      p->expanded = true;
      Changed(true);
    }
  if (host_) host_->ScrollNodeIntoView(node, center);
}

}  // namespace ui
