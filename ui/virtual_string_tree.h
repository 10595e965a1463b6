#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "ui/shift_state.h"
#include "ui/virtual_node.h"

class QMenu;
class QMimeData;

namespace ui {

class TVirtualStringTree;

enum TVSTTextType { ttNormal, ttStatic };
enum TVTImageKind { ikNormal, ikSelected, ikState, ikOverlay };
enum TVTTooltipLineBreakStyle { hlbDefault, hlbForceSingleLine, hlbForceMultiLine };
enum TVTNodeAttachMode { amNoWhere, amInsertBefore, amInsertAfter, amAddChildFirst, amAddChildLast };
enum TDropMode { dmNowhere, dmAbove, dmOnNode, dmBelow };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// Drop effects a drag handler may answer.
inline constexpr int DROPEFFECT_NONE = 0;
inline constexpr int DROPEFFECT_COPY = 1;
inline constexpr int DROPEFFECT_MOVE = 2;

// Event types. The sender comes first and the node second, as the list handlers expect; an
// event counts as set when the std::function holds a target.
using TVSTGetTextEvent = std::function<void(TVirtualStringTree* sender, PVirtualNode node, int column,
                                            TVSTTextType type, QString& text)>;
using TVSTGetHintEvent = std::function<void(TVirtualStringTree* sender, PVirtualNode node, int column,
                                            TVTTooltipLineBreakStyle& lineBreakStyle, QString& hint)>;
using TVTGetImageEvent = std::function<void(TVirtualStringTree* sender, PVirtualNode node, TVTImageKind kind,
                                            int column, bool& ghosted, int& imageIndex)>;
using TVTFocusChangingEvent =
    std::function<void(TVirtualStringTree* sender, PVirtualNode oldNode, PVirtualNode newNode, int oldColumn,
                       int newColumn, bool& allowed)>;
using TVTFocusChangeEvent = std::function<void(TVirtualStringTree* sender, PVirtualNode node, int column)>;
using TVTFreeNodeEvent = std::function<void(TVirtualStringTree* sender, PVirtualNode node)>;
using TVTEditChangingEvent =
    std::function<void(TVirtualStringTree* sender, PVirtualNode node, int column, bool& allowed)>;
using TVSTNewTextEvent =
    std::function<void(TVirtualStringTree* sender, PVirtualNode node, int column, const QString& newText)>;
using TVTChangeEvent = std::function<void(TVirtualStringTree* sender, PVirtualNode node)>;
using TVTCheckChangingEvent =
    std::function<void(TVirtualStringTree* sender, PVirtualNode node, TCheckState& newState, bool& allowed)>;
// `dragObject` may be set by the handler; the tree itself never reads it.
using TVTStartDragEvent = std::function<void(TVirtualStringTree* sender, void*& dragObject)>;
// `source` is the tree the drag started in (this tree for an internal drag), or null for a drag
// from outside the program.
using TVTDragOverEvent =
    std::function<void(TVirtualStringTree* sender, const void* source, TShiftState shift, TDragState state,
                       QPoint point, TDropMode mode, int& effect, bool& accept)>;
// `formats` is empty for an internal drag; an outside drag lists its MIME types and `data`.
using TVTDragDropEvent = std::function<void(TVirtualStringTree* sender, const void* source,
                                            const QMimeData* data, const QStringList& formats,
                                            TShiftState shift, QPoint point, int& effect, TDropMode mode)>;
using TVTPopupEvent = std::function<void(TVirtualStringTree* sender, PVirtualNode node, int column,
                                         QPoint point, bool& askParent, QMenu*& popupMenu)>;
using TNotifyEvent = std::function<void(void* sender)>;

struct TVirtualTreeColumn {
  QString text;
  int width = 100;
  int minWidth = 10;
};

// Behaviour switches the lists set on their trees.
struct TVirtualTreeOptions {
  bool showCheckBoxes = true;
  bool multiSelect = true;
  bool fullRowSelect = true;
  bool editable = false;
  bool rightClickSelect = false;
  bool showHint = true;
  bool autoDrag = false;  // dragging selected rows starts an internal drag
  bool acceptOutsideDrops = false;
  bool showTreeLines = false;
};

// The headless node model of a virtual tree: nodes with one data pointer, tri-state checks,
// focus and focused column, a selection kept in selection order, levels, moving, inline edit
// and the events the media lists answer. VirtualTreeView draws it; tests drive it directly.
// Main thread only.
class TVirtualStringTree {
 public:
  // What a view does for the model; the model works without one.
  class Host {
   public:
    virtual void TreeChanged(bool structure) = 0;
    virtual void ScrollNodeIntoView(PVirtualNode node, bool center) = 0;
    virtual void OpenEditor(PVirtualNode node, int column, const QString& text) = 0;
    virtual QString CloseEditor() = 0;  // returns the editor's text

   protected:
    ~Host() = default;
  };

  TVirtualStringTree();
  ~TVirtualStringTree();
  TVirtualStringTree(const TVirtualStringTree&) = delete;
  TVirtualStringTree& operator=(const TVirtualStringTree&) = delete;

  void SetHost(Host* host) { host_ = host; }

  // --- Structure ---
  PVirtualNode RootNode() const { return root_; }
  void SetNodeDataSize(int size) { nodeDataSize_ = size; }
  int NodeDataSize() const { return nodeDataSize_; }
  // Appends a child of parent (the root when null) holding data.
  PVirtualNode AddChild(PVirtualNode parent, void* data = nullptr);
  PVirtualNode InsertNode(PVirtualNode target, TVTNodeAttachMode mode, void* data = nullptr);
  // Deletes the node and its subtree; OnFreeNode runs for each, children first.
  void DeleteNode(PVirtualNode node);
  void DeleteChildren(PVirtualNode node);
  void Clear();
  // Moves node with its subtree next to or into target. Refused (false) when target lies in
  // node's own subtree or is node itself.
  bool MoveTo(PVirtualNode node, PVirtualNode target, TVTNodeAttachMode mode);

  static void* GetNodeData(PVirtualNode node) { return node ? node->data : nullptr; }
  static void SetNodeData(PVirtualNode node, void* data) {
    if (node) node->data = data;
  }

  // --- Walking, in tree order (pre-order) ---
  PVirtualNode GetFirst() const { return root_->firstChild; }
  PVirtualNode GetLast() const;  // the last node in tree order
  PVirtualNode GetNext(PVirtualNode node) const;
  PVirtualNode GetPrevious(PVirtualNode node) const;
  PVirtualNode GetFirstChild(PVirtualNode node) const;
  PVirtualNode GetLastChild(PVirtualNode node) const;
  static PVirtualNode GetNextSibling(PVirtualNode node) { return node ? node->nextSibling : nullptr; }
  static PVirtualNode GetPreviousSibling(PVirtualNode node) { return node ? node->prevSibling : nullptr; }
  // The parent, or null for root rows and the root itself.
  PVirtualNode NodeParent(PVirtualNode node) const;
  // Root rows are level 0.
  int GetNodeLevel(PVirtualNode node) const;
  bool HasChildren(PVirtualNode node) const { return node && node->firstChild; }
  std::uint32_t ChildCount(PVirtualNode node) const { return node ? node->childCount : 0; }
  std::uint32_t RootNodeCount() const { return root_->childCount; }
  std::uint32_t TotalCount() const { return totalCount_; }
  bool IsAncestor(PVirtualNode ancestor, PVirtualNode node) const;
  // Whether every parent up to the root is expanded, so the node shows as a row.
  bool IsVisible(PVirtualNode node) const;
  void SetExpanded(PVirtualNode node, bool expanded);
  // Expands every node (under node, or the whole tree when null).
  void FullExpand(PVirtualNode node = nullptr);

  // --- Checks ---
  void SetCheckType(PVirtualNode node, TCheckType type);
  // The user-like change: OnChecking may refuse, tri-state nodes pass the state down to their
  // children and up to their parents, OnChecked follows. Returns whether the state changed.
  bool SetCheckState(PVirtualNode node, TCheckState state);
  // A click on the node's check box: mixed and unchecked become checked, checked unchecked.
  void ToggleCheck(PVirtualNode node);

  // --- Focus ---
  PVirtualNode FocusedNode() const { return focused_; }
  int FocusedColumn() const { return focusedColumn_; }
  // Both run OnFocusChanging (which may refuse) and then OnFocusChanged. Return whether the
  // focus is where it was asked to be.
  bool SetFocusedNode(PVirtualNode node);
  bool SetFocusedColumn(int column);
  bool ChangeFocus(PVirtualNode node, int column);

  // --- Selection ---
  void SetSelected(PVirtualNode node, bool selected);
  static bool Selected(PVirtualNode node) { return node && node->selected; }
  void ClearSelection();
  void SelectAll();
  std::uint32_t SelectedCount() const { return selectedCount_; }
  // Tree order.
  PVirtualNode GetFirstSelected() const;
  PVirtualNode GetNextSelected(PVirtualNode node) const;
  // Selection order: the order in which the nodes were selected.
  std::vector<PVirtualNode> GetSelectedNodes() const;
  // A user's click on a row: focus first (a refused focus change ignores the click), then the
  // selection: plain click selects only this row, Ctrl toggles it, Shift selects the range
  // from the anchor in row order.
  void ClickNode(PVirtualNode node, int column, TShiftState shift);

  // --- Text, edit ---
  QString GetText(PVirtualNode node, int column) const;
  QString GetHint(PVirtualNode node, int column) const;
  int GetImageIndex(PVirtualNode node, int column, TVTImageKind kind) const;
  // Starts editing when options allow it and OnEditing agrees; the text starts as the cell's.
  bool EditNode(PVirtualNode node, int column);
  // Commits: OnNewText with the editor's text. Returns whether an edit was open.
  bool EndEditNode();
  void CancelEditNode();
  bool IsEditing() const { return editNode_ != nullptr; }
  PVirtualNode EditingNode() const { return editNode_; }
  int EditingColumn() const { return editColumn_; }
  // The text an edit commits when no view supplies one (headless callers and tests).
  void SetEditText(const QString& text) { editText_ = text; }

  // --- Drag ---
  PVirtualNode DropTargetNode() const { return dropTarget_; }
  void SetDropTargetNode(PVirtualNode node) { dropTarget_ = node; }

  // --- Header ---
  std::vector<TVirtualTreeColumn>& Columns() { return columns_; }
  const std::vector<TVirtualTreeColumn>& Columns() const { return columns_; }
  int HeaderColumnCount() const { return static_cast<int>(columns_.size()); }
  void AddColumn(const QString& text, int width, int minWidth = 10) {
    columns_.push_back({text, width, minWidth});
  }

  TVirtualTreeOptions& Options() { return options_; }
  const TVirtualTreeOptions& Options() const { return options_; }
  QMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
  // The menu a right click shows: PopupMenu, unless OnGetPopupMenu answers another.
  QMenu* ResolvePopupMenu(PVirtualNode node, int column, QPoint point);

  // --- Painting ---
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  bool InUpdate() const { return updateCount_ > 0; }
  void Repaint() { Changed(false); }
  void Invalidate() { Changed(false); }
  void ScrollIntoView(PVirtualNode node, bool center);

  // Events.
  TVSTGetTextEvent OnGetText;
  TVSTGetHintEvent OnGetHint;
  TVTGetImageEvent OnGetImageIndex;
  TVTFocusChangingEvent OnFocusChanging;
  TVTFocusChangeEvent OnFocusChanged;
  TVTFreeNodeEvent OnFreeNode;
  TVTEditChangingEvent OnEditing;
  TVSTNewTextEvent OnNewText;
  TVTChangeEvent OnChange;  // selection changed (node null after an update)
  TVTCheckChangingEvent OnChecking;
  TVTChangeEvent OnChecked;
  TVTStartDragEvent OnStartDrag;
  TVTDragOverEvent OnDragOver;
  TVTDragDropEvent OnDragDrop;
  TVTPopupEvent OnGetPopupMenu;
  TNotifyEvent OnDblClick;

 private:
  PVirtualNode NewNode(void* data);
  void Link(PVirtualNode node, PVirtualNode target, TVTNodeAttachMode mode);
  void Unlink(PVirtualNode node);
  void FreeSubtree(PVirtualNode node);
  void SelectionUnlink(PVirtualNode node);
  void ForgetNode(PVirtualNode node);
  void PropagateDown(PVirtualNode node, TCheckState state);
  void PropagateUp(PVirtualNode node);
  void SelectionChanged(PVirtualNode node);
  void Changed(bool structure);
  std::vector<PVirtualNode> VisibleRows() const;

  PVirtualNode root_;
  Host* host_ = nullptr;
  int nodeDataSize_ = static_cast<int>(sizeof(void*));
  std::uint32_t totalCount_ = 0;

  PVirtualNode focused_ = nullptr;
  int focusedColumn_ = 0;
  PVirtualNode anchor_ = nullptr;

  PVirtualNode selFirst_ = nullptr;
  PVirtualNode selLast_ = nullptr;
  std::uint32_t selectedCount_ = 0;
  // No selected node comes before this one in tree order (null: start at the first node). Keeps
  // "delete the first selected until none is left" linear over large lists.
  mutable PVirtualNode firstSelectedHint_ = nullptr;

  PVirtualNode editNode_ = nullptr;
  int editColumn_ = -1;
  QString editText_;

  PVirtualNode dropTarget_ = nullptr;
  std::vector<TVirtualTreeColumn> columns_;
  TVirtualTreeOptions options_;
  QMenu* popupMenu_ = nullptr;
  int updateCount_ = 0;
  bool pendingChange_ = false;
  bool pendingStructure_ = false;
  bool pendingRepaint_ = false;
};

}  // namespace ui
