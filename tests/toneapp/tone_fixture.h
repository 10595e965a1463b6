#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "handset/i_iphone_medium.h"
#include "platform/temp_folder.h"
#include "plug/i_ringtone_option.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/text.h"
#include "tone/app/iphone_listener_imp.h"
#include "tone/app/mui_context.h"
#include "tone/app/ringtone_form.h"

namespace tonetest {

extern const std::string kBundle;
// The ringtone maker's data folder in the bundle (skins, rt.default).
std::string BundleDataFolder();

using testsupport::Exists;
using testsupport::Listing;
using testsupport::ReadFile;
using testsupport::Run;
using testsupport::U16;
using testsupport::U8;
using testsupport::WriteFile;

// Media made once per program with the ffmpeg command.
struct Media {
  std::string tone30Wav;     // 30 s of sound
  std::string tone3Wav;      // 3 s of sound
  std::string videoOnlyMp4;  // 2 s of picture, no sound
};
const Media& GetMedia();

// Message boxes answered by the test: every box is recorded as "caption: text" and answered
// with `answer`.
void RecordBoxes(int answer);
std::vector<std::string> TakeBoxes();

// Publishes an environment whose data folder is `dataFolder` while it lives.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::string& dataFolder);
  ~ScopedEnvironment();
  MuiContext& context() { return context_; }

 private:
  MuiContext context_;
  void* previous_;
};

// The names of a ringtone list file, read through the real "RingtoneOption".
struct ListedRingtone {
  std::string key;
  std::string name;
  bool operator==(const ListedRingtone&) const = default;
};
std::vector<ListedRingtone> ReadRingtoneList(const std::string& path);

// A simulated phone over a private folder, with the phone's iTunes folders made.
class SimulatedPhone {
 public:
  SimulatedPhone();
  ~SimulatedPhone();
  std::int32_t id() const { return id_; }
  std::string Device(const std::string& path) const { return root_ + path; }
  bool Attach();
  void Detach();

 private:
  std::string folder_;
  std::string root_;
  std::int32_t id_ = 0;
};

// handset_core's medium, for the listener.
IIPhoneMedium* Medium();
// A data folder holding the bundle's rt.default, an output folder for made ringtones, the
// simulated phone and a listener of it. At the end the listener lets go of the medium and the
// phone is detached.
class PhoneListenerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers the listener with the medium and attaches the phone.
  void Connect();
  // A made ringtone of these bytes in the output folder.
  std::u16string Made(const std::string& name, const std::string& bytes);

  platform::TempFolder data_{"toneapp-data"};
  platform::TempFolder out_{"toneapp-out"};
  ScopedEnvironment environment_{data_.path()};
  SimulatedPhone phone_;
  IPhoneListenerImp listener_;
};

// The ringtone window of a case and what the case asks of its controls by name. The derived
// fixture makes the window and lets it go in its TearDown, before its own members go.
class RingtoneWindowTest : public ::testing::Test {
 protected:
  bool Enabled(const char* name) { return form_->Control(name)->isEnabled(); }
  bool Visible(const char* name) { return !form_->Control(name)->isHidden(); }

  std::unique_ptr<TRingtoneForm1> form_;
};

// Called at every wait of the phone layer (its test clock), on the waiting thread; empty: none.
void SetSleepProbe(std::function<void()> probe);

}  // namespace tonetest
