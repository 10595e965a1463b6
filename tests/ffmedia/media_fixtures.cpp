/*
 * Makes the audio, video and DVD files the tests read by running ffmpeg, spumux and dvdauthor, and
 * fills the records the tests hand to the plug code. The first GetMedia call constructs one static
 * holder whose constructor makes the files in order; later calls return the same paths. Some steps
 * read what earlier ones wrote: the cut-off clip comes from the 4 s clip, and the disc from MPEG
 * files made just before it. A tool that fails ends the program, so no test runs on media that
 * tool failed to make. MakeInput and MakeOutput need none of this: they zero a record and copy
 * their arguments in.
 */
#include "media_fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/temp_folder.h"

namespace fixtures {

namespace {

// Aborts rather than failing a test: it runs in a constructor, where gtest's ASSERT macros cannot
// return early and a test would go on with a missing file.
void MakeOrDie(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "cannot make the fixture %s\n", what.c_str());
    std::abort();
  }
}

struct MediaHolder {
  // Declared first, so the folder exists before the constructor body writes into it.
  platform::TempFolder temp{"ffmedia-test"};
  Media media;

  MediaHolder() {
    // File names are appended directly, so the folder's path must end with a slash.
    const std::string f = temp.path();
    media.folder = f;
    auto ffmpeg = [](std::vector<std::string> args) {
      // Put in front, so callers list inputs, options and output only. "-nostdin" and "-y" keep
      // ffmpeg from waiting for a key or an answer.
      args.insert(args.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
      return Run(args);
    };
    media.tone10Mp3 = f + "tone10.mp3";
    // The sine source is mono; "-ac 2" makes the stereo file.
    MakeOrDie(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=10", "-ac", "2",
                      "-c:a", "libmp3lame", "-b:a", "128k", media.tone10Mp3}),
              media.tone10Mp3);
    media.clip4Mp4 = f + "clip4.mp4";
    MakeOrDie(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-f", "lavfi", "-i",
                      "sine=frequency=440:sample_rate=44100:duration=4", "-c:v", "mpeg4", "-c:a", "aac",
                      "-ac", "2", "-shortest", media.clip4Mp4}),
              media.clip4Mp4);
    media.halvesMp4 = f + "halves.mp4";
    // The white source is 320x120 and pad sets it at 0,0 of a black 320x240 picture: rows 0 to 119
    // are white, 120 to 239 black.
    MakeOrDie(
        ffmpeg({"-f", "lavfi", "-i", "color=c=white:size=320x120:rate=25:duration=2,pad=320:240:0:0:black",
                "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "mpeg4",
                "-q:v", "2", "-c:a", "aac", "-shortest", media.halvesMp4}),
        media.halvesMp4);
    media.videoOnlyMp4 = f + "video_only.mp4";
    MakeOrDie(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-c:v", "mpeg4",
                      media.videoOnlyMp4}),
              media.videoOnlyMp4);
    media.lateSoundMp4 = f + "late_sound.mp4";
    // "-itsoffset" acts on the input after it, so only the sound moves: 0.5 s + 2.5 s ends with
    // the 3 s of pictures.
    MakeOrDie(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-itsoffset", "0.5",
                      "-f", "lavfi", "-i", "sine=sample_rate=44100:duration=2.5", "-c:v", "mpeg4", "-c:a",
                      "aac", media.lateSoundMp4}),
              media.lateSoundMp4);
    media.nineSoundsMka = f + "nine.mka";
    {
      std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=sample_rate=44100:duration=1"};
      // Maps the one sine input nine times, which gives nine separate streams in the file.
      for (int i = 0; i < 9; ++i) args.insert(args.end(), {"-map", "0:a"});
      args.insert(args.end(), {"-c:a", "pcm_s16le", media.nineSoundsMka});
      MakeOrDie(ffmpeg(args), media.nineSoundsMka);
    }
    const std::vector<std::string> tags = {"-metadata", "title=Tagged Title",
                                           "-metadata", "artist=Tagged Artist",
                                           "-metadata", "album=Tagged Album",
                                           "-metadata", "genre=Tagged Genre",
                                           "-metadata", "track=7"};
    auto tagged = [&](const std::string& path, const char* codec) {
      std::vector<std::string> args = {"-f", "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=44100:duration=2"};
      // Tags are output options, so they must follow the input and precede the output path.
      args.insert(args.end(), tags.begin(), tags.end());
      args.insert(args.end(), {"-c:a", codec, path});
      MakeOrDie(ffmpeg(args), path);
    };
    media.taggedFlac = f + "tagged.flac";
    tagged(media.taggedFlac, "flac");
    media.taggedOgg = f + "tagged.ogg";
    tagged(media.taggedOgg, "libvorbis");
    auto h264 = [&](const std::string& path, const char* size, std::vector<std::string> video) {
      std::vector<std::string> args = {
          "-f", "lavfi", "-i", std::string("testsrc=size=") + size + ":rate=25:duration=1",
          "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1"};
      args.insert(args.end(), video.begin(), video.end());
      args.insert(args.end(), {"-c:a", "aac", "-shortest", path});
      MakeOrDie(ffmpeg(args), path);
    };
    media.h264Yuv444 = f + "h264_444.mp4";
    h264(media.h264Yuv444, "320x240", {"-c:v", "libx264", "-pix_fmt", "yuv444p"});
    media.h264Yuv422 = f + "h264_422.mp4";
    h264(media.h264Yuv422, "320x240", {"-c:v", "libx264", "-pix_fmt", "yuv422p"});
    media.h264High = f + "h264_high.mp4";
    // The test picture is RGB, from which libx264 would take 4:4:4; the High profile needs 4:2:0
    // asked for.
    h264(media.h264High, "320x240", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-profile:v", "high"});
    media.wideWhiteMp4 = f + "wide_white.mp4";
    MakeOrDie(ffmpeg({"-f", "lavfi", "-i", "color=c=white:size=640x360:rate=25:duration=1", "-f", "lavfi",
                      "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "mpeg4", "-q:v", "2",
                      "-c:a", "aac", "-shortest", media.wideWhiteMp4}),
              media.wideWhiteMp4);
    media.short09Wav = f + "short09.wav";
    // 0.9 s is 39690 samples at 44100 Hz, just short of a whole second; the next file has exactly
    // 44100.
    MakeOrDie(ffmpeg({"-f", "lavfi", "-i", "sine=sample_rate=44100:duration=0.9", media.short09Wav}),
              "short");
    media.exact1Wav = f + "exact1.wav";
    MakeOrDie(ffmpeg({"-f", "lavfi", "-i", "sine=sample_rate=44100:duration=1", media.exact1Wav}), "exact");
    media.truncatedMp4 = f + "truncated.mp4";
    {
      // The clip must be larger than 20000 bytes: substr would return a shorter one whole, and
      // nothing would be cut off.
      std::string whole = ReadFile(media.clip4Mp4);
      std::ofstream(media.truncatedMp4, std::ios::binary) << whole.substr(0, 20000);
    }
    media.corruptMp3 = f + "corrupt.mp3";
    {
      std::ofstream out(media.corruptMp3, std::ios::binary);
      // The same bytes on each run, starting 13, 151. The remainder stays within 0 to 250, so
      // 0xFF, which starts an MPEG audio frame, never occurs.
      for (int i = 0; i < 20000; ++i) out.put(static_cast<char>((i * 7919 + 13) % 251));
    }

    // Two titles in two title sets; title 1 has chapters at 0, 2 and 4 seconds.
    std::string a = f + "a.mpg", b = f + "b.mpg";
    MakeOrDie(
        ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=6", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=48000:duration=6", "-target", "pal-dvd", "-shortest", a}),
        a);
    MakeOrDie(
        ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=4", "-f", "lavfi", "-i",
                "sine=frequency=660:sample_rate=48000:duration=4", "-target", "pal-dvd", "-shortest", b}),
        b);
    // Title 1 carries one English subtitle: a white box from 0.5 s to 5 s.
    std::string png = f + "sub.png", xml = f + "sub.xml", subbed = f + "a_sub.mpg";
    MakeOrDie(
        ffmpeg({"-f", "lavfi", "-i",
                "color=c=black:s=720x576,drawbox=x=100:y=400:w=520:h=100:color=white:t=fill,format=rgb24",
                "-frames:v", "1", png}),
        png);
    {
      // The inner block closes the stream, so the XML is on disk before spumux reads it. Black is
      // the transparent colour, which leaves only the white box.
      std::ofstream out(xml);
      out << "<subpictures><stream><spu start=\"00:00:00.50\" end=\"00:00:05.00\" image=\"" << png
          << "\" transparent=\"000000\" /></stream></subpictures>\n";
    }
    testsupport::Command spumux;
    // spumux takes the MPEG on standard input and writes the result to standard output, hence the
    // two redirections.
    spumux.arguments = {"spumux", "-s", "0", xml};
    spumux.input = a;
    spumux.output = subbed;
    MakeOrDie(testsupport::RunCommand(spumux).exitCode == 0, "subtitles");
    // dvdauthor takes the video format from this variable, so it must be set before the first run
    // below.
    setenv("VIDEO_FORMAT", "PAL", 1);
    std::string disc = f + "disc";
    // Each "-t" run adds a title set to the same folder, so the order decides the title numbers.
    // The "-T" run comes last, because it builds the disc's table of contents from the title sets
    // already there.
    MakeOrDie(Run({"dvdauthor", "-o", disc, "-t", "-c", "0,2,4", "-s", "en", subbed}), "dvd title 1");
    MakeOrDie(Run({"dvdauthor", "-o", disc, "-t", "-c", "0,2", b}), "dvd title 2");
    MakeOrDie(Run({"dvdauthor", "-o", disc, "-T"}), "dvd menu");
    media.dvd = disc + "/VIDEO_TS";
  }
};

}  // namespace

// Made on first use, so a program that never asks for media does not run the tools.
const Media& GetMedia() {
  static MediaHolder holder;  // its folder goes at exit
  return holder.media;
}

// The record starts zeroed, and copying one byte less than the field holds keeps the path
// terminated; a longer path is cut.
CIInput MakeInput(const std::string& path, const MediaProbeInfo& probe, double start, double length) {
  CIInput input{};
  std::strncpy(input.path, path.c_str(), sizeof(input.path) - 1);
  input.recordVersion = 256;
  input.mediaFlags = probe.mediaFlags;
  input.rangeStart = start;
  input.rangeLength = length;
  input.videoWidth = probe.width;
  input.videoHeight = probe.height;
  input.pictureFit = 1;
  // -1 stands for no stream. A file with pictures only gets its video id and -1 for sound; with
  // several sounds the first is taken.
  input.videoStreamId = probe.videoCount ? probe.videoId : -1;
  input.audioStreamId = probe.audioCount ? probe.audio[0].id : -1;
  input.subtitleStreamId = -1;
  input.probe = probe;
  return input;
}

namespace {
// Copies at most N bytes and adds no terminator. Shorter text ends at the zeros of the record;
// text of N or more characters fills the field to its last byte.
template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
  std::size_t n = std::min(std::strlen(text), N);
  std::memcpy(field, text, n);
}
}  // namespace

// None of the text arguments may be null, as their lengths are read. Fields not set here stay
// zero.
TaskOutput MakeOutput(const std::string& path, const char* format, int audioOnly, const char* videoCodec,
                      int width, int height, int frameRate, int videoBitRate, const char* audioCodec,
                      int sampleRate, int channels, int audioBitRate, const char* extra) {
  TaskOutput output{};
  std::strncpy(output.outputPath, path.c_str(), sizeof(output.outputPath) - 1);
  CopyText(output.format.formatName, format);
  output.format.audioFormat = audioOnly;
  CopyText(output.format.videoCodecName, videoCodec);
  output.format.width = width;
  output.format.height = height;
  output.format.frameRate = frameRate;
  output.format.videoBitRate = videoBitRate;
  CopyText(output.format.audioCodecName, audioCodec);
  output.format.sampleRate = sampleRate;
  output.format.channels = channels;
  output.format.audioBitRate = audioBitRate;
  std::strncpy(output.format.extraParam, extra, sizeof(output.format.extraParam) - 1);
  return output;
}

TaskOutput MakeRingtoneOutput(const std::string& path) {
  // Audio only, so the video codec is empty and the picture values are 0.
  return MakeOutput(path, "ipod", 1, "", 0, 0, 0, 0, "libfaac", 44100, 2, 64000, " -async 1 ");
}

}  // namespace fixtures
