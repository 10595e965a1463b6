#include "courier/jobs/helpers/helpfunction.h"

#include <dvdread/dvd_reader.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "platform/shell_open.h"
#include "platform/special_folders.h"
#include "platform/text.h"
#include "skin/ss_button.h"
#include "ui/application.h"
#include "ui/bitmap.h"
#include "ui/message_box.h"

namespace {

// One language with both its codes. A lookup takes the first row that matches, so the two French
// rows may share "fr": the second is reached only through "fra". The blank codes of the first row,
// two or three spaces, are matched like any other code.
struct LanguageRow {
  const char* two;
  const char* three;
  const char* name;
};

// ISO 639-1 in the order of the two-letter codes, with the ISO 639-2 bibliographic codes;
// French also under its terminology code.
const LanguageRow kLanguages[] = {
    {"  ", "   ", "Not Specified"},
    {"aa", "aar", "Afar"},
    {"ab", "abk", "Abkhazian"},
    {"ae", "ave", "Avestan"},
    {"af", "afr", "Afrikaans"},
    {"ak", "aka", "Akan"},
    {"am", "amh", "Amharic"},
    {"an", "arg", "Aragonese"},
    {"ar", "ara", "Arabic"},
    {"as", "asm", "Assamese"},
    {"av", "ava", "Avaric"},
    {"ay", "aym", "Aymara"},
    {"az", "aze", "Azerbaijani"},
    {"ba", "bak", "Bashkir"},
    {"be", "bel", "Belarusian"},
    {"bg", "bul", "Bulgarian"},
    {"bh", "bih", "Bihari"},
    {"bi", "bis", "Bislama"},
    {"bm", "bam", "Bambara"},
    {"bn", "ben", "Bengali"},
    {"bo", "tib", "Tibetan"},
    {"br", "bre", "Breton"},
    {"bs", "bos", "Bosnian"},
    {"ca", "cat", "Catalan"},
    {"ce", "che", "Chechen"},
    {"ch", "cha", "Chamorro"},
    {"co", "cos", "Corsican"},
    {"cr", "cre", "Cree"},
    {"cs", "cze", "Czech"},
    {"cu", "chu", "Church Slavic"},
    {"cv", "chv", "Chuvash"},
    {"cy", "wel", "Welsh"},
    {"da", "dan", "Danish"},
    {"de", "ger", "German"},
    {"dv", "div", "Divehi"},
    {"dz", "dzo", "Dzongkha"},
    {"ee", "ewe", "Ewe"},
    {"el", "gre", "Greek"},
    {"en", "eng", "English"},
    {"eo", "epo", "Esperanto"},
    {"es", "spa", "Spanish"},
    {"et", "est", "Estonian"},
    {"eu", "baq", "Basque"},
    {"fa", "per", "Persian"},
    {"ff", "ful", "Fulah"},
    {"fi", "fin", "Finnish"},
    {"fj", "fij", "Fijian"},
    {"fo", "fao", "Faroese"},
    {"fr", "fre", "French"},
    {"fr", "fra", "French"},
    {"fy", "fry", "Western Frisian"},
    {"ga", "gle", "Irish"},
    {"gd", "gla", "Gaelic"},
    {"gl", "glg", "Galician"},
    {"gn", "grn", "Guarani"},
    {"gu", "guj", "Gujarati"},
    {"gv", "glv", "Manx"},
    {"ha", "hau", "Hausa"},
    {"he", "heb", "Hebrew"},
    {"hi", "hin", "Hindi"},
    {"ho", "hmo", "Hiri Motu"},
    {"hr", "hrv", "Croatian"},
    {"ht", "hat", "Haitian"},
    {"hu", "hun", "Hungarian"},
    {"hy", "arm", "Armenian"},
    {"hz", "her", "Herero"},
    {"ia", "ina", "Interlingua"},
    {"id", "ind", "Indonesian"},
    {"ie", "ile", "Interlingue"},
    {"ig", "ibo", "Igbo"},
    {"ii", "iii", "Sichuan Yi"},
    {"ik", "ipk", "Inupiaq"},
    {"io", "ido", "Ido"},
    {"is", "ice", "Icelandic"},
    {"it", "ita", "Italian"},
    {"iu", "iku", "Inuktitut"},
    {"ja", "jpn", "Japanese"},
    {"jv", "jav", "Javanese"},
    {"ka", "geo", "Georgian"},
    {"kg", "kon", "Kongo"},
    {"ki", "kik", "Kikuyu"},
    {"kj", "kua", "Kuanyama"},
    {"kk", "kaz", "Kazakh"},
    {"kl", "kal", "Kalaallisut"},
    {"km", "khm", "Khmer"},
    {"kn", "kan", "Kannada"},
    {"ko", "kor", "Korean"},
    {"kr", "kau", "Kanuri"},
    {"ks", "kas", "Kashmiri"},
    {"ku", "kur", "Kurdish"},
    {"kv", "kom", "Komi"},
    {"kw", "cor", "Cornish"},
    {"ky", "kir", "Kirghiz"},
    {"la", "lat", "Latin"},
    {"lb", "ltz", "Luxembourgish"},
    {"lg", "lug", "Ganda"},
    {"li", "lim", "Limburgan"},
    {"ln", "lin", "Lingala"},
    {"lo", "lao", "Lao"},
    {"lt", "lit", "Lithuanian"},
    {"lu", "lub", "Luba-Katanga"},
    {"lv", "lav", "Latvian"},
    {"mg", "mlg", "Malagasy"},
    {"mh", "mah", "Marshallese"},
    {"mi", "mao", "Maori"},
    {"mk", "mac", "Macedonian"},
    {"ml", "mal", "Malayalam"},
    {"mn", "mon", "Mongolian"},
    {"mr", "mar", "Marathi"},
    {"ms", "may", "Malay"},
    {"mt", "mlt", "Maltese"},
    {"my", "bur", "Burmese"},
    {"na", "nau", "Nauru"},
    {"nb", "nob", "Norwegian Bokmal"},
    {"nd", "nde", "North Ndebele"},
    {"ne", "nep", "Nepali"},
    {"ng", "ndo", "Ndonga"},
    {"nl", "dut", "Dutch"},
    {"nn", "nno", "Norwegian Nynorsk"},
    {"no", "nor", "Norwegian"},
    {"nr", "nbl", "South Ndebele"},
    {"nv", "nav", "Navajo"},
    {"ny", "nya", "Chichewa"},
    {"oc", "oci", "Occitan"},
    {"oj", "oji", "Ojibwa"},
    {"om", "orm", "Oromo"},
    {"or", "ori", "Oriya"},
    {"os", "oss", "Ossetian"},
    {"pa", "pan", "Panjabi"},
    {"pi", "pli", "Pali"},
    {"pl", "pol", "Polish"},
    {"ps", "pus", "Pushto"},
    {"pt", "por", "Portuguese"},
    {"qu", "que", "Quechua"},
    {"rm", "roh", "Romansh"},
    {"rn", "run", "Rundi"},
    {"ro", "rum", "Romanian"},
    {"ru", "rus", "Russian"},
    {"rw", "kin", "Kinyarwanda"},
    {"sa", "san", "Sanskrit"},
    {"sc", "srd", "Sardinian"},
    {"sd", "snd", "Sindhi"},
    {"se", "sme", "Northern Sami"},
    {"sg", "sag", "Sango"},
    {"si", "sin", "Sinhala"},
    {"sk", "slo", "Slovak"},
    {"sl", "slv", "Slovenian"},
    {"sm", "smo", "Samoan"},
    {"sn", "sna", "Shona"},
    {"so", "som", "Somali"},
    {"sq", "alb", "Albanian"},
    {"sr", "srp", "Serbian"},
    {"ss", "ssw", "Swati"},
    {"st", "sot", "Southern Sotho"},
    {"su", "sun", "Sundanese"},
    {"sv", "swe", "Swedish"},
    {"sw", "swa", "Swahili"},
    {"ta", "tam", "Tamil"},
    {"te", "tel", "Telugu"},
    {"tg", "tgk", "Tajik"},
    {"th", "tha", "Thai"},
    {"ti", "tir", "Tigrinya"},
    {"tk", "tuk", "Turkmen"},
    {"tl", "tgl", "Tagalog"},
    {"tn", "tsn", "Tswana"},
    {"to", "ton", "Tonga"},
    {"tr", "tur", "Turkish"},
    {"ts", "tso", "Tsonga"},
    {"tt", "tat", "Tatar"},
    {"tw", "twi", "Twi"},
    {"ty", "tah", "Tahitian"},
    {"ug", "uig", "Uighur"},
    {"uk", "ukr", "Ukrainian"},
    {"ur", "urd", "Urdu"},
    {"uz", "uzb", "Uzbek"},
    {"ve", "ven", "Venda"},
    {"vi", "vie", "Vietnamese"},
    {"vo", "vol", "Volapuk"},
    {"wa", "wln", "Walloon"},
    {"wo", "wol", "Wolof"},
    {"xh", "xho", "Xhosa"},
    {"yi", "yid", "Yiddish"},
    {"yo", "yor", "Yoruba"},
    {"za", "zha", "Zhuang"},
    {"zh", "chi", "Chinese"},
    {"zu", "zul", "Zulu"},
};

// `format` must hold exactly one %d and no other conversion. A text longer than 95 characters
// would be cut by snprintf, not written past the buffer.
std::u16string Format(const char* format, int value) {
  char text[96];
  std::snprintf(text, sizeof text, format, value);
  return platform::Utf8ToUtf16(text);
}

// Blocks until the box is answered. Any answer but Yes counts as a refusal, and the caller then
// looks for another name.
bool AgreeToReplace(const std::u16string& name) {
  const QString text = QString::fromStdU16String(name) + QStringLiteral(" exists, replace it?");
  return ui::MessageBox(text, QStringLiteral("Convert"), ui::MB_YESNO | ui::MB_ICONINFORMATION,
                        ui::Application::MainForm()) == ui::IDYES;
}

// Looks at the entry itself and does not follow a symbolic link. A link whose target is gone
// therefore still counts as existing; otherwise its name would pass for free and writing would go
// through the link.
bool EntryExists(const std::u16string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(platform::Utf16ToUtf8(path), error));
}

// The set lookup finds a source spelled the same way. The loop then compares the files themselves,
// so a source reached through a link or another spelling of its path is recognised too. A pair
// that cannot be compared, such as one with a missing file, counts as different.
bool IsSourceOf(const OutputPathBatch& batch, const std::u16string& path) {
  if (batch.sources.count(path)) return true;
  const std::filesystem::path target(platform::Utf16ToUtf8(path));
  for (const std::u16string& source : batch.sources) {
    std::error_code error;
    if (std::filesystem::equivalent(target, std::filesystem::path(platform::Utf16ToUtf8(source)), error))
      return true;
  }
  return false;
}

// At most the field's size, without a terminator when the text fills it; never a piece
// of a UTF-8 sequence at the cut.
template <std::size_t N>
void PutText(char (&field)[N], std::u16string_view text) {
  std::string narrow = platform::Utf16ToUtf8(text);
  if (narrow.size() > N) {
    // `cut` is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the
    // character began earlier, so it moves back to that start. With a field of 8 bytes, 7 letters
    // and a two-byte "é" make 9 bytes: byte 8 is the second half of "é", the cut moves to 7 and
    // the whole "é" goes.
    std::size_t cut = N;
    while (cut > 0 && (static_cast<unsigned char>(narrow[cut]) & 0xC0) == 0x80) --cut;
    narrow.resize(cut);
  }
  // Clears the whole field first, so that nothing of a longer earlier text stays behind a shorter
  // one.
  std::memset(field, 0, N);
  std::memcpy(field, narrow.data(), narrow.size());
}

// Drops everything up to U+0020 at both ends, thus tabs, line ends and control characters as well
// as spaces. The result is a view into the caller's text and must not outlive it.
std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return text;
}

// The device of the UDF file system mounted at `folder`, or empty.
std::string UdfDeviceMountedAt(const std::string& folder) {
  std::error_code error;
  // Resolves links and ".." because the mount table lists resolved paths, and the comparison below
  // is by text.
  std::string wanted = std::filesystem::weakly_canonical(folder, error).string();
  if (error) return {};
  while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
  // Mount table fields escape blanks and the like as \ooo.
  const auto unescape = [](const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
      const auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
      // The bound i + 3 makes sure that three digits can follow the backslash; a shorter or
      // non-octal sequence is copied as it stands. "\040" becomes 0 * 64 + 4 * 8 + 0 = 32, a
      // blank.
      if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
        text +=
            static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
        i += 3;
      } else {
        text += field[i];
      }
    }
    return text;
  };
  std::ifstream mounts("/proc/self/mounts");
  std::string device, mountPoint, type, rest;
  // getline swallows the options and numbers at the end of the line, so that the next round starts
  // at the device of the next mount.
  while (mounts >> device >> mountPoint >> type && std::getline(mounts, rest)) {
    // Fields are compared only after unescaping, or a mount point with a blank in its name would
    // not match. The device must be an absolute path, since it is opened afterwards.
    if (type.rfind("udf", 0) == 0 && unescape(mountPoint) == wanted && !device.empty() && device[0] == '/')
      return unescape(device);
  }
  return {};
}

}  // namespace

// On false `path` keeps its former value.
bool GetMyDocumentsPath(std::u16string& path) {
  const std::string folder = platform::DocumentsFolder();
  if (folder.empty()) return false;
  path = platform::Utf8ToUtf16(folder);
  return true;
}

// Hours are not wrapped at a day. 3725 seconds give 3725 / 3600 = 1, 125 / 60 = 2 and 3725 % 60 =
// 5, thus "01:02:05"; 360000 seconds give "100:00:00".
std::string FormatDuration(std::int64_t seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
  return text;
}

std::string LanguageName(const std::string& code) {
  const std::size_t length = code.size();
  if (length != 2 && length != 3) return "???";
  for (const LanguageRow& row : kLanguages) {
    if (code == (length == 2 ? row.two : row.three)) return row.name;
  }
  return "???";
}

std::string DvdAudioFormatName(std::int32_t code) {
  switch (code) {
    case 1:
      return "AC3";
    case 2:
      return "MPEG1";
    case 3:
      return "MPEG2ext";
    case 4:
      return "LPCM";
    case 5:
      return "DTS";
    default:
      return "???";
  }
}

std::string DvdVideoFormatName(std::int32_t code) {
  switch (code) {
    case 1:
      return "MPEG1";
    case 2:
      return "MPEG2";
    default:
      return "???";
  }
}

// Limits are kept in kbps and multiplied by 1000 to compare with `bitrate`. A codec or sample rate
// without a rule here is accepted, and `message` is written only when the result is false. Codec
// names must match exactly, including case.
bool CheckAudioBitrate(const std::u16string& codec, std::int32_t sampleRate, std::int32_t channels,
                       std::int32_t bitrate, std::u16string& message) {
  constexpr const char* kLarger = "Audio Bitrate is larger than %d kbps.";
  constexpr const char* kSmaller = "Audio Bitrate is smaller than %d kbps.";
  constexpr const char16_t* kMultiples = u"Audio Bitrate must be multiples of 16.";
  if (codec == u"libfaac") {
    struct Limit {
      std::int32_t rate, perChannel;
    };
    // In kbps for one channel: six times the sample rate in kHz, rounded down, as 44.1 * 6 = 264.6
    // gives 264.
    static const Limit kLimits[] = {{16000, 96}, {22050, 132}, {32000, 192}, {44100, 264}, {48000, 288}};
    // Without a channel count the limit of one channel applies; nothing is divided by 0.
    const std::int32_t count = channels > 0 ? channels : 1;
    for (const Limit& limit : kLimits) {
      if (limit.rate != sampleRate) continue;
      // Compares the share of one channel but reports the total. At 44100 Hz with 2 channels,
      // 600000 bit/s is 300000 for each, above 264000, and the message names 2 * 264 = 528 kbps.
      if (bitrate / count > limit.perChannel * 1000) {
        message = Format(kLarger, count * limit.perChannel);
        return false;
      }
      return true;
    }
    return true;
  }
  if (codec == u"ac3") {
    // These bounds hold for the whole stream, whatever the channel count, and both ends are
    // allowed: at 48000 Hz, 32000 and 448000 pass.
    std::int32_t low = 0, high = 0;
    if (sampleRate == 16000 || sampleRate == 22050) {
      low = 16, high = 224;
    } else if (sampleRate == 32000 || sampleRate == 44100 || sampleRate == 48000) {
      low = 32, high = 448;
    } else {
      return true;
    }
    if (bitrate > high * 1000) {
      message = Format(kLarger, high);
      return false;
    }
    if (bitrate < low * 1000) {
      message = Format(kSmaller, low);
      return false;
    }
    return true;
  }
  if (codec == u"mp2") {
    if (sampleRate == 16000 || sampleRate == 22050) {
      // The step is 8000 below 64000 and 16000 from there on: 56000 passes, 72000 does not. The
      // step is tested before the range, so a value that breaks both rules gets the message about
      // multiples.
      if ((bitrate < 64000 && bitrate % 8000 != 0) || (bitrate >= 64000 && bitrate % 16000 != 0)) {
        message = kMultiples;
        return false;
      }
      if (bitrate > 160000) {
        message = Format(kLarger, 160);
        return false;
      }
      if (bitrate < 8000) {
        message = Format(kSmaller, 8);
        return false;
      }
    } else if (sampleRate == 32000 || sampleRate == 44100 || sampleRate == 48000) {
      // 0 is a multiple too and passes this test; the lower bound below turns it down. 400000 is
      // 25 * 16000 and fails only at the upper bound.
      if (bitrate % 16000 != 0) {
        message = kMultiples;
        return false;
      }
      if (bitrate > 384000) {
        message = Format(kLarger, 384);
        return false;
      }
      if (bitrate < 32000) {
        message = Format(kSmaller, 32);
        return false;
      }
    }
  }
  return true;
}

// Every failure on the way, from a missing path to an unreadable volume, ends in an empty label,
// so callers cannot tell it from a disc without one.
std::u16string GetUdfVolumeLabel(const std::u16string& drive) {
  std::string path = platform::Utf16ToUtf8(drive);
  if (path.empty()) return {};
  struct stat info {};
  // stat follows links, so a link to a device or to a mounted folder works like its target.
  // Anything but a folder goes to DVDOpen as it is.
  if (stat(path.c_str(), &info) != 0) return {};
  if (S_ISDIR(info.st_mode)) {
    // A folder counts only as the mount point of a UDF volume; its device holds the label.
    path = UdfDeviceMountedAt(path);
    if (path.empty()) return {};
  }
  // The deleter closes the reader on each return below; unique_ptr does not call it when DVDOpen
  // gave null.
  std::unique_ptr<dvd_reader_t, void (*)(dvd_reader_t*)> reader(DVDOpen(path.c_str()), DVDClose);
  if (!reader) return {};
  // Room for 32 characters and a terminator. The volume set identifier is not wanted, hence the
  // null buffer of size 0 in the call.
  char label[33] = {};
  if (DVDUDFVolumeInfo(reader.get(), label, sizeof label, nullptr, 0) != 0) return {};
  return platform::Utf8ToUtf16(platform::ReadFixed(label, sizeof label));
}

// Writes only the fields named here; whatever else the header holds stays as the caller left it.
// Codec names lose the blanks around them, while the format name and the extra parameters are
// copied with theirs.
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

void RescaleRect(PictureRect& rect, std::int32_t& refWidth, std::int32_t& refHeight, std::int32_t newWidth,
                 std::int32_t newHeight) {
  // The product is taken in 64 bits because two large 32-bit sizes could overflow. It is 0 when
  // either side is 0, which also keeps the divisions below away from 0.
  if (std::int64_t(newWidth) * newHeight == 0) return;
  // Without an earlier reference size there is nothing to scale from: the rectangle stays and the
  // new size just becomes the reference.
  if (std::int64_t(refWidth) * refHeight != 0) {
    // Old size over new size, so coordinates are divided by it. From width 720 to 480 the scale is
    // 1.5 and a left edge of 100 becomes 66. The lost fraction does not come back: returning to
    // 720 gives 99.
    const double xScale = double(refWidth) / newWidth;
    const double yScale = double(refHeight) / newHeight;
    // Truncated like the integer cast, but held inside the 32-bit range.
    const auto scaled = [](std::int32_t value, double scale) {
      // Converting a double outside the target's range is undefined behaviour, so the clamp has to
      // come before the cast.
      return static_cast<std::int32_t>(std::clamp(std::trunc(value / scale), -2147483648.0, 2147483647.0));
    };
    rect.left = scaled(rect.left, xScale);
    rect.right = scaled(rect.right, xScale);
    rect.top = scaled(rect.top, yScale);
    rect.bottom = scaled(rect.bottom, yScale);
  }
  // Set only after both scales were computed from the old values; the next call starts from here.
  refWidth = newWidth;
  refHeight = newHeight;
}

// `folder` is joined to the name as it is and must end with "/". Without a batch nothing is
// remembered between calls, and existing files are the only thing to avoid.
std::u16string ResolveOutputPath(const std::u16string& folder, const std::u16string& givenName,
                                 OutputPathBatch* batch) {
  // The name may carry an extension from an editable profile: it stays one entry of `folder`.
  std::u16string name = givenName;
  std::replace(name.begin(), name.end(), u'/', u'_');
  if (name.empty() || name == u"." || name == u"..") name = u"_";
  const auto taken = [&](const std::u16string& path) {
    return batch != nullptr && batch->given.count(path) != 0;
  };
  // Every path returned goes through here, so that the next call with the same batch sees it as
  // taken, even before its file exists.
  const auto finish = [&](std::u16string path) {
    if (batch) batch->given.insert(path);
    return path;
  };
  std::u16string path = folder + name;
  // A path already given out goes straight to the numbered names without a question, since
  // agreeing would make two tasks write the same file.
  if (!taken(path)) {
    if (!EntryExists(path)) return finish(path);
    // A source is not offered for replacing either: the run would overwrite a file it still has to
    // read.
    const bool mayReplace = batch == nullptr || !IsSourceOf(*batch, path);
    if (mayReplace && AgreeToReplace(name)) return finish(path);
  }
  // Only the last dot starts the extension: "a.b.avi" becomes "a.b_0.avi", then "a.b_1.avi". A
  // name without a dot gets its number at the end, as rfind gives npos and the stem is then the
  // whole name.
  const std::size_t dot = name.rfind(u'.');
  const std::u16string stem = name.substr(0, dot);
  const std::u16string extension = dot == std::u16string::npos ? std::u16string() : name.substr(dot);
  for (unsigned long long n = 0;; ++n) {
    path = folder + stem + u"_" + platform::Utf8ToUtf16(std::to_string(n)) + extension;
    if (!taken(path) && !EntryExists(path)) return finish(path);
  }
}

void ShellOpen(const std::u16string& target) { platform::ShellOpen(platform::Utf16ToUtf8(target)); }

std::uint64_t FileSizeOf(const std::u16string& path) {
  const std::string narrow = platform::Utf16ToUtf8(path);
  // Non-blocking: opening a named pipe for reading would otherwise wait for a writer.
  const int fd = open(narrow.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat info {};
  // Asks the open descriptor, so the answer belongs to the very file that was opened. Folders,
  // pipes and devices give 0, as does an empty file; 0 alone does not prove a failure.
  const bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  return ok ? static_cast<std::uint64_t>(info.st_size) : 0;
}

void SetButtonSkinFromImageList(const std::vector<ui::TBitmap>& images, int index, TssSkinButton* button) {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (button == nullptr || index < 0 || static_cast<std::size_t>(index) >= images.size()) return;
  const ui::TBitmap picture(images[static_cast<std::size_t>(index)]);
  button->SetSkin(picture);
  button->update();
}
