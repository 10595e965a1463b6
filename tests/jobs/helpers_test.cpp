/*
 * Checks the small helpers of the conversion jobs one by one: texts for times and languages,
 * bitrate limits, the task header, picture geometry, output names, bitmap headers and the test for
 * playable files. Most tests are tables of inputs and expected results, with values placed on both
 * sides of a limit. The helpers do not depend on each other, so the tests can run in any order.
 * Those that touch the disk use a temporary folder of their own, and those that could raise a
 * question replace the message box by a hook.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <string>
#include <vector>

#include "courier/jobs/helpers/audio_bitrate_check.h"
#include "courier/jobs/helpers/bitmap_stream.h"
#include "courier/jobs/helpers/documents_folder.h"
#include "courier/jobs/helpers/dvd_names.h"
#include "courier/jobs/helpers/file_size.h"
#include "courier/jobs/helpers/output_path.h"
#include "courier/jobs/helpers/rescale_rect.h"
#include "courier/jobs/helpers/skin_button_picture.h"
#include "courier/jobs/helpers/task_format.h"
#include "courier/jobs/helpers/time_text.h"
#include "courier/jobs/medialist/common_unit1.h"
#include "jobs_test_support.h"
#include "platform/temp_folder.h"
#include "skin/ss_button.h"
#include "ui/bitmap.h"
#include "ui/message_box.h"

namespace {

// Hours are not limited to two digits: 360000 seconds are 100 hours and give "100:00:00".
TEST(Helpers, DurationAndTimeTexts) {
  struct {
    std::int64_t seconds;
    const char* text;
  } durations[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3661, "01:01:01"}, {360000, "100:00:00"}};
  for (const auto& c : durations) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;

  EXPECT_EQ(SecondsToText(3725), u"01:02:05");
  EXPECT_EQ(SecondsToText(0), u"00:00:00");
  // Parts are read from the left as hours, minutes and seconds, and missing ones count as 0: "7"
  // is 7 * 3600 = 25200 and "1:2" is 3600 + 120 = 3720. An unreadable part ends the reading, so
  // "1:x:5" gives 3600 and not 3605. Minutes and seconds may exceed 59, blanks before a number are
  // skipped, and a value too large is held at INT32_MAX.
  struct {
    const char* text;
    std::int32_t seconds;
  } reads[] = {
      {"01:02:05", 3725},
      {"1:2", 3720},
      {"7", 25200},
      {"", 0},
      {"x", 0},
      {"0:0:90", 90},
      {" 1: 2: 3", 3723},
      {"1:x:5", 3600},
      {"99999999999999:0:0", INT32_MAX},
  };
  for (const auto& c : reads) EXPECT_EQ(TextToSeconds(U16(c.text)), c.seconds) << "\"" << c.text << "\"";
}

// Codes of two or three lower-case letters are known, including both three-letter forms for French
// and German. Two or three blanks mean that the disc names no language, which differs from the
// empty text: that is as unknown as "xx".
TEST(Helpers, LanguageAndDiscFormatNames) {
  struct {
    const char* code;
    const char* name;
  } cases[] = {{"en", "English"},
               {"eng", "English"},
               {"  ", "Not Specified"},
               {"   ", "Not Specified"},
               {"fr", "French"},
               {"fre", "French"},
               {"fra", "French"},
               {"de", "German"},
               {"ger", "German"},
               {"zu", "Zulu"},
               {"xx", "???"},
               {"EN", "???"},
               {"e", "???"},
               {"engl", "???"},
               {"", "???"}};
  for (const auto& c : cases) EXPECT_EQ(LanguageName(c.code), c.name) << "\"" << c.code << "\"";
  // Audio and video formats are numbered separately: 3 is a format for audio but unknown for
  // video.
  EXPECT_EQ(DvdAudioFormatName(3), "MPEG2ext");
  EXPECT_EQ(DvdAudioFormatName(5), "DTS");
  EXPECT_EQ(DvdAudioFormatName(0), "???");
  EXPECT_EQ(DvdVideoFormatName(2), "MPEG2");
  EXPECT_EQ(DvdVideoFormatName(3), "???");
}

// The limits depend on codec and sample rate, and for libfaac on the channels too: 264 kbps each
// at 44100 Hz, so 528 for two, while 0 channels count as one. A sample rate without limits, such
// as 11025, accepts any bitrate, and so does a codec without rules. Codec names are compared with
// case, which is why "MP2" passes with a bitrate of 1.
TEST(Helpers, AudioBitrateCheck) {
  // For mp2 the step depends on the rate as well: at 22050 Hz 56 kbps passes although it is no
  // multiple of 16, but 72 does not; at 44100 Hz already 40 is refused. 176 is a multiple of 16
  // and fails only on the upper limit of 160.
  struct Case {
    const char* codec;
    std::int32_t rate, channels, bitrate;
    bool accepted;
    const char* message;
  } cases[] = {
      {"libfaac", 44100, 2, 528000, true, ""},
      {"libfaac", 44100, 2, 530000, false, "Audio Bitrate is larger than 528 kbps."},
      {"libfaac", 16000, 1, 97000, false, "Audio Bitrate is larger than 96 kbps."},
      {"libfaac", 44100, 0, 265000, false, "Audio Bitrate is larger than 264 kbps."},
      {"libfaac", 44100, 0, 264000, true, ""},
      {"libfaac", 11025, 2, 9000000, true, ""},
      {"ac3", 48000, 2, 449000, false, "Audio Bitrate is larger than 448 kbps."},
      {"ac3", 22050, 2, 15000, false, "Audio Bitrate is smaller than 16 kbps."},
      {"ac3", 44100, 2, 32000, true, ""},
      {"ac3", 8000, 2, 1, true, ""},
      {"mp2", 22050, 2, 56000, true, ""},
      {"mp2", 22050, 2, 72000, false, "Audio Bitrate must be multiples of 16."},
      {"mp2", 22050, 2, 176000, false, "Audio Bitrate is larger than 160 kbps."},
      {"mp2", 16000, 2, 0, false, "Audio Bitrate is smaller than 8 kbps."},
      {"mp2", 44100, 2, 40000, false, "Audio Bitrate must be multiples of 16."},
      {"mp2", 44100, 2, 400000, false, "Audio Bitrate is larger than 384 kbps."},
      {"mp2", 48000, 2, 16000, false, "Audio Bitrate is smaller than 32 kbps."},
      {"mp2", 11025, 2, 1, true, ""},
      {"MP2", 44100, 2, 1, true, ""},
      {"libmp3lame", 44100, 2, 999999, true, ""},
  };
  for (const Case& c : cases) {
    // A fresh text for each case, so that an accepted bitrate is also shown to leave the message
    // empty.
    std::u16string message;
    const bool accepted = CheckAudioBitrate(U16(c.codec), c.rate, c.channels, c.bitrate, message);
    EXPECT_EQ(accepted, c.accepted) << c.codec << " " << c.rate << " " << c.channels << " " << c.bitrate;
    EXPECT_EQ(U8(message), c.message) << c.codec << " " << c.rate << " " << c.bitrate;
  }
}

TEST(Helpers, FillTaskFormatBytes) {
  ProfileSetting profile;
  profile.FormatName = u"mp4";
  profile.AudioFormat = 0;
  // Blanks, tabs and line ends around a codec name must be trimmed away before it reaches the
  // header.
  profile.VideoCodecName = u" \tlibx264 \r\n";
  profile.Width = 320;
  profile.Height = 240;
  profile.FrameRate = 30;
  profile.VideoBitRate = 768000;
  profile.AudioCodecName = u"  libfaac ";
  profile.SampleRate = 44100;
  profile.Channel = 2;
  profile.AudioBitRate = 128000;
  profile.ExtraParam = u"-level 30";
  TaskOutput task;
  // The whole task is filled with a pattern first. A byte that still holds 0x5A afterwards was not
  // written, which the check on the output path relies on.
  std::memset(&task, 0x5A, sizeof task);
  TaskFormatHeader& header = task.format;
  FillTaskFormat(profile, header);
  EXPECT_EQ(platform::ReadFixed(header.formatName), "mp4");
  EXPECT_EQ(header.audioFormat, 0);
  EXPECT_EQ(platform::ReadFixed(header.videoCodecName), "libx264");
  EXPECT_EQ(header.width, 320);
  EXPECT_EQ(header.height, 240);
  EXPECT_EQ(header.frameRate, 30);
  EXPECT_EQ(header.videoBitRate, 768000);
  EXPECT_EQ(platform::ReadFixed(header.audioCodecName), "libfaac");
  EXPECT_EQ(header.sampleRate, 44100);
  EXPECT_EQ(header.channels, 2);
  EXPECT_EQ(header.audioBitRate, 128000);
  EXPECT_EQ(platform::ReadFixed(header.extraParam), "-level 30");
  // The last byte of the field is zero although the text is short, so the rest of the field is
  // cleared and keeps nothing of the pattern.
  EXPECT_EQ(header.extraParam[511], 0);
  EXPECT_EQ(task.outputPath[0], 0x5A) << "the output path is not the header's";

  // Over-long texts fill their field exactly and leave the neighbours alone.
  profile.FormatName = std::u16string(40, u'f');
  // In UTF-8 the last letter takes two bytes, so the text has 33 for a field of 32. The letter is
  // dropped whole and byte 31 becomes zero.
  profile.VideoCodecName = std::u16string(31, u'v') + u"\u00e9";  // the cut would split the é
  profile.ExtraParam = std::u16string(600, u'e');
  FillTaskFormat(profile, header);
  // A field filled to the end has no terminator, so it has to be compared with an explicit length;
  // reading it as a C string would run into the next member.
  EXPECT_EQ(std::string(header.formatName, 32), std::string(32, 'f'));
  EXPECT_EQ(header.audioFormat, 0);
  EXPECT_EQ(std::string(header.videoCodecName, 32), std::string(31, 'v') + '\0');
  EXPECT_EQ(header.width, 320);
  EXPECT_EQ(std::string(header.extraParam, 512), std::string(512, 'e'));
}

// Each edge is scaled by new size over reference size: left is 100 * 320 / 640 = 50 and top is 50
// * 240 / 480 = 25. The reference then becomes the new size, so a later call scales from there.
TEST(Helpers, RescaleRect) {
  PictureRect rect{1, 100, 50, 300, 150};
  std::int32_t refWidth = 640, refHeight = 480;
  RescaleRect(rect, refWidth, refHeight, 320, 240);
  EXPECT_EQ(rect.left, 50);
  EXPECT_EQ(rect.top, 25);
  EXPECT_EQ(rect.right, 150);
  EXPECT_EQ(rect.bottom, 75);
  EXPECT_EQ(rect.enabled, 1);
  EXPECT_EQ(refWidth, 320);
  RescaleRect(rect, refWidth, refHeight, 0, 100);
  EXPECT_EQ(refWidth, 320) << "a new size of 0 changes nothing";
  // A reference of 0 cannot serve as a divisor, so the rectangle stays as it is and the new size
  // is merely remembered for the next call.
  refWidth = refHeight = 0;
  RescaleRect(rect, refWidth, refHeight, 480, 320);
  EXPECT_EQ(rect.left, 50) << "without a reference only the size is stored";
  EXPECT_EQ(refWidth, 480);
  EXPECT_EQ(refHeight, 320);
}

class OutputPaths : public ::testing::Test {
 protected:
  // The path ends with a slash, so the tests append names to it directly.
  void SetUp() override { folder_ = U16(temp_.path()); }
  // The hook holds a pointer to this fixture and must not outlive it.
  void TearDown() override { ui::SetMessageBoxHook(nullptr); }
  void Touch(const char* name) { WriteFile(temp_.path() + name, "data"); }
  // Answers every question with `answer` and records the texts.
  void Answer(bool answer) {
    // Besides answering, the hook checks the caption and the buttons of each question.
    ui::SetMessageBoxHook([this, answer](const ui::MessageBoxRequest& request) {
      EXPECT_EQ(request.caption.toStdString(), "Convert");
      EXPECT_EQ(request.flags, ui::MB_YESNO | ui::MB_ICONINFORMATION);
      questions_.push_back(request.text.toStdString());
      return answer ? ui::IDYES : ui::IDNO;
    });
  }
  platform::TempFolder temp_{"jobs-output"};
  std::u16string folder_;
  std::vector<std::string> questions_;
};

// The question concerns only the wanted name. After a "no" the numbers are tried from 0 without
// asking again: song_0.m4r exists as well, so the result is song_1.m4r.
TEST_F(OutputPaths, FreeExistingAndNumbered) {
  Answer(false);
  EXPECT_EQ(ResolveOutputPath(folder_, u"song.m4r"), folder_ + u"song.m4r");
  EXPECT_TRUE(questions_.empty());
  Touch("song.m4r");
  Touch("song_0.m4r");
  EXPECT_EQ(ResolveOutputPath(folder_, u"song.m4r"), folder_ + u"song_1.m4r");
  EXPECT_EQ(questions_, std::vector<std::string>{"song.m4r exists, replace it?"});
  Touch("a.b.mp4");
  EXPECT_EQ(ResolveOutputPath(folder_, u"a.b.mp4"), folder_ + u"a.b_0.mp4")
      << "the stem ends at the last dot";
  Touch("noext");
  EXPECT_EQ(ResolveOutputPath(folder_, u"noext"), folder_ + u"noext_0");
  Answer(true);
  EXPECT_EQ(ResolveOutputPath(folder_, u"song.m4r"), folder_ + u"song.m4r") << "replace agreed";
}

TEST_F(OutputPaths, BatchNeverGivesAPathTwiceNorOverwritesASource) {
  Answer(true);
  // The batch remembers the paths it has handed out. None of them is on disk yet, so without it
  // three jobs with the same name would all write to clip.mp4.
  OutputPathBatch batch;
  EXPECT_EQ(ResolveOutputPath(folder_, u"clip.mp4", &batch), folder_ + u"clip.mp4");
  EXPECT_EQ(ResolveOutputPath(folder_, u"clip.mp4", &batch), folder_ + u"clip_0.mp4");
  EXPECT_EQ(ResolveOutputPath(folder_, u"clip.mp4", &batch), folder_ + u"clip_1.mp4");
  EXPECT_TRUE(questions_.empty()) << "nothing exists on disk yet";

  Touch("tune.m4a");
  // The hook would agree to a replacement here, so the numbered name shows that a source is ruled
  // out before any question is asked.
  batch.sources.insert(folder_ + u"tune.m4a");
  EXPECT_EQ(ResolveOutputPath(folder_, u"tune.m4a", &batch), folder_ + u"tune_0.m4a");
  // The same file reached through another spelling of its folder.
  Touch("other.m4a");
  // Spelled with "./", so comparing the two paths as plain text would not find the match.
  batch.sources.insert(folder_ + u"./other.m4a");
  EXPECT_EQ(ResolveOutputPath(folder_, u"other.m4a", &batch), folder_ + u"other_0.m4a");
  EXPECT_TRUE(questions_.empty()) << "a source is never offered for replacing";
}

// An output name carries an extension from an editable profile: it stays one name inside the
// chosen folder whatever it holds.
TEST_F(OutputPaths, NameNeverLeavesTheFolder) {
  Answer(false);
  struct Case {
    const char16_t* name;
    const char16_t* path;
  };
  // Each slash becomes an underscore, which leaves the dots between them as ordinary characters of
  // one name. An empty name and the two special names "." and ".." are replaced whole by a single
  // underscore.
  const Case cases[] = {{u"song/../../x.mp4", u"song_.._.._x.mp4"},
                        {u"/etc/passwd", u"_etc_passwd"},
                        {u"..", u"_"},
                        {u".", u"_"},
                        {u"", u"_"}};
  for (const Case& c : cases)
    EXPECT_EQ(ResolveOutputPath(folder_, c.name), folder_ + c.path) << platform::Utf16ToUtf8(c.name);
  EXPECT_TRUE(questions_.empty());
}

TEST(Helpers, BitmapStreamIsReadByQt) {
  for (bool topDown : {false, true}) {
    const int width = 4, height = 2;
    // The function returns just the headers; the pixels are appended by the caller. A row of 4
    // pixels takes 12 bytes, a multiple of 4 as the BMP format demands, so no padding is needed.
    std::vector<std::uint8_t> bytes = MakeBitmapStream(width, height, topDown);
    ASSERT_EQ(bytes.size(), std::size_t(BitmapHeaderSize()));
    // Row 0 in memory: blue pixels, row 1: red (bytes are B, G, R).
    for (int row = 0; row < height; ++row)
      for (int x = 0; x < width; ++x) {
        bytes.push_back(row == 0 ? 255 : 0);
        bytes.push_back(0);
        bytes.push_back(row == 0 ? 0 : 255);
      }
    QImage image;
    ASSERT_TRUE(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP"));
    EXPECT_EQ(image.width(), width);
    EXPECT_EQ(image.height(), height);
    const QRgb top = image.pixel(0, 0);
    // A bitmap stored bottom-up has its lowest row first in memory. Row 0, the blue one, is
    // therefore on top only in the top-down case; otherwise the red row 1 is.
    EXPECT_EQ(top, topDown ? qRgb(0, 0, 255) : qRgb(255, 0, 0)) << "topDown " << topDown;
  }
  EXPECT_TRUE(MakeBitmapStream(0, 10, false).empty());
  EXPECT_TRUE(MakeBitmapStream(-3, 10, false).empty());
  // The pixels alone would take 100000 * 100000 * 3 = 30,000,000,000 bytes, more than the 32-bit
  // size field of the header can hold.
  EXPECT_TRUE(MakeBitmapStream(100000, 100000, false).empty()) << "file size beyond 32 bits";
}

TEST(Helpers, ExtensionsAndSizes) {
  // Only a dot in the last path component starts an extension. Without one the whole text comes
  // back in lower case, not an empty string, so callers cannot test for emptiness. A leading dot
  // counts too: ".hidden" is its own extension.
  struct {
    const char* path;
    const char* ext;
  } cases[] = {{"/music/Song.MP3", ".mp3"},
               {"/music/album.v2/README", "/music/album.v2/readme"},
               {"NoDot", "nodot"},
               {"/a/b.c/d.M4V", ".m4v"},
               {"/a/.hidden", ".hidden"}};
  for (const auto& c : cases) EXPECT_EQ(U8(GetLowerFileExt(U16(c.path))), c.ext) << c.path;

  platform::TempFolder temp("jobs-size");
  WriteFile(temp.path() + "five", "12345");
  EXPECT_EQ(FileSizeOf(U16(temp.path() + "five")), 5u);
  // A missing file and a folder both give 0 instead of an error.
  EXPECT_EQ(FileSizeOf(U16(temp.path() + "missing")), 0u);
  EXPECT_EQ(FileSizeOf(U16(temp.path())), 0u) << "a folder is no file";
}

}  // namespace

namespace {

// Builds a probe with one stereo stream at 44100 Hz that passes every audio limit, so codec,
// bitrate and file extension decide. The structure is zeroed and the copy stops one short of the
// field, which keeps the codec name terminated.
MediaProbeInfo PlayableAudio(const char* codec, std::int32_t bitRate) {
  MediaProbeInfo info{};
  info.duration = 100;
  info.audioCount = 1;
  info.audioBitRate = bitRate;
  info.audio[0].sampleRate = 44100;
  info.audio[0].channels = 2;
  std::strncpy(info.audio[0].codecName, codec, sizeof info.audio[0].codecName - 1);
  return info;
}

// The base for the video cases: 30000 / 1001 is about 29.97 frames per second, and 640x480 is the
// largest picture the cases accept.
MediaProbeInfo PlayableVideo() {
  MediaProbeInfo info = PlayableAudio("aac", 128000);
  info.videoCount = 1;
  info.width = 640;
  info.height = 480;
  info.frameRateNum = 30000;
  info.frameRateDen = 1001;
  info.videoBitRate = 2500000;
  std::strncpy(info.videoCodecName, "h264", sizeof info.videoCodecName - 1);
  info.videoProfile = 578;  // Constrained Baseline
  info.videoLevel = 30;
  info.videoChroma = 420;
  info.videoBitDepth = 8;
  return info;
}

TEST(Playability, Boundaries) {
  struct Case {
    const char* label;
    MediaProbeInfo info;
    bool videoAllowed;
    const char* path;
    bool playable;
  };
  // Limits are inclusive: 320000 passes and 320001 does not. PCM has no such limit and passes at
  // 44100 * 2 * 16 = 1411200. The extension is compared without case, since .MP3 passes, but the
  // codec name is not, since "AAC" fails. Codec and extension must also fit each other.
  std::vector<Case> cases = {
      {"aac at 320000", PlayableAudio("aac", 320000), false, "/m/a.m4a", true},
      {"aac at 320001", PlayableAudio("aac", 320001), false, "/m/a.m4a", false},
      {"mp3", PlayableAudio("mp3", 192000), false, "/m/a.MP3", true},
      {"pcm at any rate", PlayableAudio("pcm_s16le", 1411200), false, "/m/a.wav", true},
      {"AAC upper case codec", PlayableAudio("AAC", 128000), false, "/m/a.m4a", false},
      {"aac in a container the device lacks", PlayableAudio("aac", 128000), false, "/m/a.mkv", false},
      {"mp3 named .m4a", PlayableAudio("mp3", 128000), false, "/m/a.m4a", false},
      {"extension only in a folder name", PlayableAudio("mp3", 128000), false, "/m/x.mp3/track", false},
      {"video at 640x480 and 29.97", PlayableVideo(), true, "/v/a.mp4", true},
      {"video without video allowed", PlayableVideo(), false, "/v/a.mp4", false},
      {"video in avi", PlayableVideo(), true, "/v/a.avi", false},
  };
  MediaProbeInfo info = PlayableAudio("aac", 128000);
  // From here on each case starts again from a playable probe, so a wrong answer points at the
  // values changed just above it.
  info.audio[0].sampleRate = 48001;
  cases.push_back({"sample rate above 48000", info, false, "/m/a.m4a", false});
  info = PlayableAudio("aac", 128000);
  info.audio[0].channels = 6;
  cases.push_back({"six channels", info, false, "/m/a.m4a", false});
  info = PlayableAudio("aac", 128000);
  info.audioCount = 2;
  cases.push_back({"two audio streams", info, false, "/m/a.m4a", false});
  info = PlayableVideo();
  info.width = 641;
  cases.push_back({"641 wide", info, true, "/v/a.mp4", false});
  info = PlayableVideo();
  info.frameRateNum = 31;
  info.frameRateDen = 1;
  cases.push_back({"31 frames per second", info, true, "/v/a.mp4", false});
  info = PlayableVideo();
  // The frame rate is a quotient, so a denominator of 0 has to be refused before it is used.
  info.frameRateDen = 0;
  cases.push_back({"zero denominator", info, true, "/v/a.mp4", false});
  info = PlayableVideo();
  // A video needs exactly the audio stream that the base probe has; with none it is refused.
  info.audioCount = 0;
  cases.push_back({"video without audio", info, true, "/v/a.mp4", false});
  info = PlayableVideo();
  info.audioBitRate = 160001;
  cases.push_back({"video with audio above 160 kbps", info, true, "/v/a.m4v", false});
  info = PlayableVideo();
  std::strncpy(info.videoCodecName, "mpeg4", sizeof info.videoCodecName - 1);
  info.videoBitRate = 2500001;
  cases.push_back({"mpeg4 above 2500000", info, true, "/v/a.m4v", false});
  // What the device's picture decoder takes: 8-bit 4:2:0, and for H.264 Baseline up to 3.0.
  struct Picture {
    const char* label;
    const char* codec;
    std::int32_t profile, level;
    std::int16_t chroma, depth;
    bool playable;
  };
  // The level is written as ten times its number, so 30 is 3.0 and 31 already too high. Profile
  // and level matter only for h264: the mpeg4 row passes with both at 0. Chroma and depth are
  // checked for both codecs, and a 0 there, meaning unknown, is refused.
  const Picture pictures[] = {
      {"h264 Baseline 3.0", "h264", 66, 30, 420, 8, true},
      {"h264 Baseline 1.3", "h264", 66, 13, 420, 8, true},
      {"h264 Baseline 3.1", "h264", 66, 31, 420, 8, false},
      {"h264 Main", "h264", 77, 30, 420, 8, false},
      {"h264 High", "h264", 100, 30, 420, 8, false},
      {"h264 High 4:4:4 Predictive", "h264", 244, 30, 444, 8, false},
      {"h264 High 4:2:2", "h264", 122, 30, 422, 8, false},
      {"h264 Baseline in 4:4:4", "h264", 66, 30, 444, 8, false},
      {"h264 10-bit", "h264", 66, 30, 420, 10, false},
      {"h264 profile unknown", "h264", 0, 30, 420, 8, false},
      {"h264 level unknown", "h264", 66, 0, 420, 8, false},
      {"mpeg4 Simple", "mpeg4", 0, 0, 420, 8, true},
      {"mpeg4 in 4:2:2", "mpeg4", 0, 0, 422, 8, false},
      {"colour format unknown", "mpeg4", 0, 0, 0, 0, false},
  };
  for (const Picture& p : pictures) {
    info = PlayableVideo();
    // Clears the base probe's "h264" before the row's own codec name is written.
    std::memset(info.videoCodecName, 0, sizeof info.videoCodecName);
    std::strncpy(info.videoCodecName, p.codec, sizeof info.videoCodecName - 1);
    info.videoProfile = p.profile;
    info.videoLevel = p.level;
    info.videoChroma = p.chroma;
    info.videoBitDepth = p.depth;
    cases.push_back({p.label, info, true, "/v/a.mp4", p.playable});
  }
  // Runs after all the tables have been merged into one list; the label tells which case failed.
  for (const Case& c : cases)
    EXPECT_EQ(IsPlayableOnDevice(c.info, c.videoAllowed, U16(c.path)), c.playable) << c.label;
}

}  // namespace

namespace {

TEST(Helpers, ButtonSkinFromImageList) {
  std::vector<ui::TBitmap> images;
  // Two pictures of different width, so the width of the button's skin tells which of them was
  // taken.
  for (int width : {8, 12}) images.emplace_back(width, 4);
  TssSkinButton button;
  SetButtonSkinFromImageList(images, 1, &button);
  EXPECT_TRUE(button.HasPicture());
  EXPECT_EQ(button.Skin().Width(), 12);
  // The list has the indexes 0 and 1, so 2 is the first one outside. The button must keep the
  // picture it already has.
  SetButtonSkinFromImageList(images, 2, &button);
  EXPECT_EQ(button.Skin().Width(), 12) << "an index outside the list changes nothing";
  // Nothing is checked afterwards: the call passes if it returns without touching the null button.
  SetButtonSkinFromImageList(images, 0, nullptr);
}

}  // namespace
