/*
 * Sets up the surroundings of the ringtone application's tests: generated media, recorded message
 * boxes, a published application context and a simulated phone on disk. PhoneListenerTest ties
 * these together: SetUp copies rt.default into the test's data folder, Connect joins listener,
 * medium and phone, and TearDown undoes that in the listener-first order. The message box list and
 * the application tag are shared by the whole process, so what one test leaves in them can reach
 * the next.
 */
#include "tone_fixture.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "outside/mobiledevice/simulated_phone_control.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "plug/plug_auto_ptr.h"
#include "ui/application.h"
#include "ui/message_box.h"

extern char** environ;

namespace tonetest {

const std::string kBundle = SUITE_BUNDLE_DIR;

std::string BundleDataFolder() { return kBundle + "/sys/soft/Corvana iPhone Tone Forge/"; }

const Media& GetMedia() {
  // Declared before media so that it exists when the lambda writes into it; being static, it keeps
  // the files for later callers.
  static platform::TempFolder folder("toneapp-media");
  static const Media media = [] {
    Media m;
    m.tone30Wav = folder.path() + "tone30.wav";
    m.tone3Wav = folder.path() + "tone3.wav";
    m.videoOnlyMp4 = folder.path() + "picture.mp4";
    const std::string ffmpeg = "ffmpeg";
    Run({ffmpeg, "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-ac",
         "2", m.tone30Wav});
    Run({ffmpeg, "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=660:duration=3",
         m.tone3Wav});
    Run({ffmpeg, "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2",
         "-an", "-c:v", "mpeg4", m.videoOnlyMp4});
    return m;
  }();
  return media;
}

namespace {
std::mutex boxesMutex;  // guards boxes
std::vector<std::string> boxes;
}  // namespace

void RecordBoxes(int answer) {
  // The answer is captured by value because the hook outlives this call.
  ui::SetMessageBoxHook([answer](const ui::MessageBoxRequest& request) {
    std::lock_guard lock(boxesMutex);
    boxes.push_back((request.caption + ": " + request.text).toStdString());
    return answer;
  });
}

std::vector<std::string> TakeBoxes() {
  std::lock_guard lock(boxesMutex);
  std::vector<std::string> taken;
  // The swap empties the shared list under the lock, so a second call returns only boxes shown
  // since the first.
  taken.swap(boxes);
  return taken;
}

// The old tag is saved before the body replaces it. Nested environments must therefore end in
// reverse order, or a stale tag is put back.
ScopedEnvironment::ScopedEnvironment(const std::string& dataFolder) : previous_(ui::Application::Tag()) {
  context_.appFolder = U16(kBundle + "/");
  context_.dataFolder = U16(dataFolder);
  context_.companyName = u"Corvana Studio";
  context_.productTitle = u"Corvana iPhone Tone Forge";
  ui::SetApplicationTag(&context_);
}

ScopedEnvironment::~ScopedEnvironment() { ui::SetApplicationTag(previous_); }

// An empty result can mean a failed load as well as a list with no entries. Entries that cannot be
// read are skipped, so positions may differ from the list's own indexes.
std::vector<ListedRingtone> ReadRingtoneList(const std::string& path) {
  std::vector<ListedRingtone> listed;
  PlugPtr<I_RingtoneOption> list;
  if (!list.Create(kRingtoneOptionName) || !list->Load(U16(path).c_str())) return listed;
  for (std::int32_t i = 0; i < list->GetCount(); ++i) {
    RingtoneEntry entry{};
    if (list->GetEntry(&entry, i))
      listed.push_back({U8(platform::ReadFixed(entry.key)), U8(platform::ReadFixed(entry.name))});
  }
  return listed;
}

SimulatedPhone::SimulatedPhone() : folder_(platform::MakePrivateTempFolder("toneapp-phone")) {
  root_ = folder_ + "phone";
  // mkdir makes one level at a time, so parents come first.
  mkdir(root_.c_str(), 0755);
  mkdir((root_ + "/iTunes_Control").c_str(), 0755);
  mkdir((root_ + "/iTunes_Control/iTunes").c_str(), 0755);
  id_ = SimPhoneCreate(root_.c_str());
}

SimulatedPhone::~SimulatedPhone() {
  SimPhoneDestroy(id_);
  platform::RemoveTree(folder_);
}

bool SimulatedPhone::Attach() { return SimPhoneAttach(id_) == 0; }
void SimulatedPhone::Detach() { SimPhoneDetach(id_); }

void PhoneListenerTest::SetUp() {
  ASSERT_FALSE(data_.path().empty());
  WriteFile(data_.path() + "rt.default", ReadFile(BundleDataFolder() + "rt.default"));
  ASSERT_NE(phone_.id(), 0);
}

void PhoneListenerTest::TearDown() {
  listener_.SetMedium(nullptr);
  phone_.Detach();
}

// A failed assertion here returns only from Connect; the calling test carries on unless it checks
// for fatal failures.
void PhoneListenerTest::Connect() {
  listener_.SetMedium(Medium());
  ASSERT_TRUE(phone_.Attach());
  ASSERT_TRUE(listener_.HasPhone());
}

std::u16string PhoneListenerTest::Made(const std::string& name, const std::string& bytes) {
  WriteFile(out_.path() + name, bytes);
  return U16(out_.path() + name);
}

}  // namespace tonetest
