// The probe of a user's file with bounded memory: what this process asks the allocator for while
// the preview module probes a file is watched through FFmpeg's own allocation call.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "media_fixtures.h"
#include "outside/ffmedia/media_probe.h"
#include "platform/temp_folder.h"
#include "plug/ff_media_records.h"
#include "plug/i_ff_preview.h"
#include "plug/plug_auto_ptr.h"
#include "tests/support/files.h"

namespace {

// The largest block asked for since the last reset.
std::atomic<std::size_t> largestAllocation{0};

}  // namespace

// FFmpeg's av_malloc asks for every block here (it aligns them); the program exports this one
// (probe_memory.dynlist), so that the library's calls reach it.
extern "C" int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
  using Real = int (*)(void**, std::size_t, std::size_t);
  static Real real = [] {
    void* symbol = dlsym(RTLD_NEXT, "posix_memalign");
    Real f;
    std::memcpy(&f, &symbol, sizeof f);
    return f;
  }();
  std::size_t seen = largestAllocation.load();
  while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
  }
  return real(block, alignment, size);
}

namespace {

// A WAV of 85 bytes whose header claims 7937 channels: FFmpeg's stream reading asks for 1.7 GB.
const unsigned char kGreedyWav[] = {
    0x52, 0x49, 0x46, 0x46, 0x66, 0x03, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74, 0x20, 0x10,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x1f, 0x00, 0x40, 0x27, 0x00, 0x40, 0x1f, 0x00, 0x00, 0x01, 0x00,
    0x08, 0x00, 0x4c, 0x49, 0x53, 0x54, 0x19, 0xff, 0xff, 0xfd, 0x49, 0x4e, 0x46, 0x4f, 0x64, 0x69, 0x73,
    0x61, 0x62, 0x6c, 0x65, 0x64, 0x4c, 0x61, 0x76, 0x66, 0x36, 0x30, 0x2e, 0x35, 0x34, 0x2e, 0x31, 0x30,
    0x30, 0xf9, 0x64, 0x61, 0x74, 0x61, 0x03, 0x00, 0x88, 0x72, 0x76, 0x7b, 0x00, 0x00, 0x00, 0x00, 0xaa};
static_assert(sizeof(kGreedyWav) == 85);

// No single file the user adds may make the program ask for more than this at once.
constexpr std::size_t kBound = 256u << 20;

TEST(FfPreviewProbeMemory, AFileThatAsksForGigabytesIsRefusedWithoutThem) {
  platform::TempFolder folder("probemem");
  const std::string greedy = folder.path() + "greedy.wav";
  testsupport::WriteFile(greedy, std::string(reinterpret_cast<const char*>(kGreedyWav), sizeof kGreedyWav));
  PlugPtr<I_FfPreview> preview;
  ASSERT_TRUE(preview.Create("FfPreview"));
  MediaProbeInfo info;
  std::memset(&info, 0x5a, sizeof info);
  largestAllocation = 0;
  EXPECT_FALSE(preview->Probe(greedy.c_str(), &info));
  EXPECT_LT(largestAllocation.load(), kBound) << "asked for " << largestAllocation.load() << " bytes at once";
  const MediaProbeInfo zero{};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0) << "a refused file leaves the record empty";
}

TEST(FfPreviewProbeMemory, GoodFilesProbeAsBefore) {
  const fixtures::Media& m = fixtures::GetMedia();
  PlugPtr<I_FfPreview> preview;
  ASSERT_TRUE(preview.Create("FfPreview"));
  for (const std::string& path : {m.tone10Mp3, m.clip4Mp4, m.nineSoundsMka, m.short09Wav, m.taggedFlac}) {
    MediaProbeInfo checked{}, direct{};
    std::string log;
    ASSERT_TRUE(preview->Probe(path.c_str(), &checked)) << path;
    ASSERT_TRUE(ffmedia::ProbeMedia(path, &direct, &log)) << path << ": " << log;
    EXPECT_EQ(std::memcmp(&checked, &direct, sizeof checked), 0) << path;
  }
}

}  // namespace
