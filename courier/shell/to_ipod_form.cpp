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
  container = NodeContainer(Tree(), chosen, false);
  return true;
}
