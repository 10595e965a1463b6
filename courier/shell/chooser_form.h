#pragma once

#include <QPixmap>
#include <functional>
#include <vector>

#include "ui/form.h"
#include "ui/virtual_node.h"

class TssSkinButton;
class TssSkinForm;
namespace ui {
class TVirtualStringTree;
class VirtualTreeView;
}  // namespace ui

// The small skinned chooser of the main window: a read-only tree that looks like the device
// tree, OK, Cancel and a close box; centred on its owner. Its nodes carry the main tree's
// records without owning them.
class TChooserForm : public ui::TForm {
 public:
  // `skin` is the form's name among the skins ("TToiPodForm1"); `images` the device tree's.
  TChooserForm(QWidget* owner, const char* skin, const QString& title, std::vector<QPixmap> images);

  ui::TVirtualStringTree& Tree();
  // Selects the node as a click would.
  void SelectNode(ui::PVirtualNode node);
  ui::PVirtualNode SelectedNode() const;

  // How the chooser is shown modally; tests replace it to answer it.
  std::function<int(TChooserForm& form)> RunModal;

  TssSkinForm* ssSkinForm1;
  ui::VirtualTreeView* TntTree;
  TssSkinButton* ssSBOk;
  TssSkinButton* ssSBCancel;
  TssSkinButton* ssSkinButton1;

 protected:
  // Selects the first node to offer, expands the tree and shows the form; true on OK.
  bool ShowChooser(ui::PVirtualNode first);
};
