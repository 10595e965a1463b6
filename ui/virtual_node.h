#pragma once

#include <cstdint>

namespace ui {

// Check states as the media lists test them; mixed means some children are checked.
enum TCheckState : std::uint8_t { csUncheckedNormal, csCheckedNormal, csMixedNormal };

// ctTriStateCheckBox propagates user clicks to children and parents; ctCheckBox does not.
enum TCheckType : std::uint8_t { ctNone, ctCheckBox, ctTriStateCheckBox };

// One row of a TVirtualStringTree. The tree owns every node; callers hold plain pointers that
// stay valid until the node is deleted. Writing `checkState` directly changes the state without
// events or propagation (what "set directly" means to the lists); TVirtualStringTree::SetCheckState
// is the user-like path.
struct VirtualNode {
  VirtualNode* parent = nullptr;
  VirtualNode* prevSibling = nullptr;
  VirtualNode* nextSibling = nullptr;
  VirtualNode* firstChild = nullptr;
  VirtualNode* lastChild = nullptr;
  std::uint32_t childCount = 0;

  // The node data area: exactly one pointer.
  void* data = nullptr;

  TCheckState checkState = csUncheckedNormal;
  TCheckType checkType = ctNone;
  bool expanded = true;

  // Selection list in selection order (intrusive, so selecting and deselecting is O(1)).
  bool selected = false;
  VirtualNode* selPrev = nullptr;
  VirtualNode* selNext = nullptr;
};

using PVirtualNode = VirtualNode*;

}  // namespace ui
