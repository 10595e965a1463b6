/*
 * Offers the main tree's playlists in a chooser where device rows serve only as headings, and
 * hands back the picked list with its device. The focus filter is installed at construction,
 * before ChoosePlaylist fills and shows the tree.
 */
#include "courier/shell/add_to_playlist_form.h"

#include "courier/shell/chooser_trees.h"

TAddtoPlaylistForm1::TAddtoPlaylistForm1(QWidget* owner, std::vector<QPixmap> images)
    : TChooserForm(owner, "TAddtoPlaylistForm1", QStringLiteral("Playlists"), std::move(images)) {
  Tree().OnFocusChanging = [this](ui::TVirtualStringTree*, ui::PVirtualNode, ui::PVirtualNode node, int, int,
                                  bool& allowed) { TntTreeChanging(node, allowed); };
}

void TAddtoPlaylistForm1::TntTreeChanging(ui::PVirtualNode node, bool& allowed) {
  allowed = node && Tree().GetNodeLevel(node) == 1;
}

bool TAddtoPlaylistForm1::ChoosePlaylist(const ui::TVirtualStringTree& main, ui::PVirtualNode source,
                                         IPodDevice*& device, IPodContainer*& container) {
  FillPlaylistTree(main, source, Tree());
  // A device without an eligible playlist gets no root, so zero roots means nothing to offer.
  // Otherwise the first root's first child is a playlist, which the focus filter accepts.
  if (Tree().RootNodeCount() == 0 || !ShowChooser(Tree().GetFirstChild(Tree().GetFirst()))) return false;
  ui::PVirtualNode chosen = SelectedNode();
  device = NodeDevice(chosen);
  container = NodeContainer(Tree(), chosen, true);
  return container != nullptr;
}
