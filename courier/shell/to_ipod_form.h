#pragma once

#include <QPixmap>
#include <vector>

#include "courier/shell/chooser_form.h"
#include "plug/track_vault.h"

// The destination chooser of "To iPod": the other devices, each with its playlists.
class TToiPodForm1 : public TChooserForm {
 public:
  TToiPodForm1(QWidget* owner, std::vector<QPixmap> images);

  // True on OK, with the chosen device and container: a device node stands for its first
  // category in the main tree, a playlist node for that playlist. Without another device
  // nothing is shown.
  bool ChooseDestination(const ui::TVirtualStringTree& main, ui::PVirtualNode source, IPodDevice*& device,
                         IPodContainer*& container);
};
