/*
 * Copies a profile into a task's fixed-size format header: numbers are assigned as they are, texts
 * go through PutText as zero-padded UTF-8, and codec names lose their outer blanks first.
 */
#include "courier/jobs/helpers/task_format.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace {

// At most the field's size, without a terminator when the text fills it; never a piece
// of a UTF-8 sequence at the cut.
template <std::size_t N>
void PutText(char (&field)[N], std::u16string_view text) {
  std::string narrow = platform::Utf16ToUtf8(text);
  if (narrow.size() > N) {
    // narrow[N] exists here because the text is longer than N. With N = 4, "abcé" is 5 bytes and
    // byte 4 continues the é, so the cut moves back to 3 and leaves "abc".
    std::size_t cut = N;
    while (cut > 0 && (static_cast<unsigned char>(narrow[cut]) & 0xC0) == 0x80) --cut;
    narrow.resize(cut);
  }
  // Clears the whole field first, so no bytes of an earlier, longer text remain behind the new
  // one.
  std::memset(field, 0, N);
  std::memcpy(field, narrow.data(), narrow.size());
}

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return text;
}

}  // namespace

void FillTaskFormat(const ProfileSetting& profile, TaskFormatHeader& header) {
  PutText(header.formatName, profile.FormatName);
  header.audioFormat = profile.AudioFormat;
  PutText(header.videoCodecName, TrimBlanks(profile.VideoCodecName));
  header.width = profile.Width;
  header.height = profile.Height;
  header.frameRate = profile.FrameRate;
  header.videoBitRate = profile.VideoBitRate;
  PutText(header.audioCodecName, TrimBlanks(profile.AudioCodecName));
  header.sampleRate = profile.SampleRate;
  header.channels = profile.Channel;
  header.audioBitRate = profile.AudioBitRate;
  PutText(header.extraParam, profile.ExtraParam);
}
