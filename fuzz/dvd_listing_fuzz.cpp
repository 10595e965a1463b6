// Lists a DVD as the disc module does: a VIDEO_TS folder whose VIDEO_TS.IFO (and VTS_01_0.IFO)
// come from the input. The disc goes through the structure check in a child process first, so
// a library fault in the child is a refusal; what is a finding is a fault in our code, or in
// the in-process parse of a disc that passed the check.
//
// Input: a 4-byte little-endian length n, then n bytes of VIDEO_TS.IFO, then VTS_01_0.IFO
// (absent when nothing is left). A shorter input is VIDEO_TS.IFO alone.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "outside/ffmedia/ff_dvd_info.h"
#include "platform/program_folder.h"
#include "platform/temp_folder.h"

namespace {

void CheckLength(double seconds, const char* what) {
  fuzz::Check(std::isfinite(seconds) && seconds >= 0, what);
}

}  // namespace

// A huge allocation fails, as it can in the shipped build, where libdvdread takes the null
// answer as a read error, instead of ending the run (the limit is met before libFuzzer's own).
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The checker is built beside the target's libraries, not in the target's own folder.
  platform::OverrideProgramFolder(SUITE_FUZZ_HELPER_FOLDER);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::TempFolder folder("fuzzdvd");
  // A new folder for every input: a disc that passed is remembered by its path and file stamps,
  // and a rewrite within the same instant must not pass unchecked.
  static unsigned serial = 0;
  const std::string disc = folder.path() + "disc" + std::to_string(++serial);
  const std::string videoTs = disc + "/VIDEO_TS";
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string manager = input, titleSet;
  if (size >= 4) {
    const std::size_t n = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::size_t>(data[3]) << 24;
    manager = input.substr(4, n);
    if (n < size - 4) titleSet = input.substr(4 + n);
  }
  platform::RemoveTree(folder.path() + "disc" + std::to_string(serial - 1));
  fuzz::Check(mkdir(disc.c_str(), 0700) == 0 && mkdir(videoTs.c_str(), 0700) == 0, "the disc folder is made");
  fuzz::WriteFile(videoTs + "/VIDEO_TS.IFO", manager);
  if (!titleSet.empty()) fuzz::WriteFile(videoTs + "/VTS_01_0.IFO", titleSet);

  ffmedia::FfDvdInfo dvd;
  if (!dvd.OpenDisc(videoTs.c_str())) return 0;
  if (!dvd.OpenTitleSet(1)) return 0;
  DvdVideoAttributes video{};
  dvd.GetVideoAttributes(&video);
  const std::int32_t titles = dvd.GetTitleCount();
  fuzz::Check(titles >= 0, "a title count is a count");
  for (std::int32_t t = 0; t < titles; ++t) {
    dvd.GetTitleNumber(t);
    CheckLength(dvd.GetTitleLength(t), "a title length is a length");
    const std::int32_t chapters = dvd.GetChapterCount(t);
    for (std::int32_t c = 0; c < chapters; ++c)
      CheckLength(dvd.GetChapterLength(t, c), "a chapter length is a length");
    const std::int32_t audio = dvd.GetAudioCount(t);
    for (std::int32_t a = 0; a < audio; ++a) {
      DvdAudioAttributes attributes{};
      dvd.GetAudioAttributes(t, a, &attributes);
    }
    const std::int32_t subtitles = dvd.GetSubtitleCount(t);
    for (std::int32_t s = 0; s < subtitles; ++s) {
      DvdSubtitleAttributes attributes{};
      dvd.GetSubtitleAttributes(t, s, &attributes);
    }
  }
  // Past the ends: refused, never read.
  fuzz::Check(dvd.GetChapterCount(titles) == 0 && dvd.GetTitleLength(-1) == 0,
              "indexes past the ends are refused");
  return 0;
}
