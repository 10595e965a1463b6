#pragma once

#include <memory>
#include <string>
#include <vector>

#include "courier/shell/mui_context.h"
#include "outside/trackvault/vault_medium.h"
#include "tests/support/text.h"
#include "tests/trackvault/ipod_fixture.h"

// The Qt application of the test program (offscreen), made on first use.

// One track as the tests want it on the device.
struct TrackSpec {
  std::string title, artist, album, genre;
  unsigned lengthMs = 1000;
};

// iPod folders made with libgpod, a medium over them and a published application environment
// whose data folder lies in the fixture's temporary folder.
class ShellFixture {
 public:
  ShellFixture();
  ~ShellFixture();

  IPodFixture& ipods() { return ipods_; }
  // An iPod with these tracks in its music list and, when `playlist` is not empty, all of them
  // in one playlist.
  std::string MakeIPodWithTracks(const std::string& name, const std::string& ipodName,
                                 const std::vector<TrackSpec>& tracks, const std::string& playlist);
  // A medium that looks only at these folders, with its devices listed.
  trackvault::VaultMedium& StartMedium(const std::vector<std::string>& folders);
  trackvault::VaultMedium* medium() { return medium_.get(); }

  MuiContext& environment() { return environment_; }
  const std::string& dataFolder() const { return dataFolder_; }

 private:
  IPodFixture ipods_;
  std::string audio_;  // one small tone, copied for every track
  std::unique_ptr<trackvault::VaultMedium> medium_;
  MuiContext environment_;
  std::string dataFolder_;
};

using testsupport::U16;
using testsupport::U8;
