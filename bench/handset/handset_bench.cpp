// Copies a file to and from a simulated phone through the phone interface of the bundle's
// handsetlink, against the cp command on the same file system, and prints the time ratios.
// Usage: handset_bench [megabytes], 200 by default.

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "handset/i_iphone_medium.h"
#include "outside/mobiledevice/simulated_phone_control.h"
#include "platform/library_loader.h"
#include "platform/registry.h"
#include "platform/temp_folder.h"
#include "platform/text.h"

// Sets up a simulated phone whose storage is a temporary folder, then copies a file of random
// bytes to it and back, timing each direction against cp. The listener is added before the phone
// is attached, so the event that delivers the phone pointer is not missed. The copy back reads the
// file that the copy to the phone left behind, so the two measurements cannot change places. Any
// failed copy ends the whole program.
extern char** environ;

namespace {

// Each ratio costs 7 copies per side, so the source is written 14 times per direction.
constexpr int kRounds = 7;

// Turns the phone events into a call that blocks. The mutex and the condition let an event on
// another thread wake the one in Wait.
class PhoneWaiter : public IPhoneListener {
 public:
  void OnPhoneEvent(std::int32_t kind, std::intptr_t a, std::intptr_t) override {
    std::lock_guard lock(mutex_);
    // The first argument carries the phone's address as an integer. The waiter only keeps the
    // pointer and does not own the phone.
    if (kind == PhoneAdded) phone_ = reinterpret_cast<IIPhone*>(a);
    if (kind == PhoneRemoving) phone_ = nullptr;
    changed_.notify_all();
  }
  IIPhone* Wait() {
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping, so a phone that arrived before this call is
    // returned at once. After 30 seconds without one the result is null, which the caller must
    // check.
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return phone_ != nullptr; });
    return phone_;
  }

 private:
  std::mutex mutex_;  // guards phone_
  std::condition_variable changed_;
  IIPhone* phone_ = nullptr;
};

// The fixed seed gives the same bytes in every run. The block holds 131,072 words of 8 bytes,
// which is 1,048,576 bytes, and is refilled for each MiB so that no block is simply repeated.
bool WriteSource(const std::string& path, std::size_t megabytes) {
  std::mt19937_64 random(42);
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < megabytes; ++i) {
    for (auto& word : block) word = random();
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
  return static_cast<bool>(out);
}

bool RunCp(const std::string& from, const std::string& to) {
  std::vector<std::string> args = {"cp", from, to};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The old target is removed before the clock starts, so every round creates a new file and the
// removal is not timed.
double Seconds(const std::string& target, const std::function<bool()>& run) {
  unlink(target.c_str());
  auto start = std::chrono::steady_clock::now();
  if (!run()) {
    std::fprintf(stderr, "copy to %s failed\n", target.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ours over the reference, each the best of a few runs taken in turns, so that a burst of
// load on the machine touches both sides alike.
double Ratio(const std::string& ourTarget, const std::function<bool()>& ours, const std::string& refTarget,
             const std::function<bool()>& reference) {
  // Larger than any real time, so the first round always replaces it.
  double bestOurs = 1e30, bestReference = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    bestOurs = std::min(bestOurs, Seconds(ourTarget, ours));
    bestReference = std::min(bestReference, Seconds(refTarget, reference));
  }
  return bestOurs / bestReference;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  const std::string bundle = SUITE_BUNDLE_DIR;
  platform::SetRegistryFile(bundle + "/registry.ini");
  SimPhoneSetUsbEnabled(0);

  platform::TempFolder folder("handset-bench");
  const std::string media = folder.path() + "phone";
  const std::string local = folder.path() + "local";
  // The empty path is tested first, since the folders would otherwise be made outside the
  // temporary folder. The phone's root must exist before the folder inside it.
  if (folder.path().empty() || mkdir(media.c_str(), 0755) != 0 ||
      mkdir((media + "/iTunes_Control").c_str(), 0755) || mkdir(local.c_str(), 0755) != 0)
    return 1;
  const std::string source = local + "/source.bin";
  if (!WriteSource(source, megabytes)) return 1;

  HandsetBinding handset;
  if (!handset.Bind(bundle + "/")) {
    std::fprintf(stderr, "handsetlink: %s\n", platform::LastLoadError().c_str());
    return 1;
  }
  handset.initializeBase();
  IIPhoneMedium* medium = handset.getMedium();
  PhoneWaiter waiter;
  medium->AddListener(&waiter);
  std::int32_t simulated = SimPhoneCreate(media.c_str());
  // 1 TiB and 512 GiB, far above what the copies take up at the default size.
  SimPhoneSetSpace(simulated, 1ull << 40, 1ull << 39);
  SimPhoneAttach(simulated);
  IIPhone* phone = waiter.Wait();
  if (!phone) {
    std::fprintf(stderr, "no phone\n");
    return 1;
  }

  const std::u16string sourceWide = platform::Utf8ToUtf16(source);
  const std::u16string backWide = platform::Utf8ToUtf16(local + "/back.bin");
  // The phone path /bench.bin is the file bench.bin in the media folder. The target given here
  // must name that same file, or the unlink before each round would miss it.
  const double toPhone = Ratio(
      media + "/bench.bin", [&] { return phone->CopyToDevice(sourceWide.c_str(), u"/bench.bin"); },
      media + "/cp.bin", [&] { return RunCp(source, media + "/cp.bin"); });
  // Both sides read the bench.bin left by the last round above, so neither gains from a different
  // source.
  const double fromPhone = Ratio(
      local + "/back.bin", [&] { return phone->CopyFromDevice(u"/bench.bin", backWide.c_str()); },
      local + "/cp-back.bin", [&] { return RunCp(media + "/bench.bin", local + "/cp-back.bin"); });
  std::printf("copy_to_phone_%zuMB ratio: %.3f\n", megabytes, toPhone);
  std::printf("copy_from_phone_%zuMB ratio: %.3f\n", megabytes, fromPhone);

  // The waiter lives on this stack, so it is unregistered before it goes out of scope and while
  // the medium is still up.
  medium->RemoveListener(&waiter);
  handset.uninitializeBase();
  SimPhoneDestroy(simulated);
  // The library stays loaded until the process ends, as the ringtone maker keeps it.
  return 0;
}
