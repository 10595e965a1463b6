// Adding probed files to a media list: the time for the large list over the time for the
// small one. Output names repeat (every name comes from many folders), so each add makes a
// name unique against a growing list; close to linear growth means a ratio near the size
// ratio (10 for 1,000 against 10,000 items).

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "courier/jobs/medialist/virtual_string_tree_helper.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "plug/i_ff_preview.h"
#include "plug/plug_module.h"
#include "plug/plug_registry.h"
#include "tests/support/fake_preview.h"
#include "ui/application.h"
#include "ui/virtual_string_tree.h"

namespace {

constexpr int kFolders = 100;  // each name occurs once per folder
// The median of several runs counts; small lists get more runs, so that both sizes are
// timed over about the same number of added items.
constexpr int kItemsPerSize = 50000;

// Every probed file is a two-minute stereo AAC track.
MediaProbeInfo TwoMinuteTrack() {
  MediaProbeInfo info{};
  info.duration = 120;
  info.audioCount = 1;
  info.audio[0].id = 0x1100;
  info.audio[0].channels = 2;
  std::snprintf(info.audio[0].codecName, sizeof info.audio[0].codecName, "aac");
  return info;
}

// The processor time of this thread: other work on a busy machine does not count.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::vector<std::u16string> MakeFiles(const std::string& root, int count) {
  std::vector<std::u16string> paths;
  const int perFolder = std::max(1, count / kFolders);
  for (int folder = 0; static_cast<int>(paths.size()) < count; ++folder) {
    const std::string dir = root + std::to_string(folder) + "/";
    if (mkdir(dir.c_str(), 0700) != 0) break;
    for (int i = 0; i < perFolder && static_cast<int>(paths.size()) < count; ++i) {
      const std::string path = dir + "track" + std::to_string(i) + ".mp3";
      std::ofstream(path) << "x";
      paths.push_back(platform::Utf8ToUtf16(path));
    }
  }
  return paths;
}

double SecondsToAdd(const std::vector<std::u16string>& paths) {
  std::vector<double> times;
  ProfileSetting profile;
  profile.FormatExt = u".m4a";
  const int rounds = std::max<int>(5, kItemsPerSize / std::max<std::size_t>(1, paths.size()));
  for (int round = 0; round < rounds; ++round) {
    ui::TVirtualStringTree tree;
    tree.AddColumn("File Name", 100);
    tree.AddColumn("File Length", 100);
    tree.AddColumn("Output Name", 100);
    auto model = std::make_unique<TVirtualStringTreeHelper>();
    model->Attach(&tree, 2);
    const double start = ThreadSeconds();
    model->AddFiles(paths, false, profile);
    const double end = ThreadSeconds();
    if (tree.RootNodeCount() != paths.size()) {
      std::fprintf(stderr, "only %u of %zu files were added\n", tree.RootNodeCount(), paths.size());
      std::exit(1);
    }
    times.push_back(end - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int small = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int large = argc > 2 ? std::atoi(argv[2]) : 10000;
  if (small <= 0 || large <= 0) {
    std::fprintf(stderr, "usage: jobs_bench [small large]\n");
    return 2;
  }
  // Freed item memory stays with the allocator, so every round of both sizes reuses it:
  // otherwise only the small list fits what earlier rounds left, and the large one alone
  // pays the kernel for fresh pages.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::Application::Initialize();
  testsupport::FakePreview::AnyProbe() = TwoMinuteTrack();
  Plug::AutoReg preview("FfPreview", &testsupport::FakePreview::Create);
  platform::TempFolder temp("jobs-bench");
  const std::vector<std::u16string> smallFiles = MakeFiles(temp.path() + "s", small);
  const std::vector<std::u16string> largeFiles = MakeFiles(temp.path() + "l", large);
  const double smallTime = SecondsToAdd(smallFiles);
  const double largeTime = SecondsToAdd(largeFiles);
  std::printf("add %d probed items: %.4f s, %d: %.4f s\n", small, smallTime, large, largeTime);
  std::printf("add_probed_items ratio: %.2f\n", largeTime / smallTime);
  return 0;
}
