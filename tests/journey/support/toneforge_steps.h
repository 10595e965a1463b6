#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/protophone/proto_phone.h"

// The steps of Tone Forge journeys, as a person takes them: the program started, a simulated
// phone plugged in, sounds added through the chooser, an output folder chosen, a conversion
// seen through to its closing message.
namespace journey {

class ToneForgeJourney : public ::testing::Test {
 public:
  // Before the case starts: the phone is one at the protocol level, reached over USB.
  void RunOverUsb() { overUsb = true; }

 protected:
  std::unique_ptr<protophone::ProtoPhone> usbPhone;  // outlives the program
  JourneyApp app{"tonestart"};
  std::string phoneFolder = app.folder() + "phone/";
  std::string outputFolder = app.folder() + "out/";
  int phone = 0;
  bool overUsb = false;

  void StartForge();
  // The phone of a run over USB, its media folder empty.
  protophone::ProtoPhone& UsbPhone();
  // A phone with an empty media folder, plugged in; waits until the window offers the import.
  void PlugInPhone();
  void UnplugPhone();
  void ReplugPhone();
  // A phone with an empty media folder that is plugged in when the program starts.
  void PhonePluggedInBeforeStart();
  // "Add" and the open-file chooser, answered with the files; waits for their rows.
  void AddFiles(const std::vector<std::string>& files);
  // Picks the output folder through "Select local output folder".
  void ChooseOutputFolder();
  // Converts the checked items; the closing message's text, answered with OK.
  std::string Convert();
  std::vector<RingtoneEntry> PhoneRingtones();
};

}  // namespace journey
