#pragma once

#include <QPixmap>
#include <vector>

#include "courier/shell/chooser_form.h"
#include "plug/track_vault.h"

// The playlist chooser of "Add to Playlist": the playlists of every device but the list the
// tracks come from. Only playlists can be selected, never a device.
class TAddtoPlaylistForm1 : public TChooserForm {
 public:
  TAddtoPlaylistForm1(QWidget* owner, std::vector<QPixmap> images);

  // True when the user picked a playlist and pressed OK; with no playlist to offer nothing is
  // shown. `device` is the playlist's device.
  bool ChoosePlaylist(const ui::TVirtualStringTree& main, ui::PVirtualNode source, IPodDevice*& device,
                      IPodContainer*& container);

 private:
  void TntTreeChanging(ui::PVirtualNode node, bool& allowed);
};
