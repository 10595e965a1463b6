#pragma once

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ffmedia {

// A run of 2048-byte sectors of a title set's title VOBs.
struct SectorRange {
  std::uint32_t first;
  std::uint32_t last;  // inclusive
};

struct DvdAudioStream {
  int index;     // in the title set's attribute table
  int codecId;   // 1 AC3, 2 MPEG1, 3 MPEG2ext, 4 LPCM, 5 DTS, 0 other
  int streamId;  // as the MPEG-PS demuxer numbers it
  int channels;
  int sampleRate;
  std::string language;  // two-letter code, two blanks when unspecified
};

struct DvdSubtitleStream {
  int index;
  int streamId;          // 0x20 + the physical stream number
  std::string language;  // as for audio
};

struct DvdChapter {
  double seconds = 0;
  std::vector<SectorRange> sectors;
};

// One title of a title set, with what its program chain tells.
struct DvdTitle {
  int number = 0;  // disc-wide title number (1-based)
  int titleSet = 0;
  double seconds = 0;  // the program chain's playback time
  std::vector<DvdChapter> chapters;
  std::vector<SectorRange> sectors;  // the whole title, first angle only
  std::vector<DvdAudioStream> audio;
  std::vector<DvdSubtitleStream> subtitles;
  std::vector<std::uint32_t> palette;  // the subtitle colours, 0x00YYCrCb
};

struct DvdVideo {
  int codecId = 0;  // 1 MPEG1, 2 MPEG2
  int width = 0;
  int height = 0;
  int aspectWidth = 4;
  int aspectHeight = 3;
  int frameRate = 25;
};

// A disc opened with libdvdread: a VIDEO_TS folder, the folder above it, or a mounted disc.
// Used from one thread at a time.
class DvdDisc {
 public:
  ~DvdDisc();
  DvdDisc(const DvdDisc&) = delete;
  DvdDisc& operator=(const DvdDisc&) = delete;

  // Null when the path is not a readable disc; libdvdread's complaints go to `log`. The disc's
  // structure is checked in a child process first (disc_check.h), so a damaged one is refused.
  static std::unique_ptr<DvdDisc> Open(const std::string& path, std::string* log = nullptr);
  // The same without the check, for a disc that has passed it.
  static std::unique_ptr<DvdDisc> OpenChecked(const std::string& path, std::string* log = nullptr);

  int TitleCount() const;  // disc-wide
  // The titles of one title set, in disc order. False when the set cannot be read.
  bool ReadTitleSet(int titleSet, std::vector<DvdTitle>* titles, DvdVideo* video);
  // One title by its disc-wide number.
  bool ReadTitle(int number, DvdTitle* title);
  std::string VolumeLabel();

  dvd_reader_t* reader() const { return reader_; }
  // What libdvdread reported since the last call.
  std::string TakeLog();

 private:
  DvdDisc() = default;
  bool FillTitle(ifo_handle_t* vts, int number, DvdTitle* title);
  static void OnLog(void* self, dvd_logger_level_t level, const char* format, va_list args);

  dvd_reader_t* reader_ = nullptr;
  ifo_handle_t* vmg_ = nullptr;
  std::string log_;
};

// Seconds of a DVD time (BCD hours, minutes, seconds, frames with the rate in the top bits).
double DvdTimeSeconds(std::uint8_t hour, std::uint8_t minute, std::uint8_t second, std::uint8_t frames);

}  // namespace ffmedia
