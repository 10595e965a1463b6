/*
 * Lets the user pick a destination from a tree that FillDestinationTree builds out of the main
 * tree, and turns the picked node into a device and a container.
 */
#include "courier/shell/to_ipod_form.h"

#include "courier/shell/chooser_trees.h"

TToiPodForm1::TToiPodForm1(QWidget* owner, std::vector<QPixmap> images)
    : TChooserForm(owner, "TToiPodForm1", QStringLiteral("Destination iPod/iPhone/iPad"), std::move(images)) {
}

bool TToiPodForm1::ChooseDestination(const ui::TVirtualStringTree& main, ui::PVirtualNode source,
                                     IPodDevice*& device, IPodContainer*& container) {
  FillDestinationTree(main, source, Tree());
  if (Tree().RootNodeCount() == 0 || !ShowChooser(Tree().GetFirst())) return false;
  ui::PVirtualNode chosen = SelectedNode();
  device = NodeDevice(chosen);
  // The result can be true with a null container: it stays null when no root of the main tree
  // carries the chosen device's data.
  container = nullptr;
  if (Tree().GetNodeLevel(chosen) == 1) {
    container = NodeContainer(Tree(), chosen, true);
  } else {
    // The chooser lists no categories: the device's first one is found in the main tree.
    for (ui::PVirtualNode root = main.GetFirst(); root; root = ui::TVirtualStringTree::GetNextSibling(root))
      if (NodeData(root) == NodeData(chosen)) container = NodeContainer(main, root, false);
  }
  return true;
}
