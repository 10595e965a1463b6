/*
 * Reads the structure of a DVD's video folder and answers questions about it by index. OpenDisc
 * has to succeed first, then OpenTitleSet fills the title list and the shared video description
 * that the getters read. The getters work from that cached data and do not touch the disc again.
 * An index out of range gives 0 or false, so a caller may ask before a title set is open and
 * simply sees zero titles.
 */
#include "outside/ffmedia/ff_dvd_info.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "outside/ffmedia/fixed_text.h"

namespace ffmedia {

bool FfDvdInfo::AuthorizeDrive(const char*) { return true; }  // no drive authorization here

// Drops the previous disc and its titles before looking at the path, so a failed open leaves the
// module empty instead of still answering for the old disc.
bool FfDvdInfo::OpenDisc(const char* videoTsPath) {
  disc_.reset();
  titles_.clear();
  titleSetOpen_ = false;
  if (!videoTsPath || !*videoTsPath) return false;
  // The module has no event sink: why a disc was refused goes to the program's log.
  std::string log;
  disc_ = DvdDisc::Open(videoTsPath, &log);
  // The log is printed just for a refusal; text gathered during a successful open is discarded.
  if (!disc_ && !log.empty()) std::fputs(("FfDVDInfo: " + log).c_str(), stderr);
  return disc_ != nullptr;
}

// Replaces the title list with that of another title set. The old list goes first, so a refusal, a
// read failure or a cancel leaves titleSetOpen_ false.
bool FfDvdInfo::OpenTitleSet(std::int32_t titleSet) {
  titles_.clear();
  titleSetOpen_ = false;
  if (!disc_ || Cancelled()) return false;
  if (!disc_->ReadTitleSet(titleSet, &titles_, &video_)) return false;
  // The menu parse is where a slow disc spends its time: report it and let it be cancelled.
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    // A progress result of 0 ends the reporting but keeps the titles, which ReadTitleSet has
    // already filled in, and the call still succeeds. With three titles the calls are (0,3),
    // (1,3), (2,3). A cancel, in contrast, empties the list and fails.
    if (progress_ && progress_(static_cast<std::int32_t>(i), static_cast<std::int32_t>(titles_.size())) == 0)
      break;
    if (Cancelled()) {
      titles_.clear();
      return false;
    }
  }
  // Set last, since GetVideoAttributes takes this flag as proof that video_ belongs to the current
  // title set.
  titleSetOpen_ = true;
  return true;
}

// The bounds check shared by the getters: index counts from 0, and null stands for no such title.
// The pointer goes stale once OpenDisc or OpenTitleSet changes titles_, so it is not to be kept.
const DvdTitle* FfDvdInfo::Title(std::int32_t index) const {
  if (index < 0 || index >= static_cast<std::int32_t>(titles_.size())) return nullptr;
  return &titles_[static_cast<std::size_t>(index)];
}

std::int32_t FfDvdInfo::GetTitleCount() { return static_cast<std::int32_t>(titles_.size()); }

// Turns a list position into the number stored with the title; the two need not be equal. 0 means
// the index was out of range.
std::int32_t FfDvdInfo::GetTitleNumber(std::int32_t title) {
  const DvdTitle* t = Title(title);
  return t ? t->number : 0;
}

double FfDvdInfo::GetTitleLength(std::int32_t title) {
  const DvdTitle* t = Title(title);
  return t ? t->seconds : 0;
}

std::int32_t FfDvdInfo::GetChapterCount(std::int32_t title) {
  const DvdTitle* t = Title(title);
  return t ? static_cast<std::int32_t>(t->chapters.size()) : 0;
}

// Chapters count from 0 too: a title with 12 chapters accepts 0 to 11, and 12 gives a length of 0.
double FfDvdInfo::GetChapterLength(std::int32_t title, std::int32_t chapter) {
  const DvdTitle* t = Title(title);
  if (!t || chapter < 0 || chapter >= static_cast<std::int32_t>(t->chapters.size())) return 0;
  return t->chapters[static_cast<std::size_t>(chapter)].seconds;
}

bool FfDvdInfo::GetVideoAttributes(DvdVideoAttributes* attributes) {
  // OpenDisc resets the flag but not video_, so without this test the values of an earlier disc
  // could be returned.
  if (!attributes || !titleSetOpen_) return false;
  std::memset(attributes, 0, sizeof(*attributes));
  attributes->codecId = video_.codecId;
  attributes->width = video_.width;
  attributes->height = video_.height;
  attributes->aspectWidth = video_.aspectWidth;
  attributes->aspectHeight = video_.aspectHeight;
  attributes->frameRate = video_.frameRate;
  return true;
}

std::int32_t FfDvdInfo::GetAudioCount(std::int32_t title) {
  const DvdTitle* t = Title(title);
  return t ? static_cast<std::int32_t>(t->audio.size()) : 0;
}

bool FfDvdInfo::GetAudioAttributes(std::int32_t title, std::int32_t stream, DvdAudioAttributes* attributes) {
  const DvdTitle* t = Title(title);
  // The record is written after this test alone, so on false the caller's memory is unchanged.
  if (!t || !attributes || stream < 0 || stream >= static_cast<std::int32_t>(t->audio.size())) return false;
  const DvdAudioStream& audio = t->audio[static_cast<std::size_t>(stream)];
  std::memset(attributes, 0, sizeof(*attributes));
  attributes->codecId = audio.codecId;
  attributes->channels = audio.channels;
  attributes->sampleRate = audio.sampleRate;
  attributes->streamId = audio.streamId;
  // The language is cut to the size of the field if need be and ends in a zero byte.
  WriteDisplayText(attributes->language, audio.language);
  return true;
}

std::int32_t FfDvdInfo::GetSubtitleCount(std::int32_t title) {
  const DvdTitle* t = Title(title);
  return t ? static_cast<std::int32_t>(t->subtitles.size()) : 0;
}

bool FfDvdInfo::GetSubtitleAttributes(std::int32_t title, std::int32_t stream,
                                      DvdSubtitleAttributes* attributes) {
  const DvdTitle* t = Title(title);
  // Same contract as GetAudioAttributes: false leaves the record as it was.
  if (!t || !attributes || stream < 0 || stream >= static_cast<std::int32_t>(t->subtitles.size()))
    return false;
  const DvdSubtitleStream& subtitle = t->subtitles[static_cast<std::size_t>(stream)];
  std::memset(attributes, 0, sizeof(*attributes));
  attributes->streamId = subtitle.streamId;
  WriteDisplayText(attributes->language, subtitle.language);
  return true;
}

}  // namespace ffmedia
