/*
 * Opens a DVD through libdvdread and turns its IFO tables into titles, chapters, sector ranges and
 * stream lists. Open turns away a missing path, a disc with an odd file and one that fails the
 * child's check, then hands over to OpenChecked, which keeps the reader and the IFO of title set 0
 * for the object's life. ReadTitleSet and ReadTitle open a title set's IFO for the length of the
 * call and let FillTitle walk from title to parts, program chains and cells. Messages from
 * libdvdread gather in log_ through OnLog until TakeLog hands them over.
 */
#include "outside/ffmedia/dvd_disc.h"

#include <dvdread/ifo_read.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>

#include "outside/ffmedia/disc_check.h"
#include "outside/ffmedia/disc_files.h"

namespace ffmedia {
namespace {

// Each half byte is one decimal digit: 0x59 gives 5 * 10 + 9 = 59.
int Bcd(std::uint8_t value) { return (value >> 4) * 10 + (value & 0x0F); }

double CellSeconds(const cell_playback_t& cell) {
  return DvdTimeSeconds(cell.playback_time.hour, cell.playback_time.minute, cell.playback_time.second,
                        cell.playback_time.frame_u);
}

// Cells of other angles than the first are skipped: one angle is one picture.
bool IsFirstAngle(const cell_playback_t& cell) {
  // A cell outside an angle block is kept; inside one, just the block's first cell is.
  return cell.block_type != BLOCK_TYPE_ANGLE_BLOCK || cell.block_mode == BLOCK_MODE_FIRST_CELL;
}

// Joins a run to the previous one when they touch: {10, 19} followed by 20 to 29 becomes {10, 29}.
// Reversed runs are dropped, so last - first + 1 is at least 1 for what is stored and cannot wrap.
void AppendRange(std::vector<SectorRange>* ranges, std::uint32_t first, std::uint32_t last) {
  if (last < first) return;
  if (!ranges->empty() && ranges->back().last + 1 == first) {
    ranges->back().last = last;
    return;
  }
  ranges->push_back({first, last});
}

// The code a stream's language is named by: its two letters in lower case, as the language
// table has them, or two blanks, the table's "Not Specified", for a stream that names none. The
// letters are taken whatever the type byte says: a named language tells two streams apart.
constexpr const char* kUnspecifiedLanguage = "  ";

// A disc's audio coding (the attribute's format number) as the records name it, with the id the
// MPEG-PS demuxer gives its first stream: private stream 1 substreams, MPEG audio by start code.
struct DiscAudioCoding {
  unsigned format;
  int codecId;
  int firstStreamId;
};
constexpr DiscAudioCoding kAudioCodings[] = {
    {0, 1, 0x80},   // AC3
    {2, 2, 0x1C0},  // MPEG-1
    {3, 3, 0x1C0},  // MPEG-2 extended
    {4, 4, 0xA0},   // LPCM
    {6, 5, 0x88},   // DTS
};
constexpr DiscAudioCoding kOtherAudioCoding = {0, 0, 0x80};  // any other format; its number is not read

// A format outside the table, such as 1 or 5, gets codec id 0 and the 0x80 stream base.
const DiscAudioCoding& AudioCoding(unsigned format) {
  for (const DiscAudioCoding& coding : kAudioCodings)
    if (coding.format == format) return coding;
  return kOtherAudioCoding;
}

// The first letter is in the high byte: 0x656E gives "en". A zero code, or one with a byte that is
// no letter, gives the two blanks.
std::string LanguageCode(std::uint16_t code) {
  auto lower = [](int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  char text[3] = {static_cast<char>(lower(code >> 8)), static_cast<char>(lower(code & 0xFF)), 0};
  if (text[0] < 'a' || text[0] > 'z' || text[1] < 'a' || text[1] > 'z') return kUnspecifiedLanguage;
  return text;
}

// Chain numbers count from 1. Zero or a number past the table gives null, and the entry's own
// pointer may be null too, so callers test the result.
pgc_t* ProgramChain(ifo_handle_t* vts, int pgcn) {
  if (!vts->vts_pgcit || pgcn < 1 || pgcn > vts->vts_pgcit->nr_of_pgci_srp) return nullptr;
  return vts->vts_pgcit->pgci_srp[pgcn - 1].pgc;
}

}  // namespace

// The top two bits of `frames` choose the rate and the low six hold the BCD frame count. 0xD2 has
// top bits 3 (29.97 fps) and count 0x12, so it adds 12 / 29.97, about 0.4 s.
double DvdTimeSeconds(std::uint8_t hour, std::uint8_t minute, std::uint8_t second, std::uint8_t frames) {
  double fps = (frames >> 6) == 3 ? 30000.0 / 1001.0 : 25.0;
  return Bcd(hour) * 3600.0 + Bcd(minute) * 60.0 + Bcd(second) + Bcd(frames & 0x3F) / fps;
}

DvdDisc::~DvdDisc() {
  // The IFO handle was opened from the reader, so it is closed first.
  if (vmg_) ifoClose(vmg_);
  if (reader_) DVDClose(reader_);
}

void DvdDisc::OnLog(void* self, dvd_logger_level_t level, const char* format, va_list args) {
  if (level == DVD_LOGGER_LEVEL_DEBUG) return;
  // A longer message is cut to 511 characters; vsnprintf ends the line in any case.
  char line[512];
  std::vsnprintf(line, sizeof(line), format, args);
  auto* disc = static_cast<DvdDisc*>(self);
  disc->log_ += "dvdread: ";
  disc->log_ += line;
  disc->log_ += "\n";
}

std::string DvdDisc::TakeLog() {
  std::string text;
  text.swap(log_);
  return text;
}

std::unique_ptr<DvdDisc> DvdDisc::Open(const std::string& path, std::string* log) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    if (log) *log += "dvdread: no disc at " + path + "\n";
    return nullptr;
  }
  // libdvdread opens the disc's files itself, and a FIFO among them would hold it for good.
  if (const std::string odd = OddDiscFile(path); !odd.empty()) {
    if (log) *log += "dvdread: disc refused: " + odd + " is not a regular file\n";
    return nullptr;
  }
  if (!DiscPassesCheck(path, log)) return nullptr;
  return OpenChecked(path, log);
}

// The disc's own address goes to libdvdread as the logger's context, so the object has to stay at
// one place on the heap while the reader is open.
std::unique_ptr<DvdDisc> DvdDisc::OpenChecked(const std::string& path, std::string* log) {
  std::unique_ptr<DvdDisc> disc(new DvdDisc);
  static const dvd_logger_cb logger = {&DvdDisc::OnLog};
  disc->reader_ = DVDOpen2(disc.get(), &logger, path.c_str());
  if (disc->reader_) disc->vmg_ = ifoOpen(disc->reader_, 0);
  // TitleCount and the title lookups use the title table without a null test, so a disc lacking it
  // is not handed out.
  bool ok = disc->vmg_ && disc->vmg_->tt_srpt;
  // The log is taken before a failed disc is destroyed, so the caller still learns the reason.
  if (log) *log += disc->TakeLog();
  if (!ok) return nullptr;
  return disc;
}

int DvdDisc::TitleCount() const { return vmg_->tt_srpt->nr_of_srpts; }

// `number` is disc-wide; the title table maps it to vts_ttn, the title's number within its own
// set, so `vts` must be the set that the title belongs to. The checks come before the reset of
// `*title`, so a false return leaves it untouched.
bool DvdDisc::FillTitle(ifo_handle_t* vts, int number, DvdTitle* title) {
  if (number < 1 || number > TitleCount() || !vts->vtsi_mat || !vts->vts_ptt_srpt) return false;
  const title_info_t& info = vmg_->tt_srpt->title[number - 1];
  if (info.vts_ttn < 1 || info.vts_ttn > vts->vts_ptt_srpt->nr_of_srpts) return false;
  const ttu_t& unit = vts->vts_ptt_srpt->title[info.vts_ttn - 1];
  if (unit.nr_of_ptts < 1) return false;
  pgc_t* first = ProgramChain(vts, unit.ptt[0].pgcn);
  if (!first || !first->cell_playback || !first->program_map) return false;

  *title = DvdTitle{};
  title->number = number;
  title->titleSet = info.title_set_nr;
  bool singleChain = true;
  double chapterSum = 0;
  for (int k = 0; k < unit.nr_of_ptts; ++k) {
    const ptt_info_t& part = unit.ptt[k];
    pgc_t* pgc = ProgramChain(vts, part.pgcn);
    if (!pgc || !pgc->cell_playback || !pgc->program_map || part.pgn < 1 || part.pgn > pgc->nr_of_programs)
      continue;
    // Stays true while the chapters used lie in the chain of the first one, which decides below
    // how the length is found.
    singleChain = singleChain && pgc == first;
    // The program map holds each program's first cell, counted from 1. With a map of {1, 4} and 6
    // cells, program 1 covers cells 1 to 3 and program 2, being the last, cells 4 to 6.
    int firstCell = pgc->program_map[part.pgn - 1];
    int lastCell = part.pgn < pgc->nr_of_programs ? pgc->program_map[part.pgn] - 1 : pgc->nr_of_cells;
    DvdChapter chapter;
    for (int c = firstCell; c <= lastCell && c <= pgc->nr_of_cells; ++c) {
      if (c < 1) continue;
      const cell_playback_t& cell = pgc->cell_playback[c - 1];
      if (!IsFirstAngle(cell)) continue;
      chapter.seconds += CellSeconds(cell);
      AppendRange(&chapter.sectors, cell.first_sector, cell.last_sector);
    }
    // Chapters that follow each other on the disc merge here, so the title can have fewer ranges
    // than its chapters together.
    for (const SectorRange& range : chapter.sectors) AppendRange(&title->sectors, range.first, range.last);
    chapterSum += chapter.seconds;
    title->chapters.push_back(std::move(chapter));
  }
  // The first chain's playback time covers the title just when no other chain takes part;
  // otherwise the chapter lengths are added up.
  title->seconds = singleChain ? DvdTimeSeconds(first->playback_time.hour, first->playback_time.minute,
                                                first->playback_time.second, first->playback_time.frame_u)
                               : chapterSum;

  for (int i = 0; i < 16; ++i) title->palette.push_back(first->palette[i]);
  const vtsi_mat_t& mat = *vts->vtsi_mat;
  for (int i = 0; i < mat.nr_of_vts_audio_streams && i < 8; ++i) {
    std::uint16_t control = first->audio_control[i];
    // The top bit marks the stream as present in this chain, and the low three bits of the high
    // byte give its physical number. For AC3, 0x8100 means physical stream 1 and stream id 0x80 +
    // 1 = 0x81.
    if (!(control & 0x8000)) continue;
    int physical = (control >> 8) & 0x07;
    const audio_attr_t& attr = mat.vts_audio_attr[i];
    DvdAudioStream stream{};
    stream.index = i;
    const DiscAudioCoding& coding = AudioCoding(attr.audio_format);
    stream.codecId = coding.codecId;
    stream.streamId = coding.firstStreamId + physical;
    // The disc stores the channel count less one, so 5 means six channels.
    stream.channels = attr.channels + 1;
    stream.sampleRate = attr.sample_frequency == 1 ? 96000 : 48000;
    stream.language = LanguageCode(attr.lang_code);
    title->audio.push_back(stream);
  }
  for (int i = 0; i < mat.nr_of_vts_subp_streams && i < 32; ++i) {
    std::uint32_t control = first->subp_control[i];
    if (!(control & 0x80000000u)) continue;
    DvdSubtitleStream stream{};
    stream.index = i;
    // Control 0x83000000 has its present bit set and physical number 3, which gives stream id
    // 0x23.
    stream.streamId = 0x20 + static_cast<int>((control >> 24) & 0x1F);
    stream.language = LanguageCode(mat.vts_subp_attr[i].lang_code);
    title->subtitles.push_back(stream);
  }
  return true;
}

// `titles` is emptied even on failure, and `video` may be null. A title that FillTitle rejects is
// left out without making the call fail. Set 0 is refused because it is the disc's main IFO, which
// holds no titles of its own.
bool DvdDisc::ReadTitleSet(int titleSet, std::vector<DvdTitle>* titles, DvdVideo* video) {
  titles->clear();
  if (titleSet < 1) return false;
  ifo_handle_t* vts = ifoOpen(reader_, titleSet);
  if (!vts) return false;
  bool ok = vts->vtsi_mat != nullptr;
  if (ok && video) {
    const video_attr_t& attr = vts->vtsi_mat->vts_video_attr;
    video->codecId = attr.mpeg_version == 0 ? 1 : 2;
    bool pal = attr.video_format == 1;
    video->frameRate = pal ? 25 : 30;
    int fullHeight = pal ? 576 : 480;
    // Indexed by the picture size code. Code 3 also halves the height, giving 352x288 for PAL and
    // 352x240 for NTSC.
    static const int kWidths[4] = {720, 704, 352, 352};
    video->width = kWidths[attr.picture_size & 3];
    video->height = attr.picture_size == 3 ? fullHeight / 2 : fullHeight;
    video->aspectWidth = attr.display_aspect_ratio == 3 ? 16 : 4;
    video->aspectHeight = attr.display_aspect_ratio == 3 ? 9 : 3;
  }
  for (int n = 1; ok && n <= TitleCount(); ++n) {
    if (vmg_->tt_srpt->title[n - 1].title_set_nr != titleSet) continue;
    DvdTitle title;
    if (FillTitle(vts, n, &title)) titles->push_back(std::move(title));
  }
  ifoClose(vts);
  return ok;
}

bool DvdDisc::ReadTitle(int number, DvdTitle* title) {
  if (number < 1 || number > TitleCount()) return false;
  // The set is looked up from the title itself, which meets FillTitle's need for a matching `vts`.
  ifo_handle_t* vts = ifoOpen(reader_, vmg_->tt_srpt->title[number - 1].title_set_nr);
  if (!vts) return false;
  bool ok = FillTitle(vts, number, title);
  ifoClose(vts);
  return ok;
}

std::string DvdDisc::VolumeLabel() {
  // Room for 32 characters and a terminator. When the volume information cannot be read, the label
  // is empty.
  char label[33] = {};
  unsigned char setId[128];
  if (DVDUDFVolumeInfo(reader_, label, sizeof(label), setId, sizeof(setId)) != 0) return {};
  return label;
}

}  // namespace ffmedia
