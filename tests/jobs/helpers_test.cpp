#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <string>
#include <vector>

#include "courier/jobs/bitmap_stream.h"
#include "courier/jobs/common_unit1.h"
#include "courier/jobs/helpfunction.h"
#include "courier/jobs/job_prompt.h"
#include "courier/jobs/time_text.h"
#include "jobs_test_support.h"
#include "platform/temp_folder.h"

namespace {

TEST(Helpers, DurationAndTimeTexts) {
  struct {
    std::int64_t seconds;
    const char* text;
  } durations[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3661, "01:01:01"}, {360000, "100:00:00"}};
  for (const auto& c : durations) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;

  EXPECT_EQ(SecondsToText(3725), u"01:02:05");
  EXPECT_EQ(SecondsToText(0), u"00:00:00");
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
  EXPECT_EQ(DvdAudioFormatName(3), "MPEG2ext");
  EXPECT_EQ(DvdAudioFormatName(5), "DTS");
  EXPECT_EQ(DvdAudioFormatName(0), "???");
  EXPECT_EQ(DvdVideoFormatName(2), "MPEG2");
  EXPECT_EQ(DvdVideoFormatName(3), "???");
}

TEST(Helpers, AudioBitrateCheck) {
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
    std::u16string message;
    const bool accepted = CheckAudioBitrate(U16(c.codec), c.rate, c.channels, c.bitrate, message);
    EXPECT_EQ(accepted, c.accepted) << c.codec << " " << c.rate << " " << c.channels << " " << c.bitrate;
    EXPECT_EQ(U8(message), c.message) << c.codec << " " << c.rate << " " << c.bitrate;
  }
}

std::int32_t IntAt(const char* header, std::size_t offset) {
  std::int32_t value;
  std::memcpy(&value, header + offset, sizeof value);
  return value;
}

TEST(Helpers, FillTaskFormatBytes) {
  ProfileSetting profile;
  profile.FormatName = u"mp4";
  profile.AudioFormat = 0;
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
  char header[kTaskFormatSize];
  std::memset(header, 0x5A, sizeof header);
  FillTaskFormat(profile, header);
  EXPECT_STREQ(header, "mp4");
  EXPECT_EQ(IntAt(header, 32), 0);
  EXPECT_STREQ(header + 36, "libx264");
  EXPECT_EQ(IntAt(header, 68), 320);
  EXPECT_EQ(IntAt(header, 72), 240);
  EXPECT_EQ(IntAt(header, 76), 30);
  EXPECT_EQ(IntAt(header, 80), 768000);
  EXPECT_STREQ(header + 84, "libfaac");
  EXPECT_EQ(IntAt(header, 116), 44100);
  EXPECT_EQ(IntAt(header, 120), 2);
  EXPECT_EQ(IntAt(header, 124), 128000);
  EXPECT_STREQ(header + 128, "-level 30");
  EXPECT_EQ(header[639], 0);

  // Over-long texts fill their field exactly and leave the neighbours alone.
  profile.FormatName = std::u16string(40, u'f');
  profile.VideoCodecName = std::u16string(31, u'v') + u"\u00e9";  // the cut would split the é
  profile.ExtraParam = std::u16string(600, u'e');
  FillTaskFormat(profile, header);
  EXPECT_EQ(std::string(header, 32), std::string(32, 'f'));
  EXPECT_EQ(IntAt(header, 32), 0);
  EXPECT_EQ(std::string(header + 36, 32), std::string(31, 'v') + '\0');
  EXPECT_EQ(IntAt(header, 68), 320);
  EXPECT_EQ(std::string(header + 128, 512), std::string(512, 'e'));
}

class OutputPaths : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = U16(temp_.path()); }
  void TearDown() override { SetJobPromptHandler(nullptr); }
  void Touch(const char* name) { WriteTextFile(temp_.path() + name, "data"); }
  // Answers every question with `answer` and records the texts.
  void Answer(bool answer) {
    SetJobPromptHandler([this, answer](const JobPromptRequest& request) {
      EXPECT_EQ(request.caption, u"Convert");
      EXPECT_EQ(request.buttons, PromptButtons::YesNo);
      questions_.push_back(U8(request.text));
      return answer ? kPromptYes : kPromptNo;
    });
  }
  platform::TempFolder temp_{"jobs-output"};
  std::u16string folder_;
  std::vector<std::string> questions_;
};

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
  OutputPathBatch batch;
  EXPECT_EQ(ResolveOutputPath(folder_, u"clip.mp4", &batch), folder_ + u"clip.mp4");
  EXPECT_EQ(ResolveOutputPath(folder_, u"clip.mp4", &batch), folder_ + u"clip_0.mp4");
  EXPECT_EQ(ResolveOutputPath(folder_, u"clip.mp4", &batch), folder_ + u"clip_1.mp4");
  EXPECT_TRUE(questions_.empty()) << "nothing exists on disk yet";

  Touch("tune.m4a");
  batch.sources.insert(folder_ + u"tune.m4a");
  EXPECT_EQ(ResolveOutputPath(folder_, u"tune.m4a", &batch), folder_ + u"tune_0.m4a");
  // The same file reached through another spelling of its folder.
  Touch("other.m4a");
  batch.sources.insert(folder_ + u"./other.m4a");
  EXPECT_EQ(ResolveOutputPath(folder_, u"other.m4a", &batch), folder_ + u"other_0.m4a");
  EXPECT_TRUE(questions_.empty()) << "a source is never offered for replacing";
}

TEST(Helpers, BitmapStreamIsReadByQt) {
  for (bool topDown : {false, true}) {
    const int width = 4, height = 2;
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
    EXPECT_EQ(top, topDown ? qRgb(0, 0, 255) : qRgb(255, 0, 0)) << "topDown " << topDown;
  }
  EXPECT_TRUE(MakeBitmapStream(0, 10, false).empty());
  EXPECT_TRUE(MakeBitmapStream(-3, 10, false).empty());
  EXPECT_TRUE(MakeBitmapStream(100000, 100000, false).empty()) << "file size beyond 32 bits";
}

TEST(Helpers, ExtensionsAndSizes) {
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
  WriteTextFile(temp.path() + "five", "12345");
  EXPECT_EQ(FileSizeOf(U16(temp.path() + "five")), 5u);
  EXPECT_EQ(FileSizeOf(U16(temp.path() + "missing")), 0u);
  EXPECT_EQ(FileSizeOf(U16(temp.path())), 0u) << "a folder is no file";
}

}  // namespace
