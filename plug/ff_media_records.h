#pragma once

#include <cstddef>
#include <cstdint>

// Records that cross between the applications and the outside media modules ("FfConverter",
// "FfPreview", "FfDVDInfo"). Byte layouts are fixed like a file format: on a 32-bit build
// every size and offset equals the original's (asserted below). Pointer fields are
// pointer-sized, so on x86-64 they and what follows them move. Texts are narrow (UTF-8, the
// system code page), zero-terminated, read with a bound; a path that does not fit its field
// is refused, never cut. Fields marked "free room" are our additions in bytes the original
// layout leaves unused; callers that start from zeros stay valid.

class FfConvertEvent;
class FfPreviewEvent;

constexpr std::size_t kMediaPathSize = 512;
constexpr int kMaxProbeAudioStreams = 8;
constexpr int kMaxProbeSubtitles = 32;

// The address "FfPreview" and "FfConverter" accept besides file paths:
// "dvd:" + VIDEO_TS path (forward slashes) + "/" + title number [+ ":" + chapter number].
constexpr const char* kDvdAddressPrefix = "dvd:";

// Bit of MediaProbeInfo::mediaFlags (copied into CIInput::mediaFlags): the source is a disc
// title read through our disc reader.
constexpr std::int32_t kMediaFromDisc = 1;

#pragma pack(push, 1)
// One audio stream of a probe (90 bytes, byte-packed: entries follow each other unaligned).
struct ProbeAudioEntry {
  std::int32_t id;          // 0: stream id (the MPEG-PS substream id for disc titles)
  std::int32_t sampleRate;  // 4: Hz (free room)
  std::int32_t channels;    // 8
  char language[32];        // 12: language code, "" when unknown
  char codecName[36];       // 44: decoder name, e.g. "aac", "mp3", "ac3"
  char layout[10];          // 80: channel layout, e.g. "stereo", "5.1"
};

// One subtitle stream of a probe (14 bytes).
struct ProbeSubtitleEntry {
  std::int32_t id;  // 0
  char text[10];    // 4: language code, else the decoder's short name ("dvdsub", "subrip")
};
#pragma pack(pop)

#pragma pack(push, 4)
// Filled by I_FfPreview::Probe (1268 bytes); the caller zeroes it first.
struct MediaProbeInfo {
  double duration;             // 0: seconds
  std::int32_t videoCount;     // 8: 0 when there is no video
  std::int32_t videoBitRate;   // 12: bit/s of the first video stream, 0 unknown (free room)
  std::int32_t videoId;        // 16: id of the first video stream
  std::int32_t width;          // 20
  std::int32_t height;         // 24
  std::int32_t aspectWidth;    // 28: display aspect, width part
  std::int32_t aspectHeight;   // 32: display aspect, height part
  std::int32_t frameRateNum;   // 36: frame rate numerator (free room)
  std::int32_t frameRateDen;   // 40: frame rate denominator, 0 unknown (free room)
  std::int32_t audioBitRate;   // 44: bit/s of the first audio stream, 0 unknown (free room)
  std::int32_t totalBitRate;   // 48: bit/s of the whole source, 0 unknown (free room)
  char videoCodecName[24];     // 52
  std::int32_t videoProfile;   // 76: the codec's profile number, 0 unknown (free room)
  std::int32_t videoLevel;     // 80: the codec's level, 30 for 3.0; 0 unknown (free room)
  std::int16_t videoChroma;    // 84: 420, 422 or 444 (4:2:0 ...), 400 grey; 0 unknown (free room)
  std::int16_t videoBitDepth;  // 86: bits per sample of the picture, 0 unknown (free room)
  std::int32_t mediaFlags;     // 88: kMediaFromDisc; copied into CIInput by the list model
  std::int32_t audioCount;     // 92: at most kMaxProbeAudioStreams
  ProbeAudioEntry audio[kMaxProbeAudioStreams];      // 96
  std::int32_t subtitleCount;                        // 816: at most kMaxProbeSubtitles
  ProbeSubtitleEntry subtitles[kMaxProbeSubtitles];  // 820
};

// A picture rectangle in the coordinates of the output size (TaskFormatHeader width and
// height, or the source size when those are 0): `enabled` non-zero crops the source to it.
struct PictureRect {
  std::int32_t enabled;
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// One conversion input (1904 bytes), the first part of a list item's SingleTaskView.
struct CIInput {
  char path[kMediaPathSize];      // 0: file path or "dvd:" address
  char reserved512[32];           // 512
  std::int32_t recordVersion;     // 544: 256 (the list model writes it; not read)
  std::int32_t mediaFlags;        // 548: the probe's mediaFlags
  char reserved552[8];            // 552
  double rangeStart;              // 560: seconds into the source
  double rangeLength;             // 568: seconds; <= 0 means up to the end of the source
  char reserved576[8];            // 576
  std::int32_t videoWidth;        // 584: from the probe
  std::int32_t videoHeight;       // 588
  std::int32_t pictureFit;        // 592: 1 (the list model writes it; not read)
  PictureRect picture;            // 596
  std::int32_t reserved616;       // 616
  std::int32_t videoStreamId;     // 620: -1 none
  std::int32_t audioStreamId;     // 624: -1 none
  std::int32_t subtitleStreamId;  // 628: -1 none
  MediaProbeInfo probe;           // 632
  std::int32_t reserved1900;      // 1900
};

// The format header of a task (640 bytes), filled from an output profile by FillTaskFormat.
// Its texts may fill their field without a terminator. Meaning to the converter:
//  - formatName: FFmpeg muxer name ("ipod", "mp4", "mp3", "avi", ...); empty: from the
//    output file's extension.
//  - audioFormat: 1 audio-only output (no video stream is written), 0 video output.
//  - codec names: encoder names; "libfaac" means FFmpeg's "aac" encoder. Empty: the
//    muxer's default codec.
//  - width, height: output picture size; 0 keeps the source size.
//  - frameRate: frames per second; values of 1000 and above are thousandths (29970 is
//    29.97); 0 or negative keeps the source rate.
//  - videoBitRate: bit/s; values below 20000 are kbit/s; 0 lets the encoder choose.
//  - sampleRate (Hz), channels: 0 keeps the source's.
//  - audioBitRate: bit/s; values below 1000 are kbit/s; 0 lets the encoder choose.
//  - extraParam: free text of options, parsed into an allow-list of encoder options
//    ("-async 1", "-ab 128k", "-ar 44100", "-ac 2", "-r 25", "-b 512k", "-qscale 3",
//    "-g 250", "-bf 2", "-threads n", ...); anything else is refused and logged.
struct TaskFormatHeader {
  char formatName[32];        // 0
  std::int32_t audioFormat;   // 32
  char videoCodecName[32];    // 36
  std::int32_t width;         // 68
  std::int32_t height;        // 72
  std::int32_t frameRate;     // 76
  std::int32_t videoBitRate;  // 80
  char audioCodecName[32];    // 84
  std::int32_t sampleRate;    // 116
  std::int32_t channels;      // 120
  std::int32_t audioBitRate;  // 124
  char extraParam[512];       // 128
};

// One task's output (1152 bytes): the output path, which doubles as the task's display name.
struct TaskOutput {
  char outputPath[kMediaPathSize];  // 0
  TaskFormatHeader format;          // 512
};

// Handed to I_FfConverter::SetUp (528 bytes on 32-bit builds); the caller starts from zeros.
struct ConverterSetup {
  char appFolder[kMediaPathSize];  // 0: the application folder
  std::int32_t preview;            // 512: 1 send preview frames to OnFrame
  std::int32_t previewWidth;       // 516: 0 when no preview is wanted
  std::int32_t previewHeight;      // 520
  FfConvertEvent* events;          // 524: may be null
};

// Handed to I_FfPreview::Open (2008 bytes on 32-bit builds); zero except as listed.
struct PreviewOpenRecord {
  FfPreviewEvent* events;      // 0
  std::int32_t crop;           // 4: 1 send crop frames
  std::int32_t cropWidth;      // 8
  std::int32_t cropHeight;     // 12
  std::int32_t mainWidth;      // 16: 0 no main frames
  std::int32_t mainHeight;     // 20
  std::int32_t mark;           // 24: 1 send mark frames of the display size
  char parentWindow[32];       // 28: decimal window handle of the video parent (not used here)
  char reserved60[32];         // 60
  std::int32_t displayWidth;   // 92
  std::int32_t displayHeight;  // 96
  std::int32_t recordVersion;  // 100: 1
  CIInput input;               // 104: source, range and streams to play
};

// Disc attributes filled by I_FfDVDInfo; the caller reserves 28, 28 and 16 bytes.
struct DvdVideoAttributes {
  std::int32_t codecId;       // 0: 1 "MPEG1", 2 "MPEG2"
  std::int32_t width;         // 4 (free room)
  std::int32_t height;        // 8 (free room)
  std::int32_t aspectWidth;   // 12: 4 or 16 (free room)
  std::int32_t aspectHeight;  // 16: 3 or 9 (free room)
  std::int32_t frameRate;     // 20: 25 PAL, 30 NTSC (free room)
  std::int32_t reserved24;    // 24
};

struct DvdAudioAttributes {
  std::int32_t codecId;     // 0: 1 "AC3", 2 "MPEG1", 3 "MPEG2ext", 4 "LPCM", 5 "DTS"
  std::int32_t channels;    // 4 (free room)
  std::int32_t sampleRate;  // 8 (free room)
  std::int32_t streamId;    // 12: MPEG-PS substream id, as Probe of the "dvd:" address reports
  char language[12];        // 16: two-letter code, two blanks when unspecified
};

struct DvdSubtitleAttributes {
  std::int32_t streamId;  // 0: MPEG-PS substream id (0x20 + n)
  char language[12];      // 4
};
#pragma pack(pop)

static_assert(sizeof(ProbeAudioEntry) == 90);
static_assert(sizeof(ProbeSubtitleEntry) == 14);
static_assert(sizeof(MediaProbeInfo) == 1268);
static_assert(offsetof(MediaProbeInfo, videoCodecName) == 52);
static_assert(offsetof(MediaProbeInfo, videoProfile) == 76);
static_assert(offsetof(MediaProbeInfo, mediaFlags) == 88);
static_assert(offsetof(MediaProbeInfo, audio) == 96);
static_assert(offsetof(MediaProbeInfo, subtitleCount) == 816);
static_assert(offsetof(MediaProbeInfo, subtitles) == 820);
static_assert(sizeof(PictureRect) == 20);
static_assert(sizeof(CIInput) == 1904);
static_assert(offsetof(CIInput, recordVersion) == 544);
static_assert(offsetof(CIInput, rangeStart) == 560);
static_assert(offsetof(CIInput, rangeLength) == 568);
static_assert(offsetof(CIInput, videoWidth) == 584);
static_assert(offsetof(CIInput, pictureFit) == 592);
static_assert(offsetof(CIInput, picture) == 596);
static_assert(offsetof(CIInput, videoStreamId) == 620);
static_assert(offsetof(CIInput, subtitleStreamId) == 628);
static_assert(offsetof(CIInput, probe) == 632);
static_assert(sizeof(TaskFormatHeader) == 640);
static_assert(offsetof(TaskFormatHeader, audioCodecName) == 84);
static_assert(offsetof(TaskFormatHeader, extraParam) == 128);
static_assert(sizeof(TaskOutput) == 1152);
static_assert(sizeof(DvdVideoAttributes) == 28);
static_assert(sizeof(DvdAudioAttributes) == 28);
static_assert(offsetof(DvdAudioAttributes, streamId) == 12);
static_assert(offsetof(DvdAudioAttributes, language) == 16);
static_assert(sizeof(DvdSubtitleAttributes) == 16);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ConverterSetup) == 528);
static_assert(offsetof(ConverterSetup, events) == 524);
static_assert(sizeof(PreviewOpenRecord) == 2008);
static_assert(offsetof(PreviewOpenRecord, parentWindow) == 28);
static_assert(offsetof(PreviewOpenRecord, displayWidth) == 92);
static_assert(offsetof(PreviewOpenRecord, recordVersion) == 100);
static_assert(offsetof(PreviewOpenRecord, input) == 104);
#endif
