// Fills the "Ringtones on iPhone" window from a phone's list of many ringtones: the time for the
// long list over the time for the short one, through the bundle's handsetlink. Measured on the
// phone at the protocol level, reached over USB as a real phone is (usbmuxd's socket, lockdown,
// AFC), and on the simulated phone. A window that reads the list once grows linearly: a ratio
// near the size ratio (10 for 500 against 5,000 entries).
// Usage: toneapp_bench [small] [large], 500 and 5000 by default.

#include <sys/stat.h>

#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "courier/jobs/helpers/mui_context.h"
#include "handset/i_iphone_medium.h"
#include "outside/mobiledevice/simulated_phone_control.h"
#include "platform/library_loader.h"
#include "platform/registry.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "tests/protophone/proto_phone.h"
#include "tone/app/iphone_listener_imp.h"
#include "tone/app/list_form.h"
#include "ui/application.h"

namespace {

// Each size is filled, one after the other, about this many entries' worth of times, and at
// least kRuns times; the best time of each counts.
constexpr int kEntriesPerSize = 50000;
constexpr int kRuns = 40;

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A list as the phone keeps it, with the pairs the phone's own sync adds to every entry.
std::string RingtoneList(int count) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
      "\t<key>Ringtones</key>\n\t<dict>\n";
  for (int i = 0; i < count; ++i) {
    char entry[512];
    std::snprintf(
        entry, sizeof entry,
        "\t\t<key>R%05d.m4r</key>\n\t\t<dict>\n\t\t\t<key>GUID</key>\n\t\t\t<string>%016d</string>\n"
        "\t\t\t<key>Name</key>\n\t\t\t<string>Ringtone number %d</string>\n"
        "\t\t\t<key>Total Time</key>\n\t\t\t<integer>30000</integer>\n"
        "\t\t\t<key>Protected Content</key>\n\t\t\t<false/>\n\t\t</dict>\n",
        i, 1000 + i, i);
    text += entry;
  }
  return text + "\t</dict>\n</dict>\n</plist>\n";
}

// The time of filling the window from the phone's list; negative when the window did not show
// all `count` entries.
double FillSeconds(IPhoneListenerImp& listener, int count) {
  TListForm form(nullptr);
  const auto start = std::chrono::steady_clock::now();
  form.SetListener(&listener);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return form.ListView()->topLevelItemCount() == count ? seconds : -1;
}

// The best time of filling the window from a list of `count` entries; negative when a fill did
// not show them all.
double BestFill(IPhoneListenerImp& listener, const std::string& listFile, int count) {
  if (!WriteText(listFile, RingtoneList(count))) return -1;
  double best = 1e30;
  for (int run = 0; run < std::max(kRuns, kEntriesPerSize / count); ++run) {
    const double seconds = FillSeconds(listener, count);
    if (seconds < 0) return -1;
    best = std::min(best, seconds);
  }
  return best;
}

template <class Condition>
bool WaitFor(Condition condition) {
  // handsetlink's watcher connects the phone on its own thread and then tells the listener.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

// The long list's fill time over the short one's on the phone the listener has; negative when a
// window was not filled.
double FillRatio(IPhoneListenerImp& listener, const std::string& media, int small, int large,
                 const char* phone) {
  if (!WaitFor([&] { return listener.HasPhone(); })) {
    std::fprintf(stderr, "%s: the phone did not arrive\n", phone);
    return -1;
  }
  const std::string listFile = media + "/iTunes_Control/iTunes/Ringtones.plist";
  const double smallSeconds = BestFill(listener, listFile, small);
  const double largeSeconds = BestFill(listener, listFile, large);
  std::fprintf(stderr, "%s: list window: %d entries %.4f s, %d entries %.4f s\n", phone, small, smallSeconds,
               large, largeSeconds);
  return smallSeconds > 0 && largeSeconds > 0 ? largeSeconds / smallSeconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int small = argc > 1 ? std::atoi(argv[1]) : 500;
  const int large = argc > 2 ? std::atoi(argv[2]) : 5000;
  if (small <= 0 || large <= 0) return 2;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string bundle = SUITE_BUNDLE_DIR;
  platform::SetRegistryFile(bundle + "/registry.ini");
  SimPhoneSetUsbEnabled(0);
  ui::Application::Initialize();

  platform::TempFolder folder("toneapp-bench");
  const std::string data = folder.path() + "data/";
  const std::string media = folder.path() + "phone";
  if (folder.path().empty() || mkdir(data.c_str(), 0755) != 0 || mkdir(media.c_str(), 0755) != 0 ||
      mkdir((media + "/iTunes_Control").c_str(), 0755) != 0 ||
      mkdir((media + "/iTunes_Control/iTunes").c_str(), 0755) != 0)
    return 1;
  if (!WriteText(data + "rt.default", ReadText(bundle + "/sys/soft/Corvana iPhone Tone Forge/rt.default")))
    return 1;
  MuiContext context;
  context.appFolder = platform::Utf8ToUtf16(bundle + "/");
  context.dataFolder = platform::Utf8ToUtf16(data);
  context.productTitle = u"Corvana iPhone Tone Forge";
  ui::SetApplicationTag(&context);

  if (!platform::LoadLibrary(bundle + "/PlugDll/toneplist.so")) {
    std::fprintf(stderr, "toneplist: %s\n", platform::LastLoadError().c_str());
    return 1;
  }
  HandsetBinding handset;
  if (!handset.Bind(bundle + "/")) {
    std::fprintf(stderr, "handsetlink: %s\n", platform::LastLoadError().c_str());
    return 1;
  }
  handset.initializeBase();
  IIPhoneMedium* medium = handset.getMedium();
  // The protocol phone serves the same media folder; libusbmuxd's watch finds its socket when
  // the USB path is enabled, after the simulated phone's turn.
  protophone::ProtoPhone usbPhone(media);
  const std::int32_t simulated = SimPhoneCreate(media.c_str());
  double simulatedRatio = -1, usbRatio = -1;
  {
    IPhoneListenerImp listener;
    listener.SetMedium(medium);
    SimPhoneAttach(simulated);
    simulatedRatio = FillRatio(listener, media, small, large, "simulated phone");
    SimPhoneDetach(simulated);
    if (WaitFor([&] { return !listener.HasPhone(); })) {
      setenv("USBMUXD_SOCKET_ADDRESS", usbPhone.SocketAddress().c_str(), 1);
      SimPhoneSetUsbEnabled(1);
      usbPhone.Attach();
      usbRatio = FillRatio(listener, media, small, large, "protocol phone");
      std::fprintf(stderr, "protocol phone: %d calls answered (lockdown, AFC, notifications)\n",
                   usbPhone.CallCount());
      usbPhone.Detach();
      WaitFor([&] { return !listener.HasPhone(); });
    } else {
      std::fprintf(stderr, "the simulated phone stayed\n");
    }
    listener.SetMedium(nullptr);
  }
  handset.uninitializeBase();
  SimPhoneDestroy(simulated);
  ui::SetApplicationTag(nullptr);
  if (simulatedRatio < 0 || usbRatio < 0) {
    std::fprintf(stderr, "the window was not filled\n");
    return 1;
  }
  // Our window's time for the long list over its own time for the short one.
  std::printf(
      "ringtone_list_window ratio: %.2f (window fill, %d entries over %d, the phone at the protocol level "
      "over "
      "USB)\n",
      usbRatio, large, small);
  std::printf(
      "ringtone_list_window_simulated ratio: %.2f (window fill, %d entries over %d, the simulated phone)\n",
      simulatedRatio, large, small);
  return 0;
}
